#pragma once

#include "WaveHeaderCheck.h"

#include <QString>

// CheckWaveHeader, waited for at most StalledFiles::Bound (a file whose reads do not
// return costs its caller, the start of a play, that long, not its life): NoAnswer past
// it, or at once while such a file's read is still out. Windows check headers with
// WaveHeaderBatch, which never holds their thread.
WaveFileFit CheckWaveHeaderWithin(const QString& path, WaveFileFacts* facts = nullptr);
