#pragma once

#include <QString>

class CProject;

// Runs a step of project that reads or writes its file (CProject::Open, CProject::Save): true
// when it succeeded, else false with what failed ("<file>: <cause>") in detail for the
// message. Whatever a project part throws is a step that failed, said with its text.
bool RunProjectFileStep(CProject& project, bool (CProject::*step)(), QString& detail);
