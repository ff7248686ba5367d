#pragma once

#include <QString>
#include <utility>
#include <vector>

// The schedules of the main window's schedule editor as a test start reads them and shows
// them: the schedule editor implements it; the window hands it to the test start.
struct RunSchedules {
    // The schedules that can run, by tab index with their captions, in tab order.
    virtual std::vector<std::pair<int, QString>> RunnableSchedules() = 0;
    // The schedule shown, and the one the test-run window chose, shown.
    virtual int ShownTab() const = 0;
    virtual void ShowChosenSchedule(int tab) = 0;
    // The cells of the shown schedule's trial rows, as the grid shows them.
    virtual std::vector<std::vector<QString>> ShownRows() const = 0;
    // The shown schedule stored into the project; false (the user told) when a cell does
    // not read.
    virtual bool StoreShownSchedule() = 0;
    // The test-run window's new order of the shown schedule's trials.
    virtual void RandomizeTrials() = 0;

protected:
    ~RunSchedules() = default;
};
