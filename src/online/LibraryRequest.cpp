/*
 * Reads a library dialog's connection from Option.ini and posts its forms through the dialog's
 * transfer, turning each service result into a LibraryReply. Load makes two option sets from the
 * same settings: short requests bounded whole, and transfers bounded only by a stall window.
 */
#include "LibraryRequest.h"

#include "DialogTransfer.h"
#include "OptionIni.h"
#include "ServiceForm.h"

LibraryConnection LibraryConnection::Load(int timeoutMs, int boundMs) {
    LibraryConnection connection;
    LoadOptionSettings(connection.projectFolder, connection.serviceUrl, connection.userId,
                       connection.userPassword, false);
    connection.options = StoredRequestOptions(timeoutMs, boundMs);
    // The transfer keeps the proxy and connect time-outs, drops the whole-exchange bound, and must
    // instead receive kTransferStallBytes within each boundMs.
    connection.transferOptions = connection.options;
    connection.transferOptions.totalMs = 0;
    connection.transferOptions.stallBytes = tamvik::kTransferStallBytes;
    connection.transferOptions.stallMs = boundMs;
    return connection;
}

QStringList LibraryConnection::CredentialLines() const {
    return {FormLine(QStringLiteral("USER_ID"), userId), FormLine(QStringLiteral("USER_PWD"), userPassword)};
}

void PostLibraryForm(DialogTransfer& transfer, const LibraryConnection& connection, const QString& operation,
                     const QStringList& lines, const QList<QWidget*>& cancelControls,
                     std::function<void(const LibraryReply&)> then) {
    const QString url = connection.serviceUrl + operation;
    // Encoded once here; the request lambda captures url and body by value, so the worker needs
    // nothing from connection.
    const QByteArray body = EncodeFormBody(lines);
    transfer.Send(
        connection.options, [url, body](tamvik::ServiceClient& client) { return client.PostForm(url, body); },
        [url, then = std::move(then)](const tamvik::ServiceResult& received) {
            // A copy, since received is const and RequireServiceReply may turn an ok result into a
            // failure.
            tamvik::ServiceResult result = received;
            RequireServiceReply(result, url);
            LibraryReply reply;
            reply.ok = result.ok();
            reply.cancelled = result.status == tamvik::ServiceResult::Status::Cancelled;
            reply.text = result.ok() ? ServiceReplyText(result.body) : QString();
            reply.detail = result.ok() ? QString() : url + QStringLiteral(": ") + result.error;
            then(reply);
        },
        cancelControls);
}
