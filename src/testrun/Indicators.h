#pragma once

// The indicator choices a test run starts with, as the main window's parameter panel holds
// them: the play, correct-answer, judgement and near-miss indicators of the answerers'
// screens. One value from the panel to the test-run window.
struct Indicators {
    bool play = false;
    bool correct = false;
    bool judge = false;
    bool yellow = false;
};

// The indicator choices as the parameter panel holds them; the window hands the panel to
// the test start.
struct IndicatorSource {
    virtual Indicators IndicatorChoices() const = 0;

protected:
    ~IndicatorSource() = default;
};
