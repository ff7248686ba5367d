#pragma once
// For as long as it lives, the calling thread (the window thread of a window test) is
// refused what a folder's or file's permissions refuse, as an ordinary user is, also when
// the tests run as root: the capabilities that override them are out of its effective set,
// and come back afterwards. Capabilities are the thread's own, so other threads keep theirs.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutDacOverride {
public:
    WithoutDacOverride() {
        m_saved = Get(m_data);
        if (!m_saved)
            return;
        __user_cap_data_struct lowered[2] = {m_data[0], m_data[1]};
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        Set(lowered);
    }
    ~WithoutDacOverride() {
        if (m_saved)
            Set(m_data);
    }
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

private:
    static bool Get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static void Set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, data);
    }
    __user_cap_data_struct m_data[2] = {};
    bool m_saved = false;
};
