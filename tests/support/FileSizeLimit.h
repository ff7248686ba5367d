#pragma once

#include <csignal>
#include <sys/resource.h>

// Limits the size of every file the process writes for as long as it lives, as a disk
// that runs full does: a write past the limit fails with EFBIG instead of ending the
// process. The limit is the process's, so the copies of every thread meet it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        m_set = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        struct rlimit tight = m_old;
        tight.rlim_cur = bytes;
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit() {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The limit holds.
    bool Set() const { return m_set; }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int);
    bool m_set = false;
};
