#pragma once

#include "Indicators.h"
#include "Post.h"
#include "ServiceClient.h"
#include "TestRunLists.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class CExecTable;
class CProject;

// What the main window's test start hands a test-run window before it is shown: the
// project and sequencer it runs on, the main window's settings and choices, the schedules
// that can run and the lists the run registers. The project and the sequencer belong to
// the main window.
struct TestRunSetup {
    CProject* project = nullptr;
    CExecTable* execTable = nullptr;
    // Where the window posts its notices (its schedule choice, its close).
    WindowHandle mainWindow = 0;
    int32_t delayTimes = 0;
    // The answerer columns' order: 0 by connection, 1 by ID, 2 by address.
    int sortMode = 0;
    // The project is trained: the feedback option is offered.
    bool training = false;
    // The correct answers' column is hidden (self-training).
    bool hideLastColumn = false;
    // 0 the experiment's answers, 1 the questionnaire.
    int mode = 0;
    // The schedules that can run: captions and project indexes in tab order, and the
    // position of the one shown.
    QStringList scheduleNames;
    std::vector<int> scheduleIndexes;
    int chosen = 0;
    QString title;
    QString fileName;
    // The indicator choices of the main window's parameter panel.
    Indicators indicators;
    // The sequencer's repetition check and its wait for every answer.
    bool checkRepetition = false;
    bool waitResponses = false;
    TestRunLists lists;
    std::vector<QString> stimulusDurations;
    // The longest the window waits for a reply of the service, as the main window does.
    int requestBoundMs = tamvik::kWindowRequestBoundMs;
    // The main window's side: its delay setting after a close, and the shuffle of the
    // shown schedule for a random pass.
    std::function<void(int)> setDelayTimes;
    std::function<void()> randomizeTrials;
};
