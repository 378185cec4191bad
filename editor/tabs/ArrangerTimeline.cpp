/*
 * Draws the arranger chain as a grid of square cells followed by an append cell, with a
 * sixteen-button scene keypad, a length stepper and insert, delete and clear buttons. Every edit
 * goes to the owning tab, which writes the engine and calls back into layoutCells and
 * updateLengthControl. The cell rectangles from layoutCells serve painting, hit testing and the
 * tab's marker repaints alike. Scene numbers, bar counts and the append arrow are built once in
 * the constructor and only translated when drawn.
 */
#include "editor/tabs/ArrangerTimeline.h"

#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "editor/tabs/ArrangerTab.h"
#include "engine/DrumProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
void drawCellOutline (juce::Graphics& g, juce::Rectangle<float> cell, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    // The stroke is inset by half its thickness so it stays inside the cell; a 2.5 px ring starts
    // 1.25 px in.
    g.drawRoundedRectangle (cell.getX() + thickness * 0.5f, cell.getY() + thickness * 0.5f,
                            juce::jmax (0.0f, cell.getWidth() - thickness), juce::jmax (0.0f, cell.getHeight() - thickness),
                            5.0f, thickness);
}
// Text and marks on the accent colour: white reads poorly on the dark theme's
// bright accent, so that theme takes black there, as its menus do.
juce::Colour onAccentColour (const ThemePalette& palette)
{
    return palette.dark != 0 ? juce::Colour (0xff000000) : juce::Colours::white;
}

// The selection ring of the playing cell: an accent ring would vanish on its
// accent fill, and a white one would merge with the light theme's white panel.
juce::Colour selectionOnAccentColour (const ThemePalette& palette)
{
    return palette.dark != 0 ? onAccentColour (palette) : palette[6];
}
} // namespace

ArrangerTimeline::ArrangerTimeline (ArrangerTab& owner)
    : tab (owner)
{
    titleLabel.setText ("Arrangement", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setFont (juce::Font (juce::FontOptions (15.0f, juce::Font::bold)));
    sceneLabel.setText ("Scene", juce::dontSendNotification);
    lengthLabel.setText ("Length", juce::dontSendNotification);

    for (auto* label : { &titleLabel, &sceneLabel, &lengthLabel })
        addAndMakeVisible (*label);

    for (auto* label : { &sceneLabel, &lengthLabel })
    {
        label->setFont (juce::Font (juce::FontOptions (12.0f)));
        label->setBorderSize (juce::BorderSize<int> (0)); // the captions use their whole 50 px
    }

    for (int scene = 0; scene < 16; ++scene)
    {
        // Button n shows n + 1 and taps scene n, for scenes 0 to 15.
        auto* button = sceneButtons.add (new juce::TextButton (juce::String (scene + 1)));
        button->onClick = [this, scene] { tab.tapScene (scene); };
        addAndMakeVisible (*button);
    }

    insertButton.onClick = [this] { tab.insertEntry(); };
    deleteButton.onClick = [this] { tab.deleteEntry(); };
    clearButton.onClick = [this] { tab.confirmClear(); };
    for (auto* button : { &insertButton, &deleteButton, &clearButton })
        addAndMakeVisible (*button);

    lengthControl.setRange (1.0, 8.0, 1.0);
    // The stepper is limited to 1 to 8 bars in whole steps, and its value is cut to int for the
    // tab.
    lengthControl.onChange = [this] (double bars) { tab.setCellBars ((int) bars); };
    addAndMakeVisible (lengthControl);

    // Cells are always cellSize square, so their texts are laid out once in
    // cell coordinates and drawn translated. The bar count keeps one pixel
    // more from the right edge than the cell's inset, clear of the thick
    // selection outline.
    const juce::Font sceneFont (juce::FontOptions (18.0f, juce::Font::bold));
    for (int scene = 0; scene < 16; ++scene)
        sceneNumberGlyphs[(size_t) scene].addFittedText (sceneFont, juce::String (scene + 1), 0.0f, 0.0f,
                                                         (float) cellSize, (float) cellSize,
                                                         juce::Justification::centred, 1);

    const juce::Font barsFont (juce::FontOptions (12.0f));
    // Only 2 to 8 get bar-count glyphs, since a one-bar cell shows no count; indices 0 and 1 stay
    // empty.
    for (int bars = 2; bars <= 8; ++bars)
        barsGlyphs[(size_t) bars].addFittedText (barsFont, juce::String (bars), 3.0f, 2.0f, (float) cellSize - 7.0f,
                                                 (float) cellSize - 4.0f, juce::Justification::topRight, 1);

    juce::Path arrow;
    arrow.startNewSubPath (8.0f, 0.0f);
    arrow.lineTo (-8.0f, 0.0f);
    arrow.startNewSubPath (-2.0f, -6.0f);
    arrow.lineTo (-8.0f, 0.0f);
    arrow.lineTo (-2.0f, 6.0f);
    // The path is a left-pointing arrow centred on the origin, with a 16 px shaft and its head at
    // x -8. It is stroked into a filled outline so paintAppendCell can fill it at the cell's
    // centre.
    juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (appendArrow, arrow);

    applyColours();
}

//==============================================================================
void ArrangerTimeline::layoutCells()
{
    // Clearing every rectangle first leaves the slots past the chain end empty, and a timeline too
    // small to hold cells keeps them all empty.
    cellBounds.fill ({});

    const int available = juce::jmax (0, getHeight() - 32);
    const int top = juce::jmin (38, available);
    if (getWidth() - 32 <= 0 || available - top <= 0)
        return;

    const int x0 = 66, y0 = 16 + top;
    const int count = tab.getChainSize();
    const auto cellAt = [x0, y0] (int index)
    {
        // Cells fill rows of cellsPerRow from left to right, starting at x 66 and one pitch apart:
        // index cellsPerRow + 1 is the second cell of the second row.
        return juce::Rectangle<int> (x0 + (index % cellsPerRow) * cellPitch, y0 + (index / cellsPerRow) * cellPitch,
                                     cellSize, cellSize);
    };

    for (int index = 0; index < count; ++index)
        cellBounds[(size_t) index] = cellAt (index);

    // A full chain has no third row: the append cell closes the second one.
    appendBounds = count < maxCells ? cellAt (count) : cellAt (maxCells - 1).translated (cellPitch, 0);
}

void ArrangerTimeline::updateLengthControl()
{
    const auto& palette = *currentPalette;
    const int count = tab.getChainSize();
    const int selected = tab.getSelectedCell();
    const auto entry = tab.getDrums().chain[(size_t) juce::jlimit (0, count - 1, selected)].load();
    // No scene is lit on the keypad while the append cell is selected.
    const int highlighted = selected < count ? entry.scene : -1;

    for (int scene = 0; scene < sceneButtons.size(); ++scene)
    {
        auto& button = *sceneButtons[scene];
        const bool lit = scene == highlighted;
        button.setColour (juce::TextButton::buttonColourId, lit ? palette[5] : palette[7]);
        button.setColour (juce::TextButton::textColourOffId, lit ? onAccentColour (palette) : palette[6]);
        button.setColour (juce::TextButton::textColourOnId, lit ? onAccentColour (palette) : palette[6]);
    }

    // With the append cell selected the control shows and edits the last entry.
    const bool loops = tab.getDrums().polymeterOn.load();
    lengthControl.format = entry.bars == 1 ? (loops ? "%.0f loop" : "%.0f bar") : (loops ? "%.0f loops" : "%.0f bars");
    // The label is refreshed before setValue because setValue returns early when the bar count is
    // unchanged, and a switch between bars and loops would otherwise not show.
    lengthControl.updateLabel();
    // With notify false, loading the value does not call back into setCellBars.
    lengthControl.setValue (entry.bars, false);

    // Insert is disabled once the chain fills the grid's maxCells.
    insertButton.setEnabled (count < maxCells);
}

juce::Rectangle<int> ArrangerTimeline::markerArea (int cell, float progress) const
{
    const auto bounds = cellBounds[(size_t) cell].toFloat();
    // The marker is a 2 px strip centred on the progress point, 4 px in from top and bottom,
    // rounded out to whole pixels. Progress 0 on a cell at x 66 gives x 65 to 67, one pixel
    // outside the cell.
    return juce::Rectangle<float> (bounds.getX() + bounds.getWidth() * progress - 1.0f, bounds.getY() + 4.0f, 2.0f,
                                   bounds.getHeight() - 8.0f)
        .getSmallestIntegerContainer();
}

//==============================================================================
void ArrangerTimeline::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[1]);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette[2]);
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), 6.0f, 1.0f);

    // The 20 Hz tick repaints one marker strip: draw only the cells it touches.
    const auto clip = g.getClipBounds();
    const int playing = tab.getPlayingEntry();
    const int count = tab.getChainSize();

    for (int index = 0; index < count; ++index)
        if (cellBounds[(size_t) index].intersects (clip))
            paintCell (g, index, playing);

    if (appendBounds.intersects (clip))
        paintAppendCell (g);
}

void ArrangerTimeline::paintCell (juce::Graphics& g, int index, int playing) const
{
    const auto& palette = *currentPalette;
    const auto cell = cellBounds[(size_t) index].toFloat();
    const auto entry = tab.getDrums().chain[(size_t) index].load();
    const bool isPlaying = index == playing;

    // A playing cell is filled with the accent, and every other cell with the inset-field colour.
    g.setColour (isPlaying ? palette[5] : palette[7]);
    g.fillRoundedRectangle (cell, 5.0f);

    // Outline priority: the selected cell gets a 2.5 px ring, a playing cell otherwise gets 1.5 px
    // of accent, and any other cell a 1 px outline.
    if (index == tab.getSelectedCell())
        drawCellOutline (g, cell, 2.5f, isPlaying ? selectionOnAccentColour (palette) : palette[5]);
    else if (isPlaying)
        drawCellOutline (g, cell, 1.5f, palette[5]);
    else
        drawCellOutline (g, cell, 1.0f, palette[2]);

    if (isPlaying)
    {
        g.setColour (palette[8]);
        // This uses the same geometry as markerArea before rounding, so the tab's repaint strips
        // cover the marker exactly.
        g.fillRect (cell.getX() + cell.getWidth() * tab.getPlayingProgress() - 1.0f, cell.getY() + 4.0f, 2.0f,
                    cell.getHeight() - 8.0f);
    }

    g.setColour (isPlaying ? onAccentColour (palette) : palette[6]);
    const auto atCell = juce::AffineTransform::translation (cell.getX(), cell.getY());
    // Scene and bar indices are clamped so that engine values outside 0..15 and 2..8 still pick a
    // cached glyph.
    sceneNumberGlyphs[(size_t) juce::jlimit (0, 15, (int) entry.scene)].draw (g, atCell);

    if (entry.bars != 1)
        barsGlyphs[(size_t) juce::jlimit (2, 8, (int) entry.bars)].draw (g, atCell);
}

void ArrangerTimeline::paintAppendCell (juce::Graphics& g) const
{
    const auto& palette = *currentPalette;
    const auto cell = appendBounds.toFloat();

    g.setColour (palette[7]);
    g.fillRoundedRectangle (cell, 5.0f);

    // The append cell counts as selected when the selection equals the chain size.
    if (tab.getSelectedCell() == tab.getChainSize())
        drawCellOutline (g, cell, 2.5f, palette[5]);
    else
        drawCellOutline (g, cell, 1.0f, palette[2]);

    g.setColour (palette[9]);
    g.fillPath (appendArrow, juce::AffineTransform::translation (cell.getCentreX(), cell.getCentreY()));
}

//==============================================================================
void ArrangerTimeline::resized()
{
    const int width = getWidth(), height = getHeight();
    titleLabel.setBounds (14, 14, width - 28, 22);

    layoutCells();

    const int keypadX = juce::jmin (width - 32, 50);
    // The caption sits in the 50 px left of the keypad. The keypad row is at a fixed y 160 with 50
    // px per button, so scene 16 spans x 816 to 856 when keypadX is 50.
    sceneLabel.setBounds (16 + (keypadX - 50) / 2, 170, 50, 20);
    for (int scene = 0; scene < sceneButtons.size(); ++scene)
        sceneButtons[scene]->setBounds (keypadX + 16 + 50 * scene, 160, 40, 40);

    // The bottom row takes its widths in order from what the timeline has.
    int rest = juce::jmax (0, width - 32);
    // Each take hands out what was asked or what is left, whichever is smaller. At a width of 300,
    // 268 px give insert 90, gap 8, delete 90, gap 24 and label 50, leaving the stepper only 6 and
    // Clear none.
    const auto take = [&rest] (int wanted)
    {
        const int given = juce::jmin (wanted, rest);
        rest -= given;
        return given;
    };

    const int rowY = height - 44;
    int x = 16;
    const int insertWidth = take (90);
    insertButton.setBounds (x, rowY, insertWidth, 28);
    x += insertWidth + take (8);
    const int deleteWidth = take (90);
    deleteButton.setBounds (x, rowY, deleteWidth, 28);
    x += deleteWidth + take (24);
    const int labelWidth = take (50);
    lengthLabel.setBounds (x, height - 40, labelWidth, 20);
    x += labelWidth;
    const int controlWidth = take (110);
    lengthControl.setBounds (x, rowY, controlWidth, 28);

    // Clear All sits apart at the right end of the row.
    take (24);
    const int clearWidth = take (90);
    clearButton.setBounds (width - 16 - clearWidth, rowY, clearWidth, 28);

    updateLengthControl();
}

void ArrangerTimeline::applyColours()
{
    for (auto* label : { &titleLabel, &sceneLabel, &lengthLabel })
        label->setColour (juce::Label::textColourId, (*currentPalette)[6]);
}

void ArrangerTimeline::lookAndFeelChanged()
{
    applyColours();
    // The keypad colours were set explicitly, so a theme switch has to set them again.
    updateLengthControl();
    repaint();
}

//==============================================================================
void ArrangerTimeline::mouseDown (const juce::MouseEvent& event)
{
    // A press anywhere but on a cell leaves no drag armed.
    dragIndex = -1;
    const auto position = event.getPosition();
    const int count = tab.getChainSize();

    for (int index = 0; index < count; ++index)
    {
        if (! cellBounds[(size_t) index].contains (position))
            continue;

        dragIndex = index;
        dragStartY = event.position.y;
        // The drag works from the scene at press time, not from the scene left by earlier drag
        // steps.
        dragStartScene = tab.getDrums().chain[(size_t) index].load().scene;
        dragging = false;
        tab.selectCell (index);
        postHelpMessage (*this, "Arranger slot " + juce::String (index + 1) + " selected", "action.arrangerslot");
        return;
    }

    if (appendBounds.contains (position))
    {
        tab.selectCell (count);
        postHelpMessage (*this, "Append: tap a scene to add it to the end", "action.arrangerappend");
    }
}

void ArrangerTimeline::mouseDrag (const juce::MouseEvent& event)
{
    if (dragIndex < 0)
        return;

    const float rise = dragStartY - event.position.y; // up is positive
    if (! dragging)
    {
        // Motion inside the dead zone is ignored until it is first crossed. After that the drag
        // tracks even small movements, so returning to the start reverts to the original scene.
        if (std::abs (rise) < dragDeadZone)
            return;

        dragging = true;
    }

    // 12 px per scene, halves away from zero.
    const auto steps = (int) std::lround (rise / (float) pixelsPerScene);
    // Steps are measured from the press, not from the last event: starting on scene 14 and rising
    // three scene heights gives 15, the top.
    tab.setCellScene (dragIndex, juce::jlimit (0, 15, dragStartScene + steps));
}

void ArrangerTimeline::mouseUp (const juce::MouseEvent&)
{
    dragIndex = -1;
}

void ArrangerTimeline::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const bool over = std::any_of (cellBounds.begin(), cellBounds.begin() + tab.getChainSize(),
                                   [position] (const juce::Rectangle<int>& cell) { return cell.contains (position); });

    // The cursor is set only when the hover state changes, not on every move.
    if (over == overCell)
        return;

    overCell = over;
    setMouseCursor (over ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}
