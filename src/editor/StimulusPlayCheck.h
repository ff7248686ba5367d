#pragma once

#include <functional>
#include <vector>

class CProject;
class EditorAudition;
class QWidget;
struct OutputSelection;

// The start of an audition of several stimuli (numbers from 1, each with a file): their
// files are read side by side off the window thread under one bound, so a drive that
// stopped answering holds the command once, not once per stimulus, and never the window,
// which the audition holds meanwhile as for a run's start. Then start runs the audition;
// else the stimuli the output does not play, or whose reads did not answer, are named over
// window as the list shows them. Nothing when the check's answer is stale by then (the
// audition's requests decide).
void CheckThenAudition(QWidget* window, EditorAudition& audition, CProject& project,
                       const std::vector<int>& numbers, std::function<bool()> start);
