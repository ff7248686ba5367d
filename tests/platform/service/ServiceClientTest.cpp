/*
 * Tests the blocking ServiceClient against local FakeService instances. It covers the headers and
 * body of a form post, cookies kept per client and a new connection per request, and which
 * redirects are followed and with what method and body. It also covers how an HTTP error status, a
 * refused connection, the read, total and stall time-outs, an abort check and the reply size limit
 * each end a request. Further tests check the choice of proxy, TLS certificate checks, multipart
 * uploads and replies streamed to a sink. TlsService makes an HTTPS fake with a certificate made
 * by the openssl command, and tests that need it skip when openssl fails. SSL_CERT_FILE is set
 * only around a client's construction and the proxy variables only around one post, then unset, so
 * no later test sees them.
 */
#include "ServiceClient.h"
#include "FakeService.h"

#include "TestDir.h"

#include <QFile>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using fake::FakeReply;
using fake::FakeService;
using tamvik::ServiceClient;
using tamvik::ServiceResult;
using Status = tamvik::ServiceResult::Status;
using namespace std::chrono_literals;

namespace {

// Full URL of an operation on the given fake service.
QString Url(const FakeService& s, const char* op) {
    return QString::fromStdString(s.OperationUrl(op));
}

// Replies that come later than any wait of a test may last: a request that ended before
// the hang bound ended at its own time-out or abort, however loaded the machine.
constexpr auto kLate = std::chrono::minutes(10);
// The same hang bound in seconds, for comparing with SecondsOf.
constexpr double kHangSeconds = 60.0;

// A fake service over TLS with a self-signed certificate for 127.0.0.1 (cert, the file a
// client names in SSL_CERT_FILE to trust it); service is null when openssl cannot make one.
struct TlsService {
    // Declared first because cert and key are initialised from dir.file(), and members are
    // initialised in declaration order.
    TestDir dir;
    QString cert = dir.file(QStringLiteral("cert.pem"));
    QString key = dir.file(QStringLiteral("key.pem"));
    std::unique_ptr<FakeService> service;

    TlsService() {
        if (QProcess::execute(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                               QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                               QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                               QStringLiteral("subjectAltName=IP:127.0.0.1")}) == 0)
            service = std::make_unique<FakeService>(cert.toStdString(), key.toStdString());
    }
};

// Runs f and returns its wall time in seconds on the steady clock, which does not jump when the
// system clock is set.
double SecondsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

TEST(ServiceClient, PostsTheBodyWithTheFormHeadersAndReturnsTheReplyBytes) {
    FakeService service;
    service.SetReply("userAuth", std::string("API_RESULT=0,USER_AUTH=0\r\n"));
    ServiceClient client;
    // The form body is passed as given; the client does no encoding of its own.
    const ServiceResult r = client.PostForm(Url(service, "userAuth"), "USER_ID=u&USER_PWD=p");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.httpStatus, 200);
    // The reply bytes come back unchanged, trailing CR LF included.
    EXPECT_EQ(r.body, QByteArray("API_RESULT=0,USER_AUTH=0\r\n"));

    // Last gives the most recent request the service recorded for that operation.
    const auto req = service.Last("userAuth");
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/W0001/userAuth");
    EXPECT_EQ(req.rawBody, "USER_ID=u&USER_PWD=p");
    EXPECT_EQ(req.Header("Accept"), "text/html, */*");
    EXPECT_EQ(req.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
    // An empty value here means the client asked for no 100-continue round trip before sending the
    // body.
    EXPECT_EQ(req.Header("Expect"), "");
}

TEST(ServiceClient, KeepsCookiesPerClientAndOpensANewConnectionForEveryRequest) {
    FakeService service;
    FakeReply login = FakeReply::Text("API_RESULT=0");
    login.setCookies = {"SESSION=abc; Path=/"};
    service.SetReply("userAuth", login);

    ServiceClient first;
    ServiceClient second;
    // The login reply sets SESSION in this client only.
    ASSERT_TRUE(first.PostForm(Url(service, "userAuth"), "").ok());
    ASSERT_TRUE(first.PostForm(Url(service, "startTest"), "").ok());
    ASSERT_TRUE(second.PostForm(Url(service, "startTest"), "").ok());

    const auto starts = service.Requests("startTest");
    ASSERT_EQ(starts.size(), 2u);
    // The first client's next request carries the cookie set by the login reply it received.
    EXPECT_EQ(starts[0].cookies.count("SESSION"), 1u);
    EXPECT_EQ(starts[0].cookies.at("SESSION"), "abc");
    // The second client has never received a Set-Cookie, so it sends none.
    EXPECT_TRUE(starts[1].cookies.empty()) << "cookies leaked to another client";

    const auto all = service.Requests();
    ASSERT_EQ(all.size(), 3u);
    // Different client ports for consecutive requests show each went over a new connection.
    EXPECT_NE(all[0].remotePort, all[1].remotePort) << "a connection was reused";
}

// A redirect is followed within the service's own scheme, host and port only: every form
// carries the user's password, so one that points anywhere else fails, naming where it
// pointed, and nothing is posted there.
TEST(ServiceClient, FollowsRedirectsOnlyWithinTheServicesOrigin) {
    FakeService service;
    FakeService elsewhere;
    elsewhere.SetReply("getTmvInfo", std::string("API_RESULT=1"));
    ServiceClient client;
    // A 307 to another operation of the same service is followed, and the form with its password
    // is posted there again, as the check on "moved" shows.
    service.SetReply("getTmvInfo", FakeReply::Redirect(service.OperationUrl("moved"), 307));
    service.SetReply("moved", std::string("API_RESULT=1"));
    ServiceResult r = client.PostForm(Url(service, "getTmvInfo"), "USER_PWD=secret");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.body, QByteArray("API_RESULT=1"));
    EXPECT_EQ(service.Last("moved").rawBody, "USER_PWD=secret");

    // Same host address, but elsewhere's port: each location below differs from the service's
    // origin in exactly one of port, host name or scheme.
    const std::string port = std::to_string(elsewhere.Port());
    const struct {
        std::string location;
        int status;
    } away[] = {
        {elsewhere.OperationUrl("getTmvInfo"), 307},             // another port
        {"http://localhost:" + port + "/W0001/getTmvInfo", 308}, // another host name
        {"//localhost:" + port + "/W0001/getTmvInfo", 302},      // the same, scheme-relative
        {"ftp://127.0.0.1:" + port + "/W0001/getTmvInfo", 301},  // another scheme
    };
    // Each redirect away must fail, and the client's last error must name the location, so the
    // user can see where it pointed.
    for (const auto& a : away) {
        service.SetReply("getTmvInfo", FakeReply::Redirect(a.location, a.status));
        r = client.PostForm(Url(service, "getTmvInfo"), "USER_PWD=secret");
        EXPECT_EQ(r.status, Status::Failed) << a.location;
        EXPECT_TRUE(client.LastErrorText().contains(QString::fromStdString(a.location)))
            << client.LastErrorText().toStdString();
    }
    // Checked after all four tries: not one of them reached the other service.
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the password went to another origin";
}

// From https never to http, not even to the same host.
TEST(ServiceClient, NeverFollowsARedirectFromHttpsToHttp) {
    // Skipped rather than failed when openssl cannot make a certificate, so a machine without it
    // still runs the rest.
    TlsService tls;
    if (!tls.service)
        GTEST_SKIP() << "openssl cannot make a test certificate here";
    FakeService& secure = *tls.service;
    const QString& cert = tls.cert;
    FakeService plain;
    ::setenv("SSL_CERT_FILE", cert.toUtf8().constData(), 1);
    // SSL_CERT_FILE is set just for this construction; the client is expected to trust the test
    // certificate from then on.
    ServiceClient client;
    ::unsetenv("SSL_CERT_FILE");
    secure.SetReply("userAuth", FakeReply::Redirect(plain.OperationUrl("userAuth"), 307));
    const ServiceResult r = client.PostForm(Url(secure, "userAuth"), "USER_ID=u&USER_PWD=secret");
    // The redirect to plain http fails even though host and path are the same.
    EXPECT_EQ(r.status, Status::Failed) << r.error.toStdString();
    // The https request itself was made once, so the failure came from the redirect, not from the
    // TLS connection.
    EXPECT_EQ(secure.Count("userAuth"), 1u);
    EXPECT_TRUE(plain.Requests().empty()) << "the password went out unencrypted";
    EXPECT_TRUE(client.LastErrorText().contains(QString::fromStdString(plain.OperationUrl("userAuth"))))
        << client.LastErrorText().toStdString();
}

// A redirect posts the same form again, method and body, where it leads: within the
// service's own scheme, host and port, or up from http to https on the same host. A 303 asks
// for the answer by GET, without the form. Anywhere else fails, naming where it pointed, and
// nothing is sent there. Each hop of a chain is judged from the address that answered it.
TEST(ServiceClient, ARedirectPostsTheFormAgainWhereItMayLead) {
    TlsService tls;
    if (!tls.service)
        GTEST_SKIP() << "openssl cannot make a test certificate here";
    FakeService& secure = *tls.service;
    FakeService plain;
    FakeService elsewhere;
    ::setenv("SSL_CERT_FILE", tls.cert.toUtf8().constData(), 1);
    ServiceClient client;
    ::unsetenv("SSL_CERT_FILE");
    const std::string form = "USER_ID=u&USER_PWD=s3cret";
    const std::string plainPort = std::to_string(plain.Port());
    const std::string securePort = std::to_string(secure.Port());
    // Each row names the service that answers userAuth with a redirect, the Location it sends, the
    // status, and the method expected at "moved". A relative location such as "/W0001/moved"
    // resolves against the answering service.
    const struct {
        FakeService* from;
        std::string location;
        int status;
        FakeService* lands; // where "moved" is asked for; null: refused
        std::string method;
    } rows[] = {
        {&plain, "/W0001/moved", 301, &plain, "POST"}, // another path of the same origin
        {&plain, plain.OperationUrl("moved"), 302, &plain, "POST"},
        {&plain, plain.OperationUrl("moved"), 307, &plain, "POST"},
        {&plain, "/W0001/moved", 308, &plain, "POST"},
        {&plain, "/W0001/moved", 303, &plain, "GET"},
        {&secure, "/W0001/moved", 302, &secure, "POST"},
        {&plain, secure.OperationUrl("moved"), 301, &secure, "POST"}, // up to https, same host
        {&plain, secure.OperationUrl("moved"), 302, &secure, "POST"},
        {&plain, secure.OperationUrl("moved"), 308, &secure, "POST"},
        {&plain, elsewhere.OperationUrl("moved"), 301, nullptr, ""},                    // another port
        {&plain, "http://localhost:" + plainPort + "/W0001/moved", 302, nullptr, ""},   // another host
        {&plain, "https://localhost:" + securePort + "/W0001/moved", 302, nullptr, ""}, // the same
        {&secure, plain.OperationUrl("moved"), 301, nullptr, ""},                       // down to http
        {&secure, "http://127.0.0.1:" + securePort + "/W0001/moved", 302, nullptr, ""},
    };
    for (const auto& row : rows) {
        const std::string what =
            std::to_string(row.status) + " from " + row.from->BaseUrl() + " to " + row.location;
        // Every service is cleared and re-armed before each row, so the counts checked below come
        // from this row alone.
        for (FakeService* s : {&plain, &secure, &elsewhere}) {
            s->ClearRequests();
            s->SetReply("moved", std::string("API_RESULT=0"));
        }
        row.from->SetReply("userAuth", FakeReply::Redirect(row.location, row.status));
        const ServiceResult r = client.PostForm(Url(*row.from, "userAuth"), QByteArray::fromStdString(form));
        // A refused row must fail, name the location in the result's own error, and leave "moved"
        // untouched on all three services.
        if (!row.lands) {
            EXPECT_EQ(r.status, Status::Failed) << what;
            EXPECT_TRUE(r.error.contains(QString::fromStdString(row.location))) << r.error.toStdString();
            for (FakeService* s : {&plain, &secure, &elsewhere})
                EXPECT_EQ(s->Count("moved"), 0u) << what << ": the form went where it may not";
            continue;
        }
        ASSERT_TRUE(r.ok()) << what << ": " << r.error.toStdString();
        EXPECT_EQ(r.body, QByteArray("API_RESULT=0")) << what;
        // Exactly one request reached "moved" on the expected service: the redirect was followed
        // once and not retried.
        ASSERT_EQ(row.lands->Count("moved"), 1u) << what;
        const auto moved = row.lands->Last("moved");
        EXPECT_EQ(moved.method, row.method) << what;
        // A 303 turns into a GET with no body; every other accepted status posts the same form
        // again.
        EXPECT_EQ(moved.rawBody, row.method == "POST" ? form : std::string()) << what;
    }

    // A chain: up to https and then back down to http on the service's own address.
    plain.ClearRequests();
    // Chain: plain sends the client up to https, which is allowed, and the https service then
    // sends it back down to plain http.
    plain.SetReply("userAuth", FakeReply::Redirect(secure.OperationUrl("hop"), 302));
    secure.SetReply("hop", FakeReply::Redirect(plain.OperationUrl("moved"), 301));
    const ServiceResult r = client.PostForm(Url(plain, "userAuth"), QByteArray::fromStdString(form));
    // The first hop was followed, since "hop" received the form, and the second is refused because
    // it is judged from the https address that answered it.
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(secure.Last("hop").rawBody, form);
    EXPECT_EQ(plain.Count("moved"), 0u) << "the password went down to http";
    EXPECT_TRUE(r.error.contains(QString::fromStdString(plain.OperationUrl("moved"))))
        << r.error.toStdString();
}

// A 500 reply is an HttpError, not a transport failure: the status and body are kept for the
// caller.
TEST(ServiceClient, AnHttpErrorStatusIsAFailureWithTheBodyKept) {
    FakeService service;
    service.SetReply("startTest", FakeReply::Status(500, "boom"));
    ServiceClient client;
    const ServiceResult r = client.PostForm(Url(service, "startTest"), "");
    EXPECT_EQ(r.status, Status::HttpError);
    EXPECT_EQ(r.httpStatus, 500);
    EXPECT_EQ(r.body, QByteArray("boom"));
    // The last error reads "HTTP status 500", and LastUrl holds the address that was posted to.
    EXPECT_EQ(client.LastErrorText(), QStringLiteral("HTTP status 500"));
    EXPECT_EQ(client.LastUrl(), Url(service, "startTest"));

    // A later exchange that succeeds leaves nothing to tell.
    service.SetReply("startTest", "API_RESULT=0");
    // A successful exchange afterwards clears the last error text.
    ASSERT_TRUE(client.PostForm(Url(service, "startTest"), "").ok());
    EXPECT_TRUE(client.LastErrorText().isEmpty());
}

// RefusingPort gives a local port where a connection is refused, so the client gets an answer at
// once instead of waiting.
TEST(ServiceClient, ARefusedConnectionFailsQuickly) {
    const int port = FakeService::RefusingPort();
    ASSERT_GT(port, 0);
    ServiceClient client;
    ServiceResult r;
    const double seconds = SecondsOf(
        [&] { r = client.PostForm(QStringLiteral("http://127.0.0.1:%1/W0001/userAuth").arg(port), "x=1"); });
    EXPECT_EQ(r.status, Status::ConnectFailed) << r.error.toStdString();
    // Under two seconds shows no time-out was waited out.
    EXPECT_LT(seconds, 2.0);
    // Matching "onnect" accepts both "connect" and "Connect" in the message.
    EXPECT_TRUE(client.LastErrorText().contains(QStringLiteral("onnect")))
        << client.LastErrorText().toStdString();
}

// The reply comes only after kLate, so only the 500 ms read time-out can end this call.
TEST(ServiceClient, AStalledReplyEndsAtTheReadTimeOut) {
    FakeService service;
    service.SetReply("returnTestResult", FakeReply::Delayed(kLate, "late"));
    ServiceClient client;
    client.SetReadTimeout(500);
    ServiceResult r;
    const double seconds = SecondsOf([&] { r = client.PostForm(Url(service, "returnTestResult"), ""); });
    EXPECT_EQ(r.status, Status::TimedOut) << r.error.toStdString();
    // The lower bound shows the client did wait for the read time-out rather than giving up at
    // once.
    EXPECT_GE(seconds, 0.45);
    EXPECT_LT(seconds, kHangSeconds) << "the reply itself comes after ten minutes";
}

// The read time-out of 20 s is longer than the total bound of 300 ms, so only the total bound can
// end the first call before the reply.
TEST(ServiceClient, ATotalTimeOutOrAnAbortEndsAWaitingRequest) {
    FakeService service;
    service.SetReply("enforcementTest", FakeReply::Delayed(kLate, "late"));
    ServiceClient client;
    client.SetReadTimeout(20000);
    client.SetTotalTimeout(300);
    ServiceResult r;
    double seconds = SecondsOf([&] { r = client.PostForm(Url(service, "enforcementTest"), ""); });
    EXPECT_EQ(r.status, Status::TimedOut) << r.error.toStdString();
    EXPECT_LT(seconds, kHangSeconds) << "the reply itself comes after ten minutes";

    // With the total bound set to 0, the abort check, which turns true 200 ms from now, is what
    // ends the second call, and the error reads "abandoned".
    client.SetTotalTimeout(0);
    const auto until = std::chrono::steady_clock::now() + 200ms;
    client.SetAbortCheck([&] { return std::chrono::steady_clock::now() > until; });
    seconds = SecondsOf([&] { r = client.PostForm(Url(service, "enforcementTest"), ""); });
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, QStringLiteral("abandoned"));
    EXPECT_LT(seconds, kHangSeconds) << "the reply itself comes after ten minutes";
}

// A reply that trickles in never stalls for the read time-out: only the bound on the whole
// exchange ends it.
TEST(ServiceClient, ATricklingReplyEndsOnlyAtTheTotalBound) {
    FakeService service;
    // Twelve bytes sent 50 ms apart: no gap reaches the 300 ms read time-out, but the whole reply
    // takes longer than it.
    service.SetReply("userAuth", FakeReply::Trickle("API_RESULT=0", 50ms));
    ServiceClient client;
    client.SetReadTimeout(300);
    ServiceResult r;
    double seconds = SecondsOf([&] { r = client.PostForm(Url(service, "userAuth"), ""); });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.body, QByteArray("API_RESULT=0"));
    EXPECT_GE(seconds, 0.5) << "eleven pauses of 50 ms: longer than the read time-out";

    // 2400 bytes at 50 ms each is 120 s, so only the 500 ms total bound can end this call.
    service.SetReply("userAuth", FakeReply::Trickle(std::string(2400, 'x'), 50ms)); // 2 minutes
    client.SetTotalTimeout(500);
    seconds = SecondsOf([&] { r = client.PostForm(Url(service, "userAuth"), ""); });
    EXPECT_EQ(r.status, Status::TimedOut) << r.error.toStdString();
    EXPECT_LT(seconds, kHangSeconds) << "the reply itself lasts two minutes";
    // The total bound set before the call is still in place after it.
    EXPECT_EQ(client.GetTotalTimeout(), 500);
}

// A whole-project transfer may take long but not crawl: data that keeps moving too slowly
// ends it with its cause, while a quiet spell (the service at work) is the read time-out's
// and a healthy reply comes whole.
TEST(ServiceClient, ACrawlingTransferEndsAtItsStallWindow) {
    FakeService service;
    ServiceClient client;
    // Fewer than 1000 bytes within any 500 ms window fails the transfer as a crawl.
    client.SetStallRule(1000, 500);
    // 1200 bytes at 20 ms each last 24 s, about 25 bytes per half second, far below 1000, so the
    // stall rule ends it long before.
    service.QueueReply("getProjectInfo", FakeReply::Trickle(std::string(1200, 'x'), 20ms)); // 24 s
    ServiceResult r;
    double seconds = SecondsOf([&] { r = client.PostForm(Url(service, "getProjectInfo"), ""); });
    EXPECT_EQ(r.status, Status::TimedOut);
    EXPECT_EQ(r.error, QStringLiteral("the transfer crawled: fewer than 1000 bytes within 0.5 s"));
    EXPECT_LT(seconds, kHangSeconds);

    // 1.2 s of silence, longer than the 500 ms window, followed by 300000 bytes at once: a quiet
    // spell does not count as crawling, and the reply arrives whole.
    service.QueueReply("getProjectInfo", FakeReply::Delayed(1200ms, std::string(300000, 'y')));
    r = client.PostForm(Url(service, "getProjectInfo"), "");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.body.size(), 300000);
}

// A reply larger than any answer of the service is refused, whether it comes at once or in
// pieces, before it is kept whole; a larger bound (a project archive's) takes it.
TEST(ServiceClient, AReplyBeyondItsLimitIsRefused) {
    FakeService service;
    ServiceClient client;
    // A new client starts with the general service reply limit.
    EXPECT_EQ(client.GetReplyLimit(), tamvik::kServiceReplyLimit);
    // One byte over the limit is enough to be refused.
    const std::string big(tamvik::kServiceReplyLimit + 1, 'z');
    FakeReply streamed = FakeReply::Text(big);
    // A delay between chunks makes the same bytes arrive in pieces, so the limit is checked while
    // the reply accumulates, not only on a single read.
    streamed.chunkDelay = 1ms; // written in pieces as they come
    for (const FakeReply& reply : {FakeReply::Text(big), streamed}) {
        service.QueueReply("userAuth", reply);
        const ServiceResult r = client.PostForm(Url(service, "userAuth"), "");
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_EQ(r.error,
                  QStringLiteral("the reply is larger than 2097152 bytes, more than any answer of the "
                                 "service"));
        // The kept body never exceeds the limit, whichever way the reply came.
        EXPECT_TRUE(r.body.size() <= tamvik::kServiceReplyLimit);
    }
    std::size_t streamedBytes = 0;
    // Raising the limit to the project archive's bound lets the same reply through, and the sink
    // counts every byte.
    client.SetReplyLimit(tamvik::kProjectArchiveLimit);
    service.QueueReply("getProjectInfo", FakeReply::Text(big));
    const ServiceResult r =
        client.PostForm(Url(service, "getProjectInfo"), "", [&](const char*, std::size_t n) {
            streamedBytes += n;
            return true;
        });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(streamedBytes, big.size());
}

// A 300 ms delay within a 3000 ms read time-out is not a stall.
TEST(ServiceClient, ASlowReplyWithinTheReadTimeOutArrives) {
    FakeService service;
    service.SetReply("endTest", FakeReply::Delayed(300ms, "API_RESULT=0"));
    ServiceClient client;
    client.SetReadTimeout(3000);
    const ServiceResult r = client.PostForm(Url(service, "endTest"), "");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.body, QByteArray("API_RESULT=0"));
}

// The target port refuses connections, so the post can only succeed by going through the proxy,
// which here is a fake service recording what it receives.
TEST(ServiceClient, UsesTheGivenProxyAndNeverTheEnvironments) {
    FakeService proxy;
    const QString target =
        QStringLiteral("http://127.0.0.1:%1/W0001/userAuth").arg(FakeService::RefusingPort());

    ServiceClient viaProxy;
    viaProxy.SetProxy(QStringLiteral("127.0.0.1"), proxy.Port());
    ASSERT_TRUE(viaProxy.PostForm(target, "USER_ID=u").ok());
    // The proxy recorded the request under the operation at the end of the target's path.
    EXPECT_EQ(proxy.Last("userAuth").rawBody, "USER_ID=u");

    // No proxy set: a proxy named by the environment must not be used.
    FakeService service;
    // Both spellings of the environment variable are set, to show neither is used.
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    ::setenv("http_proxy", proxyUrl.c_str(), 1);
    ::setenv("HTTP_PROXY", proxyUrl.c_str(), 1);
    ServiceClient direct;
    // An empty host means no proxy, and the port given alongside it is not kept, as the check on
    // GetProxyPort shows.
    direct.SetProxy(QString(), 8080);
    const ServiceResult r = direct.PostForm(Url(service, "startTest"), "");
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(service.Count("startTest"), 1u);
    // The request went straight to the service; the proxy named by the environment saw nothing.
    EXPECT_EQ(proxy.Count("startTest"), 0u);
    EXPECT_EQ(direct.GetProxyPort(), 0);
}

// An https URL aimed at a plain HTTP fake: the handshake fails and is reported as a TLS failure.
TEST(ServiceClient, ATlsHandshakeWithAPlainServerIsATlsFailure) {
    FakeService service;
    ServiceClient client;
    client.SetReadTimeout(2000);
    const ServiceResult r =
        client.PostForm(QStringLiteral("https://127.0.0.1:%1/W0001/userAuth").arg(service.Port()), "");
    EXPECT_EQ(r.status, Status::TlsFailed) << r.error.toStdString();
    // No certificate was presented, so the SSL_CERT_FILE hint, meant for certificates the client
    // does not trust, is not given.
    EXPECT_FALSE(client.LastErrorText().contains(QStringLiteral("SSL_CERT_FILE")))
        << "no certificate was there to verify";
}

TEST(ServiceClient, VerifiesTheServersCertificate) {
    TlsService tls;
    if (!tls.service)
        GTEST_SKIP() << "openssl cannot make a test certificate here";
    FakeService& service = *tls.service;
    const QString& cert = tls.cert;
    const QString url = Url(service, "userAuth");
    ASSERT_TRUE(url.startsWith(QStringLiteral("https://")));

    // A certificate that the system store does not vouch for is refused.
    ServiceClient strict;
    // Without SSL_CERT_FILE at construction, the test certificate is not trusted.
    ServiceResult r = strict.PostForm(url, "USER_ID=u");
    EXPECT_EQ(r.status, Status::TlsFailed) << r.error.toStdString();
    // The handshake failed before the request was sent, so the service recorded nothing.
    EXPECT_EQ(service.Count("userAuth"), 0u) << "the request went out over an unverified connection";
    // The user learns how a lab's own authority is named.
    EXPECT_TRUE(strict.LastErrorText().contains(QStringLiteral("SSL_CERT_FILE")))
        << strict.LastErrorText().toStdString();

    // A lab's own authority named by SSL_CERT_FILE is trusted.
    ::setenv("SSL_CERT_FILE", cert.toUtf8().constData(), 1);
    // Constructed while SSL_CERT_FILE names the test certificate, so this client trusts it after
    // the variable is unset.
    ServiceClient trusting;
    ::unsetenv("SSL_CERT_FILE");
    r = trusting.PostForm(url, "USER_ID=u");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(service.Last("userAuth").rawBody, "USER_ID=u");
}

// A file: URL fails and returns no body, so nothing of the local file comes back.
TEST(ServiceClient, RefusesSchemesOtherThanHttp) {
    ServiceClient client;
    const ServiceResult r = client.PostForm(QStringLiteral("file:///etc/passwd"), "");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(ServiceClient, MultipartPostsStreamFilesAndTheNextFormPostIsAFormAgain) {
    FakeService service;
    TestDir dir;
    const QString file = dir.file(QStringLiteral("a b.bin"));
    // Each byte is i * 7 truncated to char, so the content varies and a lost or reordered chunk
    // would change it.
    QByteArray bytes(300000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    ServiceClient client;
    std::int64_t announced = 0, sent = 0;
    // Progress may be reported many times; keeping the maximum of each value records the totals
    // reached.
    client.SetProgress([&](const tamvik::ServiceProgress& p) {
        announced = std::max(announced, p.uploadTotal);
        sent = std::max(sent, p.uploaded);
    });
    const ServiceResult r = client.PostMultipart(
        Url(service, "setProjectInfo"),
        {{QStringLiteral("PROJECT_FILE"), file, file, QStringLiteral("application/octet-stream")}});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto post = service.Last("setProjectInfo");
    ASSERT_EQ(post.parts.size(), 1u);
    EXPECT_EQ(QByteArray::fromStdString(post.parts[0].content), bytes);
    EXPECT_EQ(QString::fromStdString(post.parts[0].fileName), file);
    EXPECT_TRUE(post.Header("Expect").empty()) << "no 100-continue round trip";
    // The announced size exceeds the file's size because the multipart boundaries and part headers
    // are counted too.
    EXPECT_GT(announced, bytes.size());
    // Every announced byte was sent.
    EXPECT_EQ(sent, announced);

    // A missing file fails before anything is sent; the client stays usable for forms.
    EXPECT_FALSE(client
                     .PostMultipart(Url(service, "setProjectInfo"),
                                    {{QStringLiteral("F"), dir.file("none"), QString(), QString()}})
                     .ok());
    // After a multipart post, a form post again carries the form content type and a raw body.
    ASSERT_TRUE(client.PostForm(Url(service, "userAuth"), "USER_ID=u").ok());
    const auto form = service.Last("userAuth");
    EXPECT_EQ(form.rawBody, "USER_ID=u");
    EXPECT_EQ(form.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(ServiceClient, AStreamedReplyGoesToItsSinkWhichMayRefuseIt) {
    FakeService service;
    service.SetReply("getProjectInfo", std::string(200000, 'z'));
    ServiceClient client;
    QByteArray received;
    ServiceResult r =
        client.PostForm(Url(service, "getProjectInfo"), "OP_KBN=2", [&](const char* data, size_t n) {
            received.append(data, static_cast<qsizetype>(n));
            return true;
        });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(received, QByteArray(200000, 'z'));

    // A sink that refuses the first chunk ends the request as a failure.
    r = client.PostForm(Url(service, "getProjectInfo"), "OP_KBN=2",
                        [](const char*, size_t) { return false; });
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.status, Status::Cancelled) << "a refusing sink is a failure, not a cancel";

    // An abort check that is true from the start turns the request into Cancelled, unlike a
    // refusing sink.
    client.SetAbortCheck([] { return true; });
    r = client.PostForm(Url(service, "getProjectInfo"), "OP_KBN=2");
    EXPECT_EQ(r.status, Status::Cancelled);
}
