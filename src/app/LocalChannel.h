#pragma once

// The local socket between the running program and a later start. It lives in a module
// of its own (libtamvik_localchannel.so) that is loaded when first needed: the socket
// library brings many others along (Kerberos, proxy lookup) whose loading would otherwise
// come before the window shows. Plain C calls, so the module needs nothing of the program.
extern "C" {

// Called on the listening thread with the path a later start handed over (UTF-8, whole,
// whatever characters it holds); empty when the later start named no project. The later
// start waits to hear whether its project opened: handOver names it to
// tamvik_channel_tell and tamvik_channel_waits.
typedef void (*LocalChannelReceived)(void* context, const char* utf8Path, long long handOver);
// Called on the listening thread once a path is whole, before the later start is told
// anything: 1 when the program takes it (it then arrives through LocalChannelReceived
// unless the later start gives up), 0 when it would never open it (the later start is told).
typedef int (*LocalChannelOffered)(void* context);

// An address is the path of a socket file (it may lead through /proc/self/fd). Only this
// user's processes are let in, at either end.

// Listens at address, replacing a socket file left behind; null when it cannot, with why in
// error (UTF-8, cut to errorSize bytes with its ending zero). The server lives in the
// calling thread. It serves a bounded number of connections at once, ends one that stays
// silent too long, and listens again should its socket fail: no client can end hand-overs.
void* tamvik_channel_listen(const char* address, LocalChannelOffered offered, LocalChannelReceived received,
                            void* context, char* error, int errorSize);
void tamvik_channel_close(void* server);
// Tells the later start of handOver whether its project is open (opened 1) or will not be
// (0), and lets it go; nothing once it has gone. On the listening thread.
void tamvik_channel_tell(void* server, long long handOver, int opened);
// 1 while the later start of handOver still waits to be told; 0 once it has given up (the
// first then does not open its project). On the listening thread.
int tamvik_channel_waits(void* server, long long handOver);
// A later start: connects within connectMs and sends the path; then waits answerMs for the
// first to take it, and openMs for the first to open it. 1 when the project is open; 0
// when it is not and, the sender having given up, will not be.
int tamvik_channel_hand_over(const char* address, const char* utf8Path, int connectMs, int answerMs,
                             int openMs);
}
