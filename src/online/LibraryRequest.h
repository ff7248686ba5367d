#pragma once

#include "ServiceClient.h"

#include <QString>
#include <QStringList>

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
    // The proxy and the time-outs that each request of the dialog carries.
    tamvik::ServiceRequestOptions options;

    // Reads Option.ini; a proxy port that is not a number leaves the connection without one.
    // timeoutMs bounds the connect and every wait for data, boundMs (when above 0) a whole
    // exchange.
    static LibraryConnection Load(int timeoutMs, int boundMs = 0);

    bool HasLogin() const { return !userId.isEmpty() && !userPassword.isEmpty(); }
    // USER_ID and USER_PWD, the first lines of every library request.
    QStringList CredentialLines() const;
};

// Posts lines to the connection's address + operation through the dialog's transfer and
// waits for the reply (the dialog stays responsive meanwhile; cancelControls, Escape and a
// close stop the request). True when a reply arrived, whose text is then in reply; false
// with detail ("<url>: <cause>") for the message otherwise, or when cancelled, set.
bool PostLibraryForm(DialogTransfer& transfer, const LibraryConnection& connection, const QString& operation,
                     const QStringList& lines, QString& reply, QString* detail = nullptr,
                     const QList<QWidget*>& cancelControls = {}, bool* cancelled = nullptr);
