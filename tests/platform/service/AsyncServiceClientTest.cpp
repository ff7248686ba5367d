#include "AsyncServiceClient.h"
#include "FakeService.h"

#include "PumpUntil.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using fake::FakeReply;
using fake::FakeService;
using tamvik::AsyncServiceClient;
using tamvik::ServiceResult;
using namespace std::chrono_literals;

namespace {

QString Url(const FakeService& s, const char* op) {
    return QString::fromStdString(s.OperationUrl(op));
}

using tamvik_test::PumpUntil;

class AsyncServiceClientTest : public testing::Test {
protected:
    int argc = 1;
    char name[8] = "async";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    FakeService service;
};

} // namespace

// Requests go out one at a time in the order sent, the replies come back in that order on
// the sender's thread, and the sender's thread is free while they are under way.
TEST_F(AsyncServiceClientTest, RunsInOrderOffTheSendersThreadAndRepliesOnIt) {
    std::atomic<bool> senderServed{false};
    // The first request is answered only once the sender's thread has run its event loop.
    service.SetHandler("first", [&](const fake::FakeRequest&) {
        const bool served = tamvik_test::WaitUntil([&] { return senderServed.load(); });
        return FakeReply::Text(served ? "served" : "frozen");
    });
    service.SetReply("second", "two");
    AsyncServiceClient client;
    std::vector<std::string> replies;
    std::vector<bool> onSender;
    for (const char* op : {"first", "second"})
        client.PostForm(Url(service, op), QByteArray("op=") + op, {}, [&](const ServiceResult& r) {
            replies.push_back(r.body.toStdString());
            onSender.push_back(QThread::currentThread() == app.thread());
        });
    EXPECT_EQ(client.Pending(), 2);
    QMetaObject::invokeMethod(
        &app, [&] { senderServed = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (std::vector<std::string>{"served", "two"}));
    EXPECT_EQ(onSender, (std::vector<bool>{true, true}));
    EXPECT_EQ(client.Pending(), 0);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].operation, "first");
    EXPECT_EQ(requests[1].operation, "second");
}

// Each request brings its own time-outs and proxy; none is left to the requests after it.
// A bound ends a reply that takes longer, with the status a blocking client gives; a proxy
// that refuses fails its request only.
TEST_F(AsyncServiceClientTest, EachRequestCarriesItsOwnOptions) {
    service.SetReply("slow", FakeReply::Delayed(5s, "late"));
    service.SetReply("fast", "fast");
    tamvik::ServiceRequestOptions bounded;
    bounded.totalMs = 300;
    tamvik::ServiceRequestOptions viaDeadProxy;
    viaDeadProxy.proxyHost = QStringLiteral("127.0.0.1");
    viaDeadProxy.proxyPort = FakeService::RefusingPort();
    AsyncServiceClient client;
    std::vector<std::pair<std::string, ServiceResult::Status>> replies;
    const auto record = [&](const char* what) {
        return [&replies, what](const ServiceResult& r) { replies.emplace_back(what, r.status); };
    };
    client.PostForm(Url(service, "slow"), {}, bounded, record("bounded"));
    client.PostForm(Url(service, "fast"), {}, viaDeadProxy, record("proxy"));
    client.PostForm(Url(service, "fast"), {}, {}, record("plain"));
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 3; }));
    using S = ServiceResult::Status;
    EXPECT_EQ(replies, (std::vector<std::pair<std::string, S>>{
                           {"bounded", S::TimedOut}, {"proxy", S::ConnectFailed}, {"plain", S::Ok}}));
    EXPECT_EQ(service.Count("fast"), 1u) << "the proxy's request never reached the service";
}

// A client that goes while its request waits for the service abandons it without waiting
// for the reply, and no reply reaches anyone afterwards.
TEST_F(AsyncServiceClientTest, GoingAwayAbandonsTheRunningRequestAndDropsItsReply) {
    constexpr auto replyDelay = std::chrono::minutes(2);
    service.SetReply("slow", FakeReply::Delayed(replyDelay, "late"));
    bool replied = false;
    auto client = std::make_unique<AsyncServiceClient>();
    client->PostForm(Url(service, "slow"), {}, {}, [&](const ServiceResult&) { replied = true; });
    client->PostForm(Url(service, "never"), {}, {}, [&](const ServiceResult&) { replied = true; });
    ASSERT_TRUE(service.WaitFor("slow", 1, tamvik_test::kHang));
    const auto before = std::chrono::steady_clock::now();
    client.reset();
    // A client that waited for the reply would take the whole of its delay.
    EXPECT_LT(std::chrono::steady_clock::now() - before, replyDelay) << "waited for the service";
    QCoreApplication::processEvents();
    EXPECT_FALSE(replied);
    EXPECT_EQ(service.Count("never"), 0u);
}

// Cancel ends the request under way and those queued behind it without sending them; each
// still gets its reply, Cancelled, in order. A request sent after the cancel runs.
TEST_F(AsyncServiceClientTest, CancelAbandonsWhatWasSentAndLetsLaterRequestsRun) {
    constexpr auto replyDelay = std::chrono::minutes(2);
    service.SetReply("slow", FakeReply::Delayed(replyDelay, "late"));
    service.SetReply("after", "after");
    AsyncServiceClient client;
    std::vector<std::pair<std::string, ServiceResult::Status>> replies;
    const auto record = [&](const char* op) {
        return [&replies, op](const ServiceResult& r) { replies.emplace_back(op, r.status); };
    };
    client.PostForm(Url(service, "slow"), {}, {}, record("slow"));
    client.PostForm(Url(service, "queued"), {}, {}, record("queued"));
    ASSERT_TRUE(service.WaitFor("slow", 1, tamvik_test::kHang));
    client.Cancel();
    client.PostForm(Url(service, "after"), {}, {}, record("after"));
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 3; }));
    using S = ServiceResult::Status;
    EXPECT_EQ(replies, (std::vector<std::pair<std::string, S>>{
                           {"slow", S::Cancelled}, {"queued", S::Cancelled}, {"after", S::Ok}}));
    EXPECT_EQ(service.Count("queued"), 0u);
}

// A request nobody waits for any more, cancelled by its ticket, gives up the worker at once
// (its reply comes, Cancelled) and the request behind it runs; one cancelled while it waits
// is never sent. The others run as they would.
TEST_F(AsyncServiceClientTest, CancellingOneRequestFreesTheWorkerForTheNext) {
    service.SetReply("held", FakeReply::Delayed(10min, "late"));
    service.SetReply("next", "next");
    AsyncServiceClient client;
    std::vector<std::pair<std::string, ServiceResult::Status>> replies;
    const auto record = [&](const char* op) {
        return [&replies, op](const ServiceResult& r) { replies.emplace_back(op, r.status); };
    };
    const AsyncServiceClient::Ticket held = client.PostForm(Url(service, "held"), {}, {}, record("held"));
    const AsyncServiceClient::Ticket dropped =
        client.PostForm(Url(service, "dropped"), {}, {}, record("dropped"));
    client.PostForm(Url(service, "next"), {}, {}, record("next"));
    ASSERT_TRUE(service.WaitFor("held", 1, 60s));
    client.Cancel(dropped);
    client.Cancel(held);
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 3; }));
    using S = ServiceResult::Status;
    EXPECT_EQ(replies, (std::vector<std::pair<std::string, S>>{
                           {"held", S::Cancelled}, {"dropped", S::Cancelled}, {"next", S::Ok}}));
    EXPECT_EQ(service.Count("dropped"), 0u);
    client.Cancel(held); // its reply is in: nothing more happens
    client.PostForm(Url(service, "next"), {}, {}, record("next"));
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 4; }));
    EXPECT_EQ(replies.back().second, S::Ok);
}
