#include "ServiceClient.h"

#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>

namespace tamvik {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for socket activity lasts before the time-outs are looked at again.
constexpr int PollSliceMs = 20;

// Tracks data movement so that a stalled reply ends after the read time-out; libcurl's
// own low-speed limit counts whole seconds only.
struct Transfer {
    QByteArray* body = nullptr;
    const ServiceBodySink* sink = nullptr; // instead of body when set
    bool sinkRefused = false;
    const std::function<void(const ServiceProgress&)>* progress = nullptr;
    Clock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    int idleLimitMs = 0;
    bool idleExpired = false;
    // The whole exchange's bound (0: none).
    Clock::time_point start;
    int totalLimitMs = 0;
    bool totalExpired = false;
    // The reply's size bound.
    std::int64_t received = 0;
    std::int64_t replyLimit = 0;
    bool tooLarge = false;
    // The crawl check. A window opens with the first byte that moves after a quiet spell;
    // at its end, when bytes still move (one moved in its second half) but fewer than
    // stallBytes moved within it, the transfer crawls. A quiet spell (the service at work
    // on an upload, say) is left to the read time-out.
    bool stallWindowOpen = false;
    Clock::time_point stallWindowStart;
    curl_off_t stallWindowMoved = 0; // bytes moved before the window opened
    std::int64_t stallBytes = 0;
    int stallMs = 0;
    bool stalled = false;
    const std::function<bool()>* abortCheck = nullptr;
    bool aborted = false;
    // Redirects: the address whose response is arriving (where the last followed redirect
    // led), the status of that response, and where a refused redirect pointed.
    QUrl current;
    long responseStatus = 0;
    QString refusedRedirect;
};

bool IsHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int PortOf(const QUrl& url) {
    return url.port(IsHttps(url) ? 443 : 80);
}

bool SameHost(const QUrl& a, const QUrl& b) {
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

// Where a redirect from `from` may lead: every request carries the user id and password.
// Within the same scheme, host and port; or from http up to https on the same host name. The
// upgrade may name any port, since https's port is rarely http's and a service may keep its
// TLS side on a port of its own: the certificate is verified for that very host name, and
// the form has already gone to that host in the clear, so sending it again encrypted exposes
// nothing new. Never down from https to http, never to another host.
bool RedirectAllowed(const QUrl& from, const QUrl& to) {
    if (!from.isValid() || !to.isValid() || !SameHost(from, to))
        return false;
    if (from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0)
        return PortOf(from) == PortOf(to);
    return !IsHttps(from) && IsHttps(to);
}

// Looks at each response's headers before libcurl follows a redirect: one that leads where
// it may not ends the transfer, so the form is never posted there. Each hop of a chain is
// judged from the address that answered it.
size_t HeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        t->responseStatus = parts.size() > 1 ? parts[1].toLong() : 0;
        return n;
    }
    if (t->responseStatus < 300 || t->responseStatus >= 400 || !line.toLower().startsWith("location:"))
        return n;
    const QString location = QString::fromUtf8(line.mid(9).trimmed());
    const QUrl target = t->current.resolved(QUrl(location));
    if (RedirectAllowed(t->current, target)) {
        t->current = target;
        return n;
    }
    t->refusedRedirect = location;
    return 0; // libcurl ends the transfer with a write error
}

// Why a redirect was refused, with where redirects may lead from the address that gave it.
QString RefusedRedirectText(const QString& location, const QUrl& from) {
    const QString within = QStringLiteral("%1://%2:%3").arg(from.scheme(), from.host()).arg(PortOf(from));
    return IsHttps(from) ? QStringLiteral("the service pointed elsewhere, to %1; a redirect is followed only "
                                          "within %2")
                               .arg(location, within)
                         : QStringLiteral("the service pointed elsewhere, to %1; a redirect is followed only "
                                          "within %2 or to https on %3")
                               .arg(location, within, from.host());
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity = Clock::now();
    t->received += static_cast<std::int64_t>(n);
    if (t->received > t->replyLimit) {
        t->tooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    if (t->sink && *t->sink) {
        if (!(*t->sink)(data, n)) {
            t->sinkRefused = true;
            return 0; // libcurl ends the transfer with a write error
        }
        return n;
    }
    t->body->append(data, static_cast<qsizetype>(n));
    return n;
}

bool Abandoned(Transfer* t) {
    if (t->abortCheck && *t->abortCheck && (*t->abortCheck)())
        t->aborted = true;
    return t->aborted;
}

// Stalled (nothing moving), crawling (too little moving) or past the whole bound.
bool TooSlow(Transfer* t) {
    const Clock::time_point now = Clock::now();
    if (now - t->lastActivity > std::chrono::milliseconds(t->idleLimitMs))
        t->idleExpired = true;
    if (t->totalLimitMs > 0 && now - t->start > std::chrono::milliseconds(t->totalLimitMs))
        t->totalExpired = true;
    const std::chrono::milliseconds stallWindow(t->stallMs);
    if (t->stallMs > 0 && t->stallWindowOpen && now - t->stallWindowStart >= stallWindow) {
        const curl_off_t moved = t->lastDown + t->lastUp;
        const bool stillMoving = t->lastActivity - t->stallWindowStart >= stallWindow / 2;
        if (stillMoving && moved - t->stallWindowMoved < t->stallBytes)
            t->stalled = true;
        t->stallWindowOpen = stillMoving;
        t->stallWindowStart = now;
        t->stallWindowMoved = moved;
    }
    return t->idleExpired || t->totalExpired || t->stalled;
}

int Progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (Abandoned(t))
        return 1;
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        if (!t->stallWindowOpen) {
            t->stallWindowOpen = true;
            t->stallWindowStart = Clock::now();
            t->stallWindowMoved = t->lastDown + t->lastUp;
        }
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->lastActivity = Clock::now();
        if (t->progress && *t->progress)
            (*t->progress)(ServiceProgress{dltotal, dlnow, ultotal, ulnow});
    }
    // A reply that announces more than may come is refused before it is read.
    if (dltotal > t->replyLimit) {
        t->tooLarge = true;
        return 1;
    }
    return TooSlow(t) ? 1 : 0;
}

ServiceResult::Status StatusOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ServiceResult::Status::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return ServiceResult::Status::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return ServiceResult::Status::TlsFailed;
    default:
        return ServiceResult::Status::Failed;
    }
}

// A certificate that does not verify is most often signed by a lab's own authority,
// which the system store does not hold.
bool CertificateNotVerified(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR;
}

} // namespace

struct ServiceClient::Handle {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;            // drives the transfer in short slices to watch the idle time
    curl_slist* headers = nullptr;     // form posts
    curl_slist* mimeHeaders = nullptr; // multipart posts: libcurl writes the content type
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

ServiceClient::ServiceClient() : m_handle(std::make_unique<Handle>()) {
    // The distribution's libcurl has a built-in bundle path, which would hide a lab's own
    // certificate authority named the usual OpenSSL way. Taken now, as the environment
    // stands when the client is made.
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        m_caFile = caFile;
}

// The transfer handle with its fixed options, made for the first request.
bool ServiceClient::EnsureHandle(QString& error) {
    if (m_handle->curl)
        return true;

    // libcurl's global set-up, once per process.
    static const CURLcode setUp = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (setUp != CURLE_OK) {
        error = QStringLiteral("libcurl could not set itself up");
        return false;
    }
    CURL* c = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!c || !multi) {
        if (c)
            curl_easy_cleanup(c);
        if (multi)
            curl_multi_cleanup(multi);
        error = QStringLiteral("cannot create an HTTP client");
        return false;
    }
    m_handle->curl = c;
    m_handle->multi = multi;
    m_handle->headers = curl_slist_append(m_handle->headers, "Accept: text/html, */*");
    m_handle->headers =
        curl_slist_append(m_handle->headers, "Content-Type: application/x-www-form-urlencoded");
    // No "100-continue" round trip: a large form would otherwise wait for the server.
    m_handle->headers = curl_slist_append(m_handle->headers, "Expect:");
    m_handle->mimeHeaders = curl_slist_append(m_handle->mimeHeaders, "Accept: text/html, */*");
    m_handle->mimeHeaders = curl_slist_append(m_handle->mimeHeaders, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_handle->headers);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_handle->errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookies in memory, for this client only
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
    // A moved service gets the same post again, form and all, instead of a bare GET that
    // would log in without the id and password. A 303 asks for its answer by GET: the
    // service has acted on the post already, and posting it again would do it twice.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.constData());
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, HeaderLine);
    return true;
}

ServiceClient::~ServiceClient() {
    if (!m_handle->curl)
        return; // nothing was ever made
    curl_multi_cleanup(m_handle->multi);
    curl_easy_cleanup(m_handle->curl);
    curl_slist_free_all(m_handle->headers);
    curl_slist_free_all(m_handle->mimeHeaders);
}

void ServiceClient::SetConnectTimeout(int ms) {
    if (ms > 0)
        m_connectMs = ms;
}

void ServiceClient::SetReadTimeout(int ms) {
    if (ms > 0)
        m_readMs = ms;
}

void ServiceClient::SetProxy(const QString& host, int port) {
    m_proxyHost = host;
    m_proxyPort = host.isEmpty() ? 0 : port;
}

void ServiceClient::SetOptions(const ServiceRequestOptions& options) {
    SetConnectTimeout(options.connectMs);
    SetReadTimeout(options.readMs);
    SetTotalTimeout(options.totalMs);
    SetReplyLimit(options.replyLimit);
    SetStallRule(options.stallBytes, options.stallMs);
    SetProxy(options.proxyHost, options.proxyPort);
}

// Runs the transfer until it ends or stays idle for the read time-out, waking every few
// milliseconds (libcurl's own loop looks at the clock only about once a second).
int ServiceClient::Perform(void* transferState) {
    auto* transfer = static_cast<Transfer*>(transferState);
    CURLM* multi = m_handle->multi;
    if (curl_multi_add_handle(multi, m_handle->curl) != CURLM_OK)
        return static_cast<int>(CURLE_FAILED_INIT);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int pending = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &pending)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (Abandoned(transfer)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (TooSlow(transfer)) {
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, PollSliceMs, nullptr);
    }
    curl_multi_remove_handle(multi, m_handle->curl);
    return static_cast<int>(result);
}

ServiceResult ServiceClient::PostForm(const QString& url, const QByteArray& body) {
    return PostForm(url, body, ServiceBodySink());
}

ServiceResult ServiceClient::PostForm(const QString& url, const QByteArray& body,
                                      const ServiceBodySink& sink) {
    return Exchange(
        url,
        [this, &body](void* handle) {
            CURL* c = static_cast<CURL*>(handle);
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_handle->headers);
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
            return true;
        },
        sink ? &sink : nullptr);
}

ServiceResult ServiceClient::PostMultipart(const QString& url, const std::vector<ServiceFilePart>& parts) {
    curl_mime* mime = nullptr;
    ServiceResult result = Exchange(
        url,
        [this, &parts, &mime](void* handle) {
            CURL* c = static_cast<CURL*>(handle);
            mime = curl_mime_init(c);
            if (!mime)
                return false;
            for (const ServiceFilePart& part : parts) {
                curl_mimepart* field = curl_mime_addpart(mime);
                // The file is opened when its body part is sent; a missing file fails here.
                if (!field || curl_mime_filedata(field, part.path.toLocal8Bit().constData()) != CURLE_OK)
                    return false;
                curl_mime_name(field, part.name.toUtf8().constData());
                curl_mime_filename(field, part.fileName.toUtf8().constData());
                if (!part.contentType.isEmpty())
                    curl_mime_type(field, part.contentType.toUtf8().constData());
            }
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_handle->mimeHeaders);
            curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
            return true;
        },
        nullptr);
    if (!m_handle->curl)
        return result; // no request was built
    // The handle must let go of the form before it is freed.
    curl_easy_setopt(m_handle->curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(m_handle->curl, CURLOPT_HTTPHEADER, m_handle->headers);
    curl_mime_free(mime);
    return result;
}

ServiceResult ServiceClient::Exchange(const QString& url, const std::function<bool(void* curl)>& prepare,
                                      const ServiceBodySink* sink) {
    m_lastUrl = url;
    ServiceResult result = ExchangeOnce(url, prepare, sink);
    m_lastError = result.ok() ? QString() : result.error;
    return result;
}

ServiceResult ServiceClient::ExchangeOnce(const QString& url, const std::function<bool(void* curl)>& prepare,
                                          const ServiceBodySink* sink) {
    ServiceResult result;
    if (!EnsureHandle(result.error))
        return result;
    CURL* c = m_handle->curl;
    Transfer transfer;
    transfer.body = &result.body;
    transfer.sink = sink;
    transfer.progress = &m_progress;
    transfer.idleLimitMs = m_readMs;
    transfer.lastActivity = Clock::now();
    transfer.start = transfer.lastActivity;
    transfer.totalLimitMs = m_totalMs;
    transfer.replyLimit = m_replyLimit;
    transfer.stallBytes = m_stallBytes;
    transfer.stallMs = m_stallMs;
    transfer.abortCheck = &m_abortCheck;
    transfer.current = QUrl(url);

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray proxyBytes = m_proxyHost.toUtf8(); // "" disables the environment's proxy
    m_handle->errorBuffer[0] = 0;
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROXY, proxyBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(m_proxyPort));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectMs));
    // A backstop for the bound that Perform watches, which names the cause.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalMs > 0 ? m_totalMs + 2000 : 0));
    // A backstop for the idle check of Perform, which ends a stalled transfer first.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_readMs / 1000 + 2));
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    if (!prepare(c)) {
        result.error = QStringLiteral("cannot build the request");
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
        return result;
    }

    const CURLcode code = static_cast<CURLcode>(Perform(&transfer));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    // The body pointer must not outlive this call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);

    if (code != CURLE_OK) {
        const bool slow = transfer.idleExpired || transfer.totalExpired || transfer.stalled;
        result.status = transfer.aborted    ? ServiceResult::Status::Cancelled
                        : slow              ? ServiceResult::Status::TimedOut
                        : transfer.tooLarge ? ServiceResult::Status::Failed
                                            : StatusOf(code);
        result.error =
            transfer.aborted        ? QStringLiteral("abandoned")
            : transfer.idleExpired  ? QStringLiteral("no data within the read time-out")
            : transfer.totalExpired ? QStringLiteral("no whole reply within %1 s").arg(m_totalMs / 1000.0)
            : transfer.stalled      ? QStringLiteral("the transfer crawled: fewer than %1 bytes within %2 s")
                                     .arg(m_stallBytes)
                                     .arg(m_stallMs / 1000.0)
            : transfer.tooLarge ? QStringLiteral("the reply is larger than %1 bytes, more than any answer "
                                                 "of the service")
                                      .arg(m_replyLimit)
            : transfer.sinkRefused ? QStringLiteral("the reply could not be stored")
            : !transfer.refusedRedirect.isEmpty()
                ? RefusedRedirectText(transfer.refusedRedirect, transfer.current)
            : m_handle->errorBuffer[0] ? QString::fromUtf8(m_handle->errorBuffer)
                                       : QString::fromUtf8(curl_easy_strerror(code));
        if (result.status == ServiceResult::Status::TlsFailed)
            std::fprintf(stderr, "tamvik: TLS failure with %s: %s\n", urlBytes.constData(),
                         result.error.toUtf8().constData());
        if (CertificateNotVerified(code))
            result.error += QStringLiteral(" (the service's certificate is not signed by an authority this "
                                           "computer trusts; when it is a lab's own, name that authority's "
                                           "certificate file in SSL_CERT_FILE)");
        return result;
    }
    if (result.httpStatus >= 400) {
        result.status = ServiceResult::Status::HttpError;
        result.error = QStringLiteral("HTTP status %1").arg(result.httpStatus);
        return result;
    }
    result.status = ServiceResult::Status::Ok;
    return result;
}

} // namespace tamvik
