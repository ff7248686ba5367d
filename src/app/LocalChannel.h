#pragma once

// The local socket between the running program and a later start. It lives in a module
// of its own (libtamvik_localchannel.so) that is loaded when first needed: the socket
// library brings many others along (Kerberos, proxy lookup) whose loading would otherwise
// come before the window shows. Plain C calls, so the module needs nothing of the program.
extern "C" {

// Called on the listening thread with the path a later start handed over (UTF-8, whole,
// whatever characters it holds); empty when the later start named no project.
typedef void (*LocalChannelReceived)(void* context, const char* utf8Path);

// An address is the path of a socket file when it starts with '/', else a name in Linux's
// abstract namespace, which has no file and so no folder whose length counts. Either way
// only this user's processes are let in, at either end.

// Listens at address, replacing a socket file left behind; null when it cannot, with why in
// error (UTF-8, cut to errorSize bytes with its ending zero). The server lives in the
// calling thread.
void* tamvik_channel_listen(const char* address, LocalChannelReceived received, void* context, char* error,
                            int errorSize);
void tamvik_channel_close(void* server);
// A later start: sends the path and waits until the first has taken it (1), else 0.
int tamvik_channel_hand_over(const char* address, const char* utf8Path, int timeoutMs);
}
