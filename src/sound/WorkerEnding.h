#pragma once

#include <atomic>

// Who ends a worker whose thread may outlive its owner's wait (a read that does not
// return): the owner's destructor while the owner keeps it; once the owner has given it
// up and detached its thread, whichever of the give-up and the thread's end comes second.
// Neither side allocates, locks or waits.
class WorkerEnding {
public:
    // On the worker's thread, as its last step: true when the owner has given the worker
    // up, so no one else will delete it.
    bool ThreadEnds() { return m_state.exchange(ThreadEnded) == GivenUp; }
    // On the owner's thread, the worker's thread detached: true when that thread has ended
    // already and left the worker to the owner to delete.
    bool OwnerGivesUp() { return m_state.exchange(GivenUp) == ThreadEnded; }

private:
    enum State : int { Owned, GivenUp, ThreadEnded };
    std::atomic<int> m_state{Owned};
};
