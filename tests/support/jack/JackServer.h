#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

// A private JACK server for one test: `jackd --no-realtime -n <unique name> -d dummy`,
// started on demand and stopped (SIGTERM, then SIGKILL) by Stop or the destructor.
class JackServer {
public:
    explicit JackServer(int rate = 48000, int period = 256);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts the server and waits (up to timeoutMs) until a client can connect. On
    // failure, *error says why (including the server's own output).
    bool Start(std::string* error, int timeoutMs = 30000);
    void Stop();
    // Ends the server at once (SIGKILL), as a crash would. Stop, or the destructor, then
    // frees the slot the crash left in JACK's registry.
    void Kill();
    const std::string& Name() const { return name; }
    bool IsRunning() const { return pid > 0; }
    // What the server printed so far: its word on a client it refused.
    std::string ReadLog() const;

    // The ways a server goes away under its clients: ended (Stop), or killed as in a crash.
    struct Ending {
        const char* how;
        void (JackServer::*end)();
    };
    static constexpr Ending Endings[] = {{"ended", &JackServer::Stop}, {"killed", &JackServer::Kill}};

private:
    static constexpr std::chrono::minutes kFullRegistryBound{3};

    bool StartOnce(std::string* error, int timeoutMs);

    int rate;
    int period;
    std::string name;
    std::string logPath;
    pid_t pid = -1;
    bool crashed = false; // killed: its registry slot is still taken
};
