# The files compiled into the module. The order is the order of the resource
# lists that the default kit and the help table walk: keep it.
set(BRINDLE_RESOURCE_FILES
    Kick_1.wav Kick_2.wav Kick_3.wav Kick_4.wav
    Snare_1.wav Snare_2.wav Snare_3.wav Snare_4.wav
    Hat_Closed_1.wav Hat_Closed_2.wav Hat_Closed_3.wav Hat_Closed_4.wav
    Hat_Open_1.wav Hat_Open_2.wav Hat_Open_3.wav Hat_Open_4.wav
    Clap_1.wav Clap_2.wav Clap_3.wav Clap_4.wav
    Perc_1.wav Perc_2.wav Perc_3.wav Perc_4.wav
    Cymbal_1.wav Cymbal_2.wav Cymbal_3.wav Cymbal_4.wav
    Tom_1.wav Tom_2.wav Tom_3.wav Tom_4.wav
    help.json
    SystemPresets.json
    DemoScript.json)

list(TRANSFORM BRINDLE_RESOURCE_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/resources/")

juce_add_binary_data(BrindleResources
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES ${BRINDLE_RESOURCE_FILES})
