#pragma once

#include "editor/StepperControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ArrangerTab;

// The chain editor of the Arranger page: one cell per chain entry plus the
// append cell, the scene keypad, Insert, Delete, Clear All and the length
// control. Dragging a cell up or down changes its scene. Edits go through the
// page, which owns the selection.
class ArrangerTimeline : public juce::Component
{
public:
    static constexpr int maxCells = 32;
    static constexpr int cellsPerRow = 16;
    static constexpr int cellPitch = 50;
    static constexpr int cellSize = 40;
    static constexpr int pixelsPerScene = 12;
    static constexpr float dragDeadZone = 4.0f;

    explicit ArrangerTimeline (ArrangerTab&);

    void layoutCells();
    void updateLengthControl();

    // Where the progress marker of a cell is drawn, widened to whole pixels.
    juce::Rectangle<int> markerArea (int cell, float progress) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    ArrangerTab& tab;

public:
    juce::Label titleLabel;
    juce::Label sceneLabel;
    juce::Label lengthLabel;
    juce::OwnedArray<juce::TextButton> sceneButtons;
    juce::TextButton insertButton { "Insert" };
    juce::TextButton deleteButton { "Delete" };
    juce::TextButton clearButton { "Clear All" };
    StepperControl lengthControl;
    std::array<juce::Rectangle<int>, maxCells> cellBounds {};
    juce::Rectangle<int> appendBounds;

private:
    void applyColours();
    void paintCell (juce::Graphics&, int index, int playing) const;
    void paintAppendCell (juce::Graphics&) const;

    int dragIndex = -1;
    float dragStartY = 0.0f;
    int dragStartScene = 0;
    bool dragging = false;
    bool overCell = false;

    // The cells' texts and the append arrow never change shape: laid out once.
    std::array<juce::GlyphArrangement, 16> sceneNumberGlyphs;
    std::array<juce::GlyphArrangement, 9> barsGlyphs;
    juce::Path appendArrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerTimeline)
};
