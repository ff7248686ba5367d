#pragma once

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Cwavefilebuffer.h"
#include "ManualResetEvent.h"
#include "Post.h"
#include "ReadWatch.h"
#include "StalledFiles.h"
#include "WorkerEnding.h"

// One reader thread of CWaveRead and the files it streams: the WAV files of one stimulus
// (one file per group of output channels, all of one rate and sample format) into
// per-channel rings, handed to the caller as planar blocks of all channels in file order.
// Its owner calls it from the user-interface thread. The thread opens, reads and closes
// the files outside every lock the caller takes, so that a file whose reads do not return
// never holds the caller up beyond the bounds below; a worker given up in such a read is
// set aside (Abandon) and ends itself once the read returns.
class WaveReadWorker {
public:
    // Runs on the reader thread just before each fill of a file (the index of the file in
    // the last Open), where a file read that does not return would block; tests hold the
    // reader there.
    using FillHook = std::function<void(int file)>;

    // How long Stop waits for a thread that is busy but not inside a read that does not
    // return (one is given up on after ReadWatch::StuckBound): closing the files, or the
    // last blocks of a fill step. Longer than this the window would look hung to the user,
    // so Stop gives up and says so.
    static constexpr std::chrono::milliseconds StopBound{5000};

    // The most bytes (in memory) one fill step moves: a ring of many channels is filled in
    // such steps, so that a Read or a Stop between them never waits long (a two-second
    // ring of 64 channels of 32-bit samples at 96 kHz is 49 MB).
    static constexpr uint32_t FillStepBytes = 1u << 20;

    explicit WaveReadWorker(FillHook beforeFill = {});
    ~WaveReadWorker();
    // Leaves a worker to its thread, which ends it once its read returns; nothing of it
    // reaches the caller or its window any more.
    static void Abandon(std::unique_ptr<WaveReadWorker> worker);
    // The last Open or Stop gave up on a read that has not returned yet: the worker serves
    // no other play until it does.
    bool GivenUp() const { return !m_stuckFile.isEmpty() && IsBusy(); }
    WaveReadWorker(const WaveReadWorker&) = delete;
    WaveReadWorker& operator=(const WaveReadWorker&) = delete;

    // Opens the files on the reader thread; a read of them is waited for at most
    // StalledFiles::Bound (the rings' memory takes what it takes). False when a file does
    // not open or that wait ran out (OpenOverran): then the thread stays busy with the
    // open until the read returns, and keeps nothing of it.
    bool Open(const QStringList& paths, uint32_t ringFrames);
    // The last Open gave up waiting for the files to open.
    bool OpenOverran() const { return m_openOverran; }
    // Makes now the memory a play of one file of `channels` channels and `bytesPerSample`
    // bytes a sample (in memory) with rings of ringFrames would make, so that the play
    // takes it ready; a file of fewer channels or the same layout reuses it. Not while the
    // reader works (false); when not yet warm for these sizes it forgets the files of the
    // play before. Cheap when warm already.
    bool WarmUp(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample);
    bool IsWarm(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample) const;
    bool Start();
    // Ends the filling and closes the WAV files (their rings keep their data). False when
    // the thread has not ended its work within `bound`, or sooner when it is inside a
    // file read or open that does not return (ReadWatch::StuckBound): a line on standard
    // error names the file (StuckFile), which counts as stalled until its read returns;
    // the reader stays busy (Open refuses it) and the thread closes the files itself once
    // the read returns.
    bool Stop(std::chrono::milliseconds bound = StopBound);
    bool IsBusy() const { return m_workEvent.IsSet(); }
    // After an Open or a Stop that gave up: the file whose read did not return.
    const QString& StuckFile() const { return m_stuckFile; }
    // Fills destination with a planar block; returns its bytes (0 when every file is
    // played out, 0xFFFFFFFF without open files). Bytes beyond those returned are left as
    // they were. Without mayWait, a single file whose next frames are still on their way
    // gives what has come at once, 0 when nothing has (the caller comes back for more).
    uint32_t Read(void* destination, uint32_t bytes, bool mayWait = true);
    int32_t GetSampleFormat() const;
    uint32_t GetMaxFrames() const { return m_longestFrames.load(); }
    uint32_t GetChannelCount() const { return m_totalChannels.load(); }
    bool IsReading() const { return m_reading.load(); }
    // After Start: waits until the reader works on the files (a Read then gets their first
    // frames), has finished with them, or has nothing to read. False when none of that
    // happens within the time.
    bool WaitFirstFill(std::chrono::milliseconds timeout);
    // After Start: waits until every file holds `frames` in its rings (a shorter file: all
    // of it), or the reader has ended its work. False after `bound`, or sooner once the
    // reader is stuck in a read call (ReadWatch): reads that return, however slowly, are
    // waited for.
    bool WaitFilled(uint32_t frames, std::chrono::milliseconds bound);
    uint32_t GetBytesPerSample() const;
    // The pace of the reads of the files opened last against what their play takes.
    ReadRates Rates() const { return {m_readWatch.Pace(), m_neededBytesPerSecond.load()}; }

    // Receives WM_WAVEREAD_FILLED (wParam the frames filled) after each fill of one file.
    std::atomic<WindowHandle> notifyWindow{0};

private:
    struct FileState {
        uint32_t available = 0; // in the rings, not yet read
        uint32_t left = 0;      // in the file, not yet in the rings
        uint32_t pending = 0;   // not yet delivered to the caller
        bool loading = false;   // the thread can still bring more
    };

    void Execute();
    // The open Open asked for, on the reader thread.
    void OpenFiles();
    // Runs one fill cycle; false when the thread is to end.
    bool FillCycle();
    std::vector<FileState> Snapshot();
    std::vector<FileState> SnapshotLocked() const;
    // With m_lock: every open file holds `frames` in its rings, or all it has.
    bool FilledLocked(uint32_t frames) const;
    // Wakes the waits on the reader's progress (after a fill, and when a cycle ends).
    void NotifyProgress();
    bool HasOpenFiles() const { return m_fileCount > 0 && m_totalChannels > 0; }

    // While the thread works (IsBusy) the file buffers are its own but for their rings'
    // reading side and the counters below: the caller reads nothing else of them.
    std::vector<std::unique_ptr<CWaveFileBuffer>> m_files;
    std::atomic<uint32_t> m_longestFrames{0};
    std::atomic<uint32_t> m_totalChannels{0};
    std::atomic<int32_t> m_fileCount{0};
    std::atomic<uint64_t> m_neededBytesPerSecond{0}; // of the files opened last
    uint32_t m_ringFrames = 0;
    std::atomic<bool> m_reading{false};
    ManualResetEvent m_workEvent;
    ManualResetEvent m_stopEvent;
    // Guards the file array and the open's hand-over; never held over a file operation.
    mutable std::mutex m_lock;
    // With m_lock: signalled after every fill and at the end of every cycle.
    std::condition_variable m_progress;
    std::atomic<bool> m_terminate{false};
    // The paths and ring size of the last Open (written by the caller only, before it asks
    // the thread to open them), and the index of the file the thread opens or fills now
    // (-1 between fills), so that a wait that gives up can name it.
    QStringList m_paths;
    std::atomic<int> m_fillingFile{-1};
    // When the thread began reading the file it opens now (steady clock, ns), so that a
    // wait can tell a read that does not return from a long open of many files.
    std::atomic<int64_t> m_readSince{0};
    // Marks the thread's opens and fill steps, so that a Stop tells one that does not
    // return from a busy thread.
    ReadWatch m_readWatch;
    // The open's hand-over (with m_lock): asked by Open, done by the thread; a wait that
    // ran out is recorded so that the file counts as stalled until its open returns.
    std::atomic<bool> m_openAsked{false};
    bool m_openDone = false;
    bool m_openGivenUp = false;
    // The wait a caller gave up (an open, or a Stop on a fill), with m_lock: the thread
    // tells it when that read returns.
    std::unique_ptr<StalledFiles::Wait> m_stallWait;
    QString m_stuckFile;        // caller's thread only
    bool m_openOverran = false; // caller's thread only
    // Fill steps the thread has ended (with m_lock), and their count when a Read's wait
    // for a lagging file ran out (caller's thread; each Open forgets it).
    std::atomic<uint64_t> m_fillsDone{0};
    std::optional<uint64_t> m_laggingGivenUpAt;
    FillHook m_beforeFill;
    // Who ends the worker: the owner's destructor, or, once Abandon has left it, the
    // thread as it ends (whichever of Abandon and the thread's end comes second).
    WorkerEnding m_ending;
    // Last: the thread starts once everything it uses is made.
    std::thread m_thread;
};
