#pragma once

#include "ReplyRecord.h"
#include "ServiceClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Request side of the service exchange: form lines, their encoding into a request body,
// and one post with the reply decoded into text.

// The service reads '<' for '+' in project names and titles (TMV_NAME, TMV_TITLE).
QString ReplacePlusForService(const QString& value);

// "name=value"; integers as FormatInteger writes them.
QString FormLine(const QString& name, const QString& value);
QString FormLine(const QString& name, int value);

// The request body of a list of "name=value" lines. The value after the first '=' is
// percent-encoded (UTF-8 bytes, upper-case hex) for "*#%<> []", '&', characters below
// U+0021 and from U+007F up; every other character goes as it is, '+' and '=' included.
// Names and lines without '=' go unchanged. The lines are joined with '&'.
QByteArray EncodeFormBody(const QStringList& lines);

// The reply body as text: UTF-8, without leading and trailing blanks and control
// characters.
QString ServiceReplyText(const QByteArray& body);

// The options of one request to the service of Option.ini: connect and read time-outs of
// timeoutMs, a bound of boundMs on the whole exchange (0: none), and the stored proxy when
// its use flag is "1" (none when its port is not a number from 1 to 65535). Read as
// Option.ini stands now, on the thread that sends the request.
tamvik::ServiceRequestOptions StoredRequestOptions(int timeoutMs, int boundMs);

// Sets the client's proxy from Option.ini as StoredRequestOptions reads it; false when the
// stored proxy's port is not a number from 1 to 65535 (no proxy then).
bool ApplyProxySettings(tamvik::ServiceClient& client);

// One exchange: posts lines to url with client and hands back the reply text. The
// result tells whether a reply arrived; replyText is empty on failure.
tamvik::ServiceResult PostServiceForm(tamvik::ServiceClient& client, const QString& url,
                                      const QStringList& lines, QString& replyText);

// Whether an exchange brought the record its operation needs. An exchange that succeeded
// but whose reply is no answer of the service (ReplyIsAnswer: an empty body, an HTML page
// sent with status 200, junk, an oversized field, an API_RESULT other than "0" and "1",
// records that disagree) is made a failure here, as an HTTP error
// status is: status Failed, and error says what came back, for the connection message's
// detail line. A failed exchange stays as it was. Returns result.ok() afterwards.
bool RequireReplyRecord(tamvik::ServiceResult& result);
// The same for an operation whose reply is a record list, each record holding key, or giving
// it when it is a number (ReplyListIsAnswer; an empty list is an answer).
bool RequireReplyList(tamvik::ServiceResult& result, const QString& key, ListKey kind = ListKey::Field);

// RequireReplyRecord or RequireReplyList, as the named operation of the service answers:
// the library's list operations with a record list (each record keyed by the field its
// caller reads from every record), returnTestResult with the list of answers, every other
// operation (userAuth, getTmvInfo, setProjectInfo, startTest, prepareTest, enforcementTest,
// endTest, saveTestResult, ...) with one record. operation is the operation's name or its
// whole address (the name is the last segment). A project file that getProjectInfo streams
// to disk is no record: its download checks it as an archive.
bool RequireServiceReply(tamvik::ServiceResult& result, const QString& operation);

// What a message about the client's last failed exchange shows below its text: the
// address and why it failed ("<url>: <cause>").
QString ServiceFailureDetail(const tamvik::ServiceClient& client);
