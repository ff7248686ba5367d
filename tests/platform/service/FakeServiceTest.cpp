/*
 * Tests the fake service itself, through a real blocking ServiceClient: its own form-body parser,
 * the order in which it picks an answer for an operation, its record of requests, and how Stop
 * ends running delays and refuses later connections.
 */
#include "FakeService.h"
#include "ServiceClient.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

using fake::FakeReply;
using fake::FakeRequest;
using fake::FakeService;
using tamvik::ServiceClient;
using namespace std::chrono_literals;

namespace {

// Posts to the operation's URL and keeps only the reply body, dropping the status.
QByteArray Post(ServiceClient& client, const FakeService& s, const char* op, const QByteArray& body = {}) {
    return client.PostForm(QString::fromStdString(s.OperationUrl(op)), body).body;
}

} // namespace

TEST(FakeService, ParsesBodiesItsOwnWay) {
    // "A=1+2" keeps its plus sign, "B=x=y" splits at the first '=' only, "C" with no '=' gets an
    // empty value, a valid escape is decoded while the broken "%2" stays as written, and "E="
    // gives an empty value.
    const auto fields = FakeService::ParseFormBody("A=1+2&B=x=y&C&D=%E3%81%82%2&E=");
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"A", "1+2"}));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"B", "x=y"}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"C", ""}));
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"D", "あ%2"}));
    EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"E", ""}));
    EXPECT_TRUE(FakeService::ParseFormBody("").empty());
}

TEST(FakeService, AnswersFromQueueThenHandlerThenReplyThenDefault) {
    FakeService service;
    ServiceClient client;
    // With nothing configured, an operation gets this default success reply.
    EXPECT_EQ(Post(client, service, "startTest"), QByteArray("API_RESULT=0,API_MESSAGE=,EXEC_SEQ=1"));

    service.SetReply("startTest", std::string("fixed"));
    service.SetHandler("startTest",
                       [](const FakeRequest& r) { return FakeReply::Text("seq " + r.Field("N")); });
    // All three are set at once: the queued reply answers once and is used up, then the handler
    // answers, and only after the handler is removed does the fixed reply answer.
    service.QueueReply("startTest", FakeReply::Text("first"));
    EXPECT_EQ(Post(client, service, "startTest", "N=7"), QByteArray("first"));
    EXPECT_EQ(Post(client, service, "startTest", "N=8"), QByteArray("seq 8"));
    service.SetHandler("startTest", nullptr);
    EXPECT_EQ(Post(client, service, "startTest"), QByteArray("fixed"));
    // ResetOperation drops the fixed reply as well, so the default answers again.
    service.ResetOperation("startTest");
    EXPECT_EQ(Post(client, service, "startTest"), QByteArray("API_RESULT=0,API_MESSAGE=,EXEC_SEQ=1"));

    const auto r = client.PostForm(QString::fromStdString(service.OperationUrl("noSuchOperation")), {});
    // An operation the service does not know gets 404 but is still recorded, as the count below
    // shows.
    EXPECT_EQ(r.httpStatus, 404);

    const auto requests = service.Requests("startTest");
    // Five startTest posts were made: the default, "first", "seq 8", "fixed" and the default
    // again.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_LE(requests[0].arrival, requests[1].arrival);
    EXPECT_EQ(service.Count("noSuchOperation"), 1u);
    service.ClearRequests();
    EXPECT_TRUE(service.Requests().empty());
}

TEST(FakeService, StopRefusesLaterConnectionsAndEndsDelays) {
    auto service = std::make_unique<FakeService>();
    // Far beyond the hang bound, so a delay that Stop did not end stands out.
    service->SetReply("endTest", FakeReply::Delayed(std::chrono::minutes(10), "late"));
    const QString url = QString::fromStdString(service->OperationUrl("endTest"));
    std::thread waiting([&] {
        ServiceClient client;
        client.PostForm(url, {});
    });
    // Waits until the request has reached the service, so Stop must end a delay already running
    // and not merely a connection still opening.
    ASSERT_TRUE(service->WaitFor("endTest", 1, tamvik_test::kHang));
    const auto t0 = std::chrono::steady_clock::now();
    service->Stop();
    waiting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, tamvik_test::kHang);

    ServiceClient client;
    // Once stopped, the service's port refuses a new connection.
    EXPECT_EQ(client.PostForm(url, {}).status, tamvik::ServiceResult::Status::ConnectFailed);
}
