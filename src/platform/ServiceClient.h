#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tamvik {

// Outcome of one exchange with the service. Failure is a status, never an exception.
struct ServiceResult {
    enum class Status {
        Ok,
        ConnectFailed, // refused, unreachable, name not resolved
        TimedOut,      // connect time-out or no data for the read time-out
        HttpError,     // the server answered with a status of 400 or more
        TlsFailed,     // handshake or certificate verification failed
        Cancelled,     // the abort check abandoned the request
        Failed,        // anything else (bad address, transfer error)
    };
    Status status = Status::Failed;
    long httpStatus = 0;
    QByteArray body; // the reply body as received (also on HttpError)
    QString error;   // cause, for logs and message details (as ServiceClient::LastErrorText)

    bool ok() const { return status == Status::Ok; }
};

// One file of a multipart post, read from disk while it is sent.
struct ServiceFilePart {
    QString name;        // the form field
    QString path;        // the file sent
    QString fileName;    // the file name this body part announces
    QString contentType; // empty: libcurl's choice by the file name's extension
};

// Where a reply body goes instead of ServiceResult::body: called with each piece as it
// arrives; false abandons the request, which then fails.
using ServiceBodySink = std::function<bool(const char* data, std::size_t size)>;

// Progress of a running request: bytes announced and moved so far in each direction
// (a total of 0 is not known yet).
struct ServiceProgress {
    std::int64_t downloadTotal = 0;
    std::int64_t downloaded = 0;
    std::int64_t uploadTotal = 0;
    std::int64_t uploaded = 0;
};

// The longest a window waits for one of its short requests to the service (log-in,
// look-ups, lists, the test run's requests): a service that trickles its reply cannot hold
// the window longer. Transfers of whole projects have bounds of their own.
inline constexpr int kWindowRequestBoundMs = 30000;
// The connect time-out and the longest wait for data of a request, unless it says otherwise.
inline constexpr int kServiceTimeoutMs = 30000;
// The most a reply kept in memory may hold. The service's replies are records of numbers,
// names and titles: a list of ten thousand library projects fits; more is no answer, and
// would be carried into later requests or stall the window that reads it.
inline constexpr std::int64_t kServiceReplyLimit = 2 * 1024 * 1024;
// The most a project archive may be: its directory addresses data by 32-bit offsets and
// sizes. A download streamed to a file is bounded by this, not by memory.
inline constexpr std::int64_t kProjectArchiveLimit = 2 * std::int64_t(0xFFFFFFFF);
// A whole-project transfer may take long, but not crawl: one that moves fewer than this
// many bytes within its stall window (the window bound of short requests) has stalled.
inline constexpr std::int64_t kTransferStallBytes = 16 * 1024;

// What one request brings with it: its time-outs and its proxy, so that a request never runs
// with the settings another left on the client it shares.
struct ServiceRequestOptions {
    int connectMs = kServiceTimeoutMs;
    int readMs = kServiceTimeoutMs; // the longest time without any data moving
    int totalMs = 0;                // the longest one whole exchange may take; 0 sets no bound
    // The most bytes the reply may bring, kept or streamed; a larger reply is refused.
    std::int64_t replyLimit = kServiceReplyLimit;
    // Data that keeps moving but fewer than stallBytes (either way) within stallMs ends the
    // exchange, so a reply that trickles ends although no read time-out does; a quiet spell
    // is the read time-out's. stallMs 0 sets no such rule.
    std::int64_t stallBytes = 0;
    int stallMs = 0;
    QString proxyHost; // empty: no proxy, also not one from the environment
    int proxyPort = 0;

    bool operator==(const ServiceRequestOptions&) const = default;
};

// A blocking HTTP(S) client for the answer and library service. Each window or thread
// that talks to the service owns one; it is used by one thread at a time. Cookies are
// kept for the life of the client; every request opens a new connection. TLS 1.2 or
// later, with the server's certificate verified against the system store (or the file
// named by SSL_CERT_FILE). A redirect (301, 302, 307, 308) posts the same request again,
// body and all; a 303 fetches its answer by GET. Redirects are followed only within the
// address's scheme, host and port, or from http up to https on the same host name (every
// form carries the user's password); each hop is judged from the address that answered, so
// never from https back to http. One that points elsewhere fails the request, naming where
// it pointed.
class ServiceClient {
public:
    ServiceClient();
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Time-outs in milliseconds; the read time-out is the longest time without any data
    // moving. Values below 1 keep the previous setting (30000 ms each at construction).
    void SetConnectTimeout(int ms);
    void SetReadTimeout(int ms);
    int GetConnectTimeout() const { return m_connectMs; }
    int GetReadTimeout() const { return m_readMs; }
    // Longest time a whole exchange may take; values below 1 set no limit (the default).
    void SetTotalTimeout(int ms) { m_totalMs = ms > 0 ? ms : 0; }
    int GetTotalTimeout() const { return m_totalMs; }
    // The most bytes a reply may bring (kServiceReplyLimit at construction); values below 1
    // keep the previous setting.
    void SetReplyLimit(std::int64_t bytes) {
        if (bytes > 0)
            m_replyLimit = bytes;
    }
    std::int64_t GetReplyLimit() const { return m_replyLimit; }
    // Ends a request whose data crawls: fewer than bytes within ms while it moves (as
    // ServiceRequestOptions::stallBytes); ms below 1 sets no such rule (the default).
    void SetStallRule(std::int64_t bytes, int ms) {
        m_stallBytes = ms > 0 ? bytes : 0;
        m_stallMs = ms > 0 ? ms : 0;
    }
    // Asked while a request runs (several times a second while waiting); true abandons the
    // request, which then fails. An empty function abandons nothing.
    void SetAbortCheck(std::function<bool()> check) { m_abortCheck = std::move(check); }
    // Called on the requesting thread whenever bytes have moved; empty for none.
    void SetProgress(std::function<void(const ServiceProgress&)> progress) {
        m_progress = std::move(progress);
    }

    // Proxy host and port; an empty host means no proxy, also not one from the
    // environment.
    void SetProxy(const QString& host, int port);
    QString GetProxyHost() const { return m_proxyHost; }
    int GetProxyPort() const { return m_proxyPort; }
    // Every time-out and the proxy at once, for the requests that follow.
    void SetOptions(const ServiceRequestOptions& options);

    // Posts body as application/x-www-form-urlencoded and collects the whole reply.
    ServiceResult PostForm(const QString& url, const QByteArray& body);
    // The same with the reply handed piece by piece to sink (the result's body stays
    // empty), so a large reply never sits in memory.
    ServiceResult PostForm(const QString& url, const QByteArray& body, const ServiceBodySink& sink);
    // Posts files as multipart/form-data, each streamed from disk, without waiting for a
    // "100 Continue"; the reply is collected as by PostForm.
    ServiceResult PostMultipart(const QString& url, const std::vector<ServiceFilePart>& parts);

    // Why the last exchange failed, for the detail line of a message: libcurl's message
    // (refused, not resolved, timed out), the reply's HTTP status, or a certificate that
    // did not verify with the hint to name a lab's own authority in SSL_CERT_FILE. Empty
    // after an exchange that succeeded.
    QString LastErrorText() const { return m_lastError; }
    // The address of the last exchange.
    QString LastUrl() const { return m_lastUrl; }

private:
    struct Handle;
    bool EnsureHandle(QString& error);
    int Perform(void* transfer);
    // Records the address and the outcome for LastUrl and LastErrorText.
    ServiceResult Exchange(const QString& url, const std::function<bool(void* curl)>& prepare,
                           const ServiceBodySink* sink);
    ServiceResult ExchangeOnce(const QString& url, const std::function<bool(void* curl)>& prepare,
                               const ServiceBodySink* sink);
    std::unique_ptr<Handle> m_handle;
    QByteArray m_caFile; // SSL_CERT_FILE when the client was made
    int m_connectMs = 30000;
    int m_readMs = 30000;
    int m_totalMs = 0;
    std::int64_t m_replyLimit = kServiceReplyLimit;
    std::int64_t m_stallBytes = 0;
    int m_stallMs = 0;
    std::function<bool()> m_abortCheck;
    std::function<void(const ServiceProgress&)> m_progress;
    QString m_proxyHost;
    int m_proxyPort = 0;
    QString m_lastUrl;
    QString m_lastError;
};

} // namespace tamvik
