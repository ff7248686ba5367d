#include "LibraryRequest.h"

#include "DialogTransfer.h"
#include "OptionIni.h"
#include "ServiceForm.h"

LibraryConnection LibraryConnection::Load(int timeoutMs, int boundMs) {
    LibraryConnection connection;
    LoadOptionSettings(connection.projectFolder, connection.serviceUrl, connection.userId,
                       connection.userPassword, false);
    connection.options = StoredRequestOptions(timeoutMs, boundMs);
    return connection;
}

QStringList LibraryConnection::CredentialLines() const {
    return {FormLine(QStringLiteral("USER_ID"), userId), FormLine(QStringLiteral("USER_PWD"), userPassword)};
}

bool PostLibraryForm(DialogTransfer& transfer, const LibraryConnection& connection, const QString& operation,
                     const QStringList& lines, QString& reply, QString* detail,
                     const QList<QWidget*>& cancelControls, bool* cancelled) {
    const QString url = connection.serviceUrl + operation;
    const QByteArray body = EncodeFormBody(lines);
    const tamvik::ServiceResult result = transfer.Run(
        connection.options, [url, body](tamvik::ServiceClient& client) { return client.PostForm(url, body); },
        cancelControls);
    reply = result.ok() ? ServiceReplyText(result.body) : QString();
    if (detail)
        *detail = result.ok() ? QString() : url + QStringLiteral(": ") + result.error;
    if (cancelled)
        *cancelled = result.status == tamvik::ServiceResult::Status::Cancelled;
    return result.ok();
}
