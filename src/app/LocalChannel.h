#pragma once

// The local socket between the running program and a later start. It lives in a module
// of its own (libtamvik_localchannel.so) that is loaded when first needed: the socket
// library brings many others along (Kerberos, proxy lookup) whose loading would otherwise
// come before the window shows. Plain C calls, so the module needs nothing of the program.
extern "C" {

// Called on the listening thread with the path a later start handed over (UTF-8, whole,
// whatever characters it holds); empty when the later start named no project.
typedef void (*LocalChannelReceived)(void* context, const char* utf8Path);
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
// A later start: connects within connectMs and sends the path; then waits answerMs for the
// first to take it. 1 when the first has it; 0 when it has not and, the sender having
// given up, will not open it.
int tamvik_channel_hand_over(const char* address, const char* utf8Path, int connectMs, int answerMs);
}
