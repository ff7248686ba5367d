#include "JackServer.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
std::atomic<int> g_serial{0};

void Silent(const char*) {}

// The servers that JACK's machine-wide registry still lists although their process is gone:
// a server killed before it could leave keeps its slot until a server of the same name
// starts. Read from the registry's shared memory, where each slot holds the server's pid
// followed by "jack-<uid>:<name>:".
std::vector<std::string> DeadRegistrations() {
    std::ifstream in("/dev/shm/jack-shm-registry", std::ios::binary);
    std::string head(8192, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    const std::string prefix = "jack-" + std::to_string(::getuid()) + ":";
    std::vector<std::string> dead;
    for (size_t at = head.find(prefix); at != std::string::npos; at = head.find(prefix, at + 1)) {
        if (at < sizeof(int32_t))
            continue;
        int32_t pid = 0;
        std::memcpy(&pid, head.data() + at - sizeof pid, sizeof pid);
        const size_t from = at + prefix.size();
        const size_t end = head.find_first_of(std::string(":\0", 2), from);
        if (pid <= 0 || end == std::string::npos || end == from)
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        dead.push_back(head.substr(from, end - from));
    }
    return dead;
}
} // namespace

JackServer::JackServer(int rate_, int period_) : rate(rate_), period(period_) {
    name = "tamvik-" + std::to_string(::getpid()) + "-" + std::to_string(g_serial++);
    logPath = "/tmp/" + name + ".log";
}

JackServer::~JackServer() {
    Stop();
}

std::string JackServer::ReadLog() const {
    std::ifstream in(logPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool JackServer::Start(std::string* error, int timeoutMs) {
    if (pid > 0)
        return true;
    // A start under the killed server's name takes its registry slot back.
    crashed = false;
    // JACK keeps a registry of eight server slots for the whole machine. The servers of
    // other tests (of this run and of others on the same machine) fill it for as long as
    // those tests take, minutes on a loaded machine: a full registry is waited out until a
    // slot frees. The bound only tells a registry that never frees a slot (one leaked by
    // a killed server), within the time a test is given.
    // A server that never accepted its first client (on a very loaded machine its own
    // notifications time out, and each client after fails the same) is ended and started
    // anew, once.
    const auto deadline = std::chrono::steady_clock::now() + kFullRegistryBound;
    bool wedgedBefore = false;
    for (;;) {
        std::string attempt;
        if (StartOnce(&attempt, timeoutMs))
            return true;
        const bool full = attempt.find("Too many servers") != std::string::npos;
        const bool wedged = attempt.find("did not accept clients") != std::string::npos;
        if (!(full || (wedged && !std::exchange(wedgedBefore, true))) ||
            std::chrono::steady_clock::now() >= deadline) {
            if (error)
                *error = attempt;
            return false;
        }
        // Slots left by servers that are gone are taken back first: started and ended
        // cleanly under their names.
        if (full) {
            for (const std::string& dead : DeadRegistrations()) {
                JackServer reclaim(rate, period);
                reclaim.name = dead;
                std::string ignored;
                if (reclaim.StartOnce(&ignored, timeoutMs))
                    reclaim.Stop();
            }
        }
        // Each try starts a server process: not too often on a loaded machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

bool JackServer::StartOnce(std::string* error, int timeoutMs) {
    // A client that fails to connect must not print to the test's output.
    jack_set_error_function(&Silent);
    jack_set_info_function(&Silent);
    const std::string rateText = std::to_string(rate), periodText = std::to_string(period);
    // Synchronous mode with a generous client time-out: on a loaded machine a late
    // client delays the cycle instead of losing it, so recordings stay exact.
    std::vector<std::string> args = {"jackd", "--no-realtime", "-S", "-t",     "5000", "-n",      name,
                                     "-d",    "dummy",         "-r", rateText, "-p",   periodText};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        // The server dies with the test: a test killed by its time-out must not leave a
        // server behind holding one of JACK's few registry slots.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execvp("jackd", argv.data());
        ::_exit(127);
    }
    if (log >= 0)
        ::close(log);
    if (pid < 0) {
        pid = -1;
        if (error)
            *error = "cannot start jackd: errno " + std::to_string(errno);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            if (error)
                *error = (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                             ? "cannot start jackd (is jackd2 installed?)"
                             : "jackd " + name + " exited at start:\n" + ReadLog();
            return false;
        }
        jack_status_t st{};
        jack_client_t* probe =
            jack_client_open("probe", jack_options_t(JackNoStartServer | JackServerName), &st, name.c_str());
        if (probe != nullptr) {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (error)
        *error = "jackd " + name + " did not accept clients within " + std::to_string(timeoutMs) + " ms:\n" +
                 ReadLog();
    Stop();
    return false;
}

void JackServer::Kill() {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    crashed = true;
    ::unlink(logPath.c_str());
}

void JackServer::Stop() {
    if (pid <= 0) {
        // A killed server's slot in JACK's registry, which the whole machine shares and
        // which holds only a few servers, stays taken until a server of its name ends
        // cleanly: one is started and ended so that later tests find the slot free.
        std::string ignored;
        if (crashed && Start(&ignored))
            Stop();
        return;
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            ::unlink(logPath.c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    ::unlink(logPath.c_str());
}
