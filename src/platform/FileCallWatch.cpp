/*
 * Shares a worker's file job with the window waiting on it: the file and start of the call in
 * progress, under a mutex held only briefly; bytes done and total as atomics; and a state that
 * leaves Running once by compare-and-swap, to Cancelling or to Committing, so a cancel and a
 * commit never both succeed.
 */
#include "FileCallWatch.h"

#include <algorithm>

void FileCallWatch::Enter(const QString& path) {
    std::lock_guard guard(m_lock);
    m_path = path;
    m_since = Clock::now();
    m_inCall = true;
}

void FileCallWatch::Leave() {
    std::lock_guard guard(m_lock);
    m_inCall = false;
}

void FileCallWatch::Progress(std::int64_t done, std::int64_t total) {
    m_total.store(total);
    m_done.store(done);
    const int perMille = PerMille();
    // Notices only a changed value: 1500 and 2000 of 3000000 bytes both give 0.
    if (m_notice && perMille != m_noticed) {
        m_noticed = perMille;
        m_notice(perMille);
    }
}

bool FileCallWatch::BeginCommit() {
    int expected = Running;
    return m_state.compare_exchange_strong(expected, Committing);
}

bool FileCallWatch::Cancel() {
    int expected = Running;
    return m_state.compare_exchange_strong(expected, Cancelling) || expected == Cancelling;
}

QString FileCallWatch::StuckFile(std::chrono::milliseconds bound, std::chrono::milliseconds& wait) const {
    std::lock_guard guard(m_lock);
    wait = bound;
    if (!m_inCall)
        return QString();
    const auto in = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_since);
    if (in >= bound)
        return m_path;
    wait = bound - in;
    return QString();
}

int FileCallWatch::PerMille() const {
    const std::int64_t total = m_total.load();
    const std::int64_t done = m_done.load();
    if (total <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total);
}
