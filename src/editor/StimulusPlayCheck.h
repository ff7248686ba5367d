#pragma once

#include <functional>
#include <vector>

class CProject;
class QObject;
struct CheckedFile;
struct OutputSelection;

// The check before an audition of several stimuli (numbers from 1, each with a file): their
// files are read side by side off the window thread under one bound, so a drive that
// stopped answering holds the command once, not once per stimulus, and never the window.
// done gets the stimuli the output does not play, or whose reads did not answer, named as
// the list shows them (none when all play), on context's thread; nothing when context is
// gone by then.
void CheckStimuliPlay(QObject* context, CProject& project, const OutputSelection& output,
                      const std::vector<int>& numbers,
                      std::function<void(const std::vector<CheckedFile>&)> done);
