/*
 * Builds request bodies from "name=value" lines, posts them, and decides whether a reply that
 * arrived is an answer of the service. EncodeFormBody percent-encodes only each line's value,
 * joins the lines with CRLF, trims the whole and then turns each CRLF into '&'. StoredProxy reads
 * Option.ini once per call and serves both StoredRequestOptions and ApplyProxySettings.
 * RequireServiceReply picks a record check or a list check by the operation's last path segment,
 * and RequireAnswer turns a reply that is no answer into a Failed result.
 */
#include "ServiceForm.h"

#include "CTamvikProjectBase.h"
#include "NumberFormat.h"
#include "OptionIni.h"
#include "ReplyRecord.h"

#include <functional>
#include <map>

namespace {

// '+' and '=' pass as they are; for example "a+b c" is written "a+b%20c".
bool NeedsEncoding(char32_t c) {
    switch (c) {
    case '*':
    case '#':
    case '%':
    case '<':
    case '>':
    case ' ':
    case '[':
    case ']':
    case '&': // a raw '&' would end the value and start a field of its own
        return true;
    default:
        return c < 0x21 || c >= 0x7F;
    }
}

void AppendEncodedValue(QByteArray& out, QStringView value) {
    static const char hex[] = "0123456789ABCDEF";
    // Works per code point, so one character outside ASCII becomes all of its UTF-8 bytes; for
    // example U+00E9 is written "%C3%A9".
    for (const char32_t c : value.toUcs4()) {
        if (!NeedsEncoding(c)) {
            out.append(static_cast<char>(c));
            continue;
        }
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        for (const char b : utf8) {
            const auto u = static_cast<unsigned char>(b);
            // The high nibble comes first, then the low one, in upper-case hex.
            out.append('%').append(hex[u >> 4]).append(hex[u & 0xF]);
        }
    }
}

bool IsBlankOrControl(char c) {
    // The unsigned cast keeps UTF-8 bytes of 0x80 and up from counting as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

bool IsBlankOrControl(QChar c) {
    return c.unicode() <= 0x20;
}

// Serves both QByteArray and QString; text that is all blanks comes back empty.
template <typename Text> Text TrimBlanks(const Text& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString ReplacePlusForService(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('+'), QLatin1Char('<'));
    return out;
}

QString FormLine(const QString& name, const QString& value) {
    return name + QLatin1Char('=') + value;
}

QString FormLine(const QString& name, int value) {
    return FormLine(name, FormatInteger(value));
}

QByteArray EncodeFormBody(const QStringList& lines) {
    QByteArray joined;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            joined.append(line.toUtf8());
        } else {
            // The name and its '=' stay unencoded, and only the first '=' splits the line, so
            // "k=a=b" keeps its second '=' raw.
            joined.append(QStringView(line).left(eq + 1).toUtf8());
            AppendEncodedValue(joined, QStringView(line).mid(eq + 1));
        }
        joined.append("\r\n");
    }
    // Trimming drops the last CRLF before the replace, so no trailing '&' appears; {"a=1","b=2"}
    // gives "a=1&b=2".
    joined = TrimBlanks(joined);
    joined.replace("\r\n", "&");
    return joined;
}

QString ServiceReplyText(const QByteArray& body) {
    return TrimBlanks(QString::fromUtf8(body));
}

namespace {

// The proxy of Option.ini: its address and port when the use flag is "1", else none. False
// when the flag asks for one whose port is not a number from 1 to 65535 (then none).
bool StoredProxy(QString& host, int& port) {
    host.clear();
    port = 0;
    QString flag, address, portText;
    LoadProxySettings(flag, address, portText);
    // Any flag other than "1" means no proxy, and that still counts as usable.
    if (flag != QLatin1String("1"))
        return true;
    int number = 0;
    // A bad or out-of-range port leaves the host empty and the port 0.
    if (!tamvik::ParseInt(portText, number) || number < 1 || number > 65535)
        return false;
    host = address.trimmed();
    // An address that is blank after trimming gives port 0, so no proxy is used.
    port = host.isEmpty() ? 0 : number;
    return true;
}

} // namespace

tamvik::ServiceRequestOptions StoredRequestOptions(int timeoutMs, int boundMs) {
    tamvik::ServiceRequestOptions options;
    options.connectMs = timeoutMs;
    options.readMs = timeoutMs;
    // A negative bound counts as none.
    options.totalMs = boundMs > 0 ? boundMs : 0;
    // The false return is not needed here; a bad port already leaves no proxy in the options.
    StoredProxy(options.proxyHost, options.proxyPort);
    return options;
}

bool ApplyProxySettings(tamvik::ServiceClient& client) {
    QString host;
    int port = 0;
    const bool usable = StoredProxy(host, port);
    // The proxy is set even when it is unusable, so an empty host replaces any earlier proxy.
    client.SetProxy(host, port);
    return usable;
}

tamvik::ServiceResult PostServiceForm(tamvik::ServiceClient& client, const QString& url,
                                      const QStringList& lines, QString& replyText) {
    tamvik::ServiceResult result = client.PostForm(url, EncodeFormBody(lines));
    replyText = result.ok() ? ServiceReplyText(result.body) : QString();
    return result;
}

namespace {

bool RequireAnswer(tamvik::ServiceResult& result,
                   const std::function<bool(const QString&, QString&)>& isAnswer) {
    // A failed exchange keeps its own status and error.
    if (!result.ok())
        return false;
    QString cause;
    if (isAnswer(ServiceReplyText(result.body), cause))
        return true;
    // The cause becomes the error, so callers treat the reply like an HTTP failure.
    result.status = tamvik::ServiceResult::Status::Failed;
    result.error = cause;
    return false;
}

} // namespace

bool RequireReplyRecord(tamvik::ServiceResult& result) {
    return RequireAnswer(result,
                         [](const QString& text, QString& cause) { return ReplyIsAnswer(text, cause); });
}

bool RequireReplyList(tamvik::ServiceResult& result, const QString& key, ListKey kind) {
    return RequireAnswer(result, [&key, kind](const QString& text, QString& cause) {
        return ReplyListIsAnswer(text, key, cause, kind);
    });
}

bool RequireServiceReply(tamvik::ServiceResult& result, const QString& operation) {
    // The field every record of a list reply holds, per list operation; a project or
    // category number goes with the requests that follow.
    static const std::map<QString, std::pair<QString, ListKey>> listKeys = {
        {QStringLiteral("searchCategoryList"), {QStringLiteral("CATEGORY_SEQ"), ListKey::Number}},
        {QStringLiteral("updateCategoryList"), {QStringLiteral("CATEGORY_SEQ"), ListKey::Number}},
        {QStringLiteral("searchScenarioList"), {QStringLiteral("SCENARIO_ID"), ListKey::Field}},
        {QStringLiteral("getProjectInfo"), {QStringLiteral("PROJECT_SEQ"), ListKey::Number}},
        {QStringLiteral("deleteProjectInfo"), {QStringLiteral("PROJECT_SEQ"), ListKey::Number}},
        {QStringLiteral("getMasterInfo"), {QStringLiteral("TAG_DETAIL_ID"), ListKey::Field}},
        {QStringLiteral("getTmvTitleInfo"), {QStringLiteral("TMV_NAME"), ListKey::Field}},
        {QStringLiteral("returnTestResult"), {QStringLiteral("ANSWERER_ID"), ListKey::Field}},
    };
    // lastIndexOf gives -1 when there is no '/', so mid(0) keeps the whole name;
    // ".../api/getProjectInfo" gives "getProjectInfo".
    const QString name = operation.mid(operation.lastIndexOf(QLatin1Char('/')) + 1);
    const auto list = listKeys.find(name);
    // An operation that is not in the map is checked as a single record.
    return list == listKeys.end() ? RequireReplyRecord(result)
                                  : RequireReplyList(result, list->second.first, list->second.second);
}

QString ServiceFailureDetail(const tamvik::ServiceClient& client) {
    return client.LastUrl() + QStringLiteral(": ") + client.LastErrorText();
}
