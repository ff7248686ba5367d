#pragma once

#include "ServiceClient.h"

#include <QString>
#include <QStringList>
#include <functional>

class DialogTransfer;
class QWidget;

// How a library dialog reaches the service: the settings of Option.ini as they stood when
// the dialog was shown, and the time-outs of its requests. A value: each request carries a
// copy to the worker that sends it.
struct LibraryConnection {
    QString projectFolder;
    QString serviceUrl; // the stored address followed by "W0001/"
    QString userId;
    QString userPassword;
    // The proxy and the time-outs that each short request of the dialog carries (lists,
    // look-ups): the whole exchange is bounded.
    tamvik::ServiceRequestOptions options;
    // The same for a whole-project transfer (a project file down or up), which may take
    // long: not bounded whole, but ended when it crawls (kTransferStallBytes within the
    // bound of the short requests); a download's reply may be as large as an archive.
    tamvik::ServiceRequestOptions transferOptions;

    // Reads Option.ini; a proxy port that is not a number leaves the connection without one.
    // timeoutMs bounds the connect and every wait for data, boundMs a whole short exchange
    // and a transfer's stall window.
    static LibraryConnection Load(int timeoutMs, int boundMs);

    bool HasLogin() const { return !userId.isEmpty() && !userPassword.isEmpty(); }
    // USER_ID and USER_PWD, the first lines of every library request.
    QStringList CredentialLines() const;
};

// What came of a library request: the reply's text when one arrived; otherwise whether it
// was cancelled, or what failed ("<url>: <cause>") for the message.
struct LibraryReply {
    bool ok = false;
    bool cancelled = false;
    QString text;
    QString detail;
};

// Posts lines to the connection's address + operation through the dialog's transfer; then
// runs with what came of it (a reply without the record the operation needs is a failure
// that names what came back, RequireServiceReply), on the dialog's thread (never after the transfer stopped).
// The dialog stays responsive meanwhile; cancelControls, Escape and a close stop the request.
void PostLibraryForm(DialogTransfer& transfer, const LibraryConnection& connection, const QString& operation,
                     const QStringList& lines, const QList<QWidget*>& cancelControls,
                     std::function<void(const LibraryReply&)> then);
