/*
 * Helpers shared by the editor pages: panel drawing, slider binding, meter scaling, and posting
 * text to the enclosing editor, which is silently skipped when no editor is above the page. Lane
 * mute and solo changes share one routine that clears the opposite switch before posting.
 */
#include "editor/PageHelpers.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "engine/LaneInfo.h"
#include "plugin/ParameterLayout.h"

#include <cmath>

void drawPanel (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> area)
{
    const auto bounds = area.toFloat();
    g.setColour (palette[1]);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette[2]);
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Slider& slider)
{
    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
}

float gainToMeterPosition (float level)
{
    // Example: 0.1 is -20 dB and maps to 40 / 60 ≈ 0.667. Zero, negative levels and anything below
    // -60 dB map to 0; levels above 1 are clamped to 1.
    const auto decibels = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
}

BrindleAudioProcessorEditor* findEditor (const juce::Component& page)
{
    // Walks up the parents to the first editor of that class, or null if none.
    return page.findParentComponentOfClass<BrindleAudioProcessorEditor>();
}

void postMessage (const juce::Component& page, const juce::String& text)
{
    if (auto* editor = findEditor (page))
        editor->showMessage (text);
}

void postHelpMessage (const juce::Component& page, const juce::String& text, const char* helpKey)
{
    if (auto* editor = findEditor (page))
        editor->showHelpMessage (text, helpKey);
}

void postValueHint (const juce::Component& page, juce::Component& control, const juce::String& text, const char* helpKey)
{
    if (auto* editor = findEditor (page))
        editor->showValueHint (control, text, helpKey);
}

namespace
{
void laneSwitchChanged (const juce::Component& page, juce::AudioProcessorValueTreeState& parameters, int lane, bool on,
                        const char* suffix, const char* otherSuffix, const char* onText, const char* offText)
{
    // The lane must be a valid index into laneTable; it is not checked here.
    const auto& info = laneTable[(size_t) lane];

    if (on)
        if (auto* other = parameters.getParameter (laneParamId (info.id, otherSuffix)))
            other->setValueNotifyingHost (0.0f);

    // For example, the lane's display name followed by " muted", posted with the help key of this
    // switch's own parameter.
    postHelpMessage (page, juce::String (info.displayName) + (on ? onText : offText),
                     laneParamId (info.id, suffix).toRawUTF8());
}
} // namespace

void laneMuteChanged (const juce::Component& page, juce::AudioProcessorValueTreeState& parameters, int lane, bool on)
{
    laneSwitchChanged (page, parameters, lane, on, "mute", "solo", " muted", " unmuted");
}

void laneSoloChanged (const juce::Component& page, juce::AudioProcessorValueTreeState& parameters, int lane, bool on)
{
    laneSwitchChanged (page, parameters, lane, on, "solo", "mute", " solo on", " solo off");
}
