#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// "-" value "+": a number kept in a range and changed in fixed steps, by a
// press (with accelerating repeat while held), by dragging the value, or by
// double-clicking it back to a default where the owner gives one.
class StepperControl : public juce::Component,
                       public juce::Timer
{
public:
    StepperControl();
    ~StepperControl() override;

    void setRange (double newMinimum, double newMaximum, double newStep);
    void setValue (double newValue, bool notify);
    double getValue() const { return value; }
    void updateLabel();
    void applyColours();

    std::function<void (double)> onChange;
    juce::String format { "%.0f" };
    std::optional<double> defaultValue;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void timerCallback() override; // one auto-repeat step

    static constexpr int firstRepeatMs = 400;
    static constexpr int shortestRepeatMs = 30;

private:
    double clampValue (double candidate) const;
    void changeTo (double candidate);

    juce::TextButton decrementButton { "-" };
    juce::Label valueLabel;
    juce::TextButton incrementButton { "+" };

    double value = 0.0;
    double minimum = 0.0;
    double maximum = 100.0;
    double step = 1.0;
    int repeatDirection = 0;
    int repeatInterval = 0;
    double dragStartValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperControl)
};
