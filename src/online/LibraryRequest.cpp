#include "LibraryRequest.h"

#include "DialogTransfer.h"
#include "NumberFormat.h"
#include "OptionIni.h"
#include "ServiceForm.h"

LibraryConnection LibraryConnection::Load(int timeoutMs, int boundMs) {
    LibraryConnection connection;
    LoadOptionSettings(connection.projectFolder, connection.serviceUrl, connection.userId,
                       connection.userPassword, false);
    QString flag, address, portText;
    LoadProxySettings(flag, address, portText);
    int port = 0;
    if (flag == QLatin1String("1") && tamvik::ParseInt(portText, port) && port >= 1 && port <= 65535) {
        connection.proxyHost = address.trimmed();
        connection.proxyPort = port;
    }
    connection.timeoutMs = timeoutMs;
    connection.boundMs = boundMs;
    return connection;
}

QStringList LibraryConnection::CredentialLines() const {
    return {FormLine(QStringLiteral("USER_ID"), userId), FormLine(QStringLiteral("USER_PWD"), userPassword)};
}

void LibraryConnection::Prepare(tamvik::ServiceClient& client) const {
    client.SetProxy(proxyHost, proxyPort);
    client.SetConnectTimeout(timeoutMs);
    client.SetReadTimeout(timeoutMs);
    client.SetTotalTimeout(boundMs);
}

bool PostLibraryForm(DialogTransfer& transfer, const LibraryConnection& connection, const QString& operation,
                     const QStringList& lines, QString& reply, QString* detail,
                     const QList<QWidget*>& cancelControls, bool* cancelled) {
    const QString url = connection.serviceUrl + operation;
    const QByteArray body = EncodeFormBody(lines);
    const tamvik::ServiceResult result = transfer.Run(
        [connection, url, body](tamvik::ServiceClient& client) {
            connection.Prepare(client);
            return client.PostForm(url, body);
        },
        cancelControls);
    reply = result.ok() ? ServiceReplyText(result.body) : QString();
    if (detail)
        *detail = result.ok() ? QString() : url + QStringLiteral(": ") + result.error;
    if (cancelled)
        *cancelled = result.status == tamvik::ServiceResult::Status::Cancelled;
    return result.ok();
}
