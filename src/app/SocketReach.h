#pragma once

#include <QString>

// The socket file beside the single-instance lock as this process reaches it: by its path,
// or, where that is longer than a socket's address holds, through a descriptor of its folder
// held open as long as this lives (/proc/self/fd/N/tamvik.socket). Either way the socket
// lies in the user's own folder, which no one else may write: no name in a namespace that
// every user shares.
class SocketReach {
public:
    // The socket file of that name in folder.
    SocketReach(const QString& folder, const QString& name);
    ~SocketReach();
    SocketReach(const SocketReach&) = delete;
    SocketReach& operator=(const SocketReach&) = delete;

    // Empty when the folder cannot be opened (Error() says why).
    QString Address() const { return m_address; }
    QString Error() const { return m_error; }

private:
    int m_folder = -1;
    QString m_address;
    QString m_error;
};
