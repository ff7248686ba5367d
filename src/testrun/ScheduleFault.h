#pragma once

#include <QString>

class CProject;

// Why trials firstTrial..lastTrial (0-based) of a project's schedule cannot run: empty
// when they can, else the first fault found, naming its trial (1-based) and the value at
// fault ("trial 3: stimulus 9 of 4"). The schedule editor's check of a range and the
// test start's message both read it, so what refuses a start is what the user is told.
QString ScheduleRangeFault(CProject& project, int schedule, int firstTrial, int lastTrial);

// The fault of a whole schedule, as above; "no trials" for one without any.
QString ScheduleFault(CProject& project, int schedule);
