/*
 * Draws the plug-in's controls in its own style on top of LookAndFeel_V4: rounded buttons that
 * square the corners where they join neighbours, plain combo boxes, dot-marked round knobs, tab
 * shapes inset at the ends of the bar, and vertical faders drawn over a level meter. Every font
 * comes from standardFont, height 15. Colours come either from component colour ids, which the
 * editor's applyTheme sets, or straight from currentPalette, so a theme switch reaches both.
 * drawMeter, a free function, paints the coloured level bar under the fader.
 */
#include "editor/DrumMachineLookAndFeel.h"

#include "editor/ThemePalette.h"
#include "editor/tabs/MeterFader.h"

#include <cmath>

juce::Font DrumMachineLookAndFeel::standardFont()
{
    return juce::Font (juce::FontOptions (15.0f));
}

void DrumMachineLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour& backgroundColour,
                                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A disabled button is drawn at half alpha.
    auto colour = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed gets a stronger contrast shift than hover; pressed wins when both hold.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    const auto bounds = button.getLocalBounds().toFloat();
    // The outline is inset half a pixel so the 1 px stroke lands on whole pixels. Widths are
    // clamped at 0 for tiny buttons.
    const juce::Rectangle<float> outline (0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                          juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    const auto outlineColour = button.findColour (juce::ComboBox::outlineColourId);

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    // A joined side squares its corners. For example, a button connected only on the left rounds
    // just its two right corners.
    if (left || right || top || bottom)
    {
        juce::Path path;
        path.addRoundedRectangle (outline.getX(), outline.getY(), outline.getWidth(), outline.getHeight(), 6.0f, 6.0f,
                                  ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.setColour (colour);
        g.fillPath (path);
        g.setColour (outlineColour);
        g.strokePath (path, juce::PathStrokeType (1.0f));
        return;
    }

    // An unjoined button fills its full bounds and strokes the inset outline.
    g.setColour (colour);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (outline, 6.0f, 1.0f);
}

juce::Font DrumMachineLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return standardFont();
}

void DrumMachineLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Toggled buttons use the on colour; text is dimmed the same way as the background when
    // disabled.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The label "*" is drawn as a five-pointed star instead of text. Its outer radius is 27% of
    // the shorter side, e.g. 5.94 for a 22 × 26 button, and its inner radius is 45% of that.
    if (button.getButtonText() == "*")
    {
        const auto bounds = button.getLocalBounds().toFloat();
        const auto outer = 0.27f * juce::jmin (bounds.getWidth(), bounds.getHeight());
        juce::Path star;
        star.addStar (bounds.getCentre(), 5, 0.45f * outer, outer, 0.0f);
        g.fillPath (star);
        return;
    }

    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The vertical inset is 30% of the height, capped at 4 px: a 10 px button gets 3. Text fits on
    // one line with 3 px side margins.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    g.drawFittedText (button.getButtonText(), 3, yIndent, button.getWidth() - 6, button.getHeight() - 2 * yIndent,
                      juce::Justification::centred, 1);
}

juce::Font DrumMachineLookAndFeel::getPopupMenuFont()
{
    return standardFont();
}

juce::Component* DrumMachineLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Menus open inside the plug-in window: hosts may not allow other windows.
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();

    // With no target component, the base class chooses the parent.
    return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

void DrumMachineLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                           juce::ComboBox& box)
{
    // The arrow and button-area arguments go unused: only a rounded background and an outline are
    // drawn.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);
}

juce::Font DrumMachineLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return standardFont();
}

void DrumMachineLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text label fills the box, less a 1 px border.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options DrumMachineLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The popup opens on the box, scrolled to and highlighting the current item. It is at least as
    // wide as the box, has one column, and its items are as tall as the label.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

juce::Font DrumMachineLookAndFeel::getLabelFont (juce::Label&)
{
    return standardFont();
}

void DrumMachineLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only a MeterFader in vertical style gets the meter drawing; every other slider or style
    // falls back to the base class.
    auto* fader = dynamic_cast<MeterFader*> (&slider);

    if (fader == nullptr || style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto& palette = *currentPalette;
    // The track is 32% of the width, at least 4 px, and is inset 6 px at each end. A 40 px slider
    // gets a 12.8 px track.
    const auto trackWidth = juce::jmax (0.32f * (float) width, 4.0f);
    const juce::Rectangle<float> track ((float) x + ((float) width - trackWidth) * 0.5f, (float) y + 6.0f,
                                        trackWidth, (float) height - 12.0f);
    drawMeter (g, track, fader->level, slider.findColour (juce::Slider::backgroundColourId));

    // The thumb is 4.5 × the track, at least 20 px, but no wider than the slider less 2 px. For
    // width 40: 57.6, capped to 38.
    const auto thumbWidth = juce::jmin (juce::jmax (4.5f * trackWidth, 20.0f), (float) width - 2.0f);
    const auto thumbX = (float) x + ((float) width - thumbWidth) * 0.5f;
    // The thumb centre is held within the track's ends so the 14 px thumb never runs off the
    // slider.
    const auto centre = juce::jlimit ((float) y + 6.0f, (float) (y + height) - 6.0f, sliderPos);
    const auto thumbTop = centre - 7.0f;

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (thumbX, thumbTop, thumbWidth, 14.0f, 2.5f);
    g.setColour (palette[0]);
    g.drawRoundedRectangle (thumbX + 0.5f, thumbTop + 0.5f, thumbWidth - 1.0f, 13.0f, 2.5f, 1.0f);
    g.setColour (palette[5]);
    // A 2 px grip line across the thumb's middle.
    g.fillRect (thumbX + 3.0f, thumbTop + 6.0f, thumbWidth - 6.0f, 2.0f);
}

void DrumMachineLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                               juce::Slider&)
{
    const auto& palette = *currentPalette;
    // A 4 px margin on every side; the knob is the largest circle that fits what remains.
    const auto usableWidth = (float) juce::jmax (width - 8, 0);
    const auto usableHeight = (float) juce::jmax (height - 8, 0);
    const auto radius = juce::jmin (usableWidth, usableHeight) * 0.5f;
    const auto cx = (float) x + 4.0f + usableWidth * 0.5f;
    const auto cy = (float) y + 4.0f + usableHeight * 0.5f;

    g.setColour (palette[3]);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    g.setColour (palette[4]);
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 1.5f);

    // JUCE measures rotary angles clockwise from 12 o'clock, while cos/sin here start at 3
    // o'clock. Subtracting half pi aligns them, so an angle of 0 puts the dot straight above the
    // centre.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle)
                       - juce::MathConstants<float>::halfPi;
    // The dot's radius is 22% of the knob's, and its centre sits at 70% of the radius.
    const auto dotRadius = 0.22f * radius;
    const auto dotX = cx + 0.7f * radius * std::cos (angle);
    const auto dotY = cy + 0.7f * radius * std::sin (angle);
    g.setColour (palette[5]);
    g.fillEllipse (dotX - dotRadius, dotY - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
}

int DrumMachineLookAndFeel::getTabButtonOverlap (int)
{
    // Zero overlap, so tab buttons sit edge to edge.
    return 0;
}

void DrumMachineLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool)
{
    const auto& palette = *currentPalette;
    const auto bounds = button.getLocalBounds();
    const auto index = button.getIndex();
    const auto count = button.getTabbedButtonBar().getNumTabs();
    const bool first = index == 0, last = index == count - 1;

    // The strip of tab shapes keeps 16 px free inside the first and last buttons.
    auto left = bounds.getX(), width = bounds.getWidth();
    if (first)
    {
        left += 16;
        width = juce::jmax (width - 16, 0);
    }
    if (last)
        width = juce::jmax (width - 16, 0);

    // The shape drops up to 10 px from the button top and is at most 26 px high. In a 38 px bar
    // that leaves 2 px below.
    const auto drop = juce::jmin (bounds.getHeight(), 10);
    const auto top = bounds.getY() + drop;
    const auto height = juce::jmin (bounds.getHeight() - drop, 26);
    const juce::Rectangle<float> shape ((float) left, (float) top, (float) width, (float) height);

    juce::Path path;
    // Only the outer corners are rounded, left on the first tab and right on the last, so the row
    // reads as one strip.
    path.addRoundedRectangle (shape.getX(), shape.getY(), shape.getWidth(), shape.getHeight(), 6.0f, 6.0f,
                              first, last, first, last);

    // In the light theme the surface and control colours are both white, so the
    // back tabs take the inset colour there: the front tab must stand out.
    auto fill = palette[1];
    if (! button.isFrontTab())
    {
        // In the dark theme, back tabs take the control colour slightly desaturated.
        fill = palette.dark != 0 ? palette[3].withMultipliedSaturation (0.9f) : palette[7];
        if (isMouseOver)
            fill = fill.contrasting (0.05f);
    }

    g.setColour (fill);
    g.fillPath (path);
    // The border colour differs by theme.
    g.setColour (palette.dark != 0 ? palette[4] : palette[2]);
    g.strokePath (path, juce::PathStrokeType (1.0f));

    g.setColour (palette[6]);
    g.setFont (getTabButtonFont (button, (float) height));
    g.drawText (button.getButtonText(), shape.toNearestInt(), juce::Justification::centred, false);
}

juce::Font DrumMachineLookAndFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    return standardFont();
}

// Left empty, so nothing is painted behind the front tab.
void DrumMachineLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

// The background is always drawn. A negative level stops there; otherwise the level is clamped to
// 1, and 0 or NaN also stop at the check below.
void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float level, juce::Colour background)
{
    g.setColour (background);
    g.fillRoundedRectangle (area, 2.0f);

    if (level < 0.0f)
        return;

    level = juce::jmin (level, 1.0f);
    if (! (level > 0.0f))
        return;

    const juce::Colour green (0xff4ab86b), yellow (0xffeec022), red (0xffc24a4a);
    // The colours are fixed, not themed. Green holds up to 70% of the track height, blends to
    // yellow at 88% and to red at the top. The gradient spans the whole track, so colour follows
    // height rather than fill.
    juce::ColourGradient gradient (green, area.getX(), area.getBottom(), red, area.getX(), area.getY(), false);
    gradient.addColour (0.70, green);
    gradient.addColour (0.88, yellow);

    // Fills from the bottom: level 0.5 on a 100 px track fills the lower 50 px, all of it green.
    const auto filled = area.getHeight() * level;
    g.setGradientFill (gradient);
    g.fillRect (area.getX(), area.getBottom() - filled, area.getWidth(), filled);
}
