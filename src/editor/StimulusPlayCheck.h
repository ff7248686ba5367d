#pragma once

#include <vector>

class CProject;
class QWidget;
struct OutputSelection;

// The check before an audition of several stimuli (numbers from 1, each with a file): their
// files are read side by side under one bound, so a drive that stopped answering holds the
// command once, not once per stimulus. The stimuli the output does not play, or whose
// reads did not answer, are named over window as the list shows them. True when all play.
bool CheckStimuliPlay(QWidget* window, CProject& project, const OutputSelection& output,
                      const std::vector<int>& numbers);
