// The run's reports against a failing or hung answer service: bounded in time, abandoned
// on Stop and termination, and never holding up the run for good.

#include "ExecObserver.h"
#include "FakeService.h"
#include "ServiceClient.h"
#include "WaitUntil.h"

#include <algorithm>

namespace {

// A hung reply outlasts every wait of the tests many times over, so that a run which waited
// for it stands out however loaded the machine: what "did not wait on the hung service"
// allows is the hang bound of the waits (abandoning takes up to about a second).
constexpr auto Hang = std::chrono::minutes(10);
constexpr double Prompt = std::chrono::duration<double>(tamvik_test::kHang).count();

class HungService : public ::testing::Test {
protected:
    void SetUp() override {
        exec = std::make_unique<CExecTable>();
        exec->setNotifyWindow(observer.Handle());
        SetTrials(schedule, 1, {MakeTrial(1, 0, {1}, {}, 0)});
        reports.testRunSeq = QStringLiteral("3");
        reports.serviceUrl = QString::fromStdString(service.BaseUrl()) + QStringLiteral("W0001/");
        reports.connectTimeoutMs = 1000;
        reports.totalTimeoutMs = 1000;
    }

    double SecondsSince(SteadyClock::time_point t) const {
        return std::chrono::duration<double>(SteadyClock::now() - t).count();
    }

    fake::FakeService service;
    ExecObserver observer;
    CSchedule schedule;
    ExecReportSettings reports;
    std::unique_ptr<CExecTable> exec;
};

TEST_F(HungService, StopAbandonsTheReportAndStillSendsTheBoundedEndTest) {
    service.SetReply("enforcementTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    service.SetReply("endTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), reports));
    ASSERT_TRUE(service.WaitFor("enforcementTest", 1, tamvik_test::kHang));
    const auto stopped = SteadyClock::now();
    EXPECT_TRUE(exec->Stop());
    ASSERT_TRUE(observer.SkipTo(ExecScheduleEnded, tamvik_test::kHang));
    const double took = SecondsSince(stopped);
    // Abandoning the report takes about a second at most; the endTest at most its total
    // time-out.
    EXPECT_LT(took, Prompt) << "Stop waited on the hung service";
    EXPECT_EQ(service.Count("enforcementTest"), 1u) << "no further report after Stop";
    EXPECT_EQ(service.Count("endTest"), 1u) << "the run's end is still reported";
    EXPECT_EQ(StatesOfRun(observer), (std::vector<int>{8, 18, 20}));
}

TEST_F(HungService, PauseAndStopDoNotWaitForAHungService) {
    // The trial's start is answered; the stimulus report and the pause report hang.
    service.SetReply("enforcementTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    service.QueueReply("enforcementTest", fake::FakeReply::Text("API_RESULT=0"));
    reports.totalTimeoutMs = 300000; // longer than the test would wait
    ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), reports));
    ASSERT_TRUE(service.WaitFor("enforcementTest", 2, tamvik_test::kHang));
    auto asked = SteadyClock::now();
    EXPECT_TRUE(exec->Pause());
    ASSERT_TRUE(observer.SkipTo(ExecTrialPaused, tamvik_test::kHang));
    EXPECT_LT(SecondsSince(asked), Prompt) << "the pause waited on the hung stimulus report";

    ASSERT_TRUE(service.WaitFor("enforcementTest", 3, tamvik_test::kHang)) << "the pause itself is reported";
    asked = SteadyClock::now();
    EXPECT_TRUE(exec->Stop());
    ASSERT_TRUE(observer.SkipTo(ExecScheduleEnded, tamvik_test::kHang));
    EXPECT_LT(SecondsSince(asked), Prompt) << "Stop waited on the hung pause report";
    ASSERT_TRUE(service.WaitFor("endTest", 1, tamvik_test::kHang));
    EXPECT_EQ(service.Count("endTest"), 1u);
}

TEST_F(HungService, TerminationAbandonsReportsAndBoundsTheEndTest) {
    // The trial's report hangs and is abandoned; the endTest is still sent, and when it
    // hangs too, exit waits only its short bound.
    service.SetReply("enforcementTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    service.SetReply("endTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    reports.totalTimeoutMs = 300000; // longer than the test would wait
    ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), reports));
    ASSERT_TRUE(service.WaitFor("enforcementTest", 1, tamvik_test::kHang));
    const auto destroyed = SteadyClock::now();
    exec.reset();
    EXPECT_LT(SecondsSince(destroyed), Prompt) << "program exit waited on the hung service";
    EXPECT_EQ(service.Count("endTest"), 1u);
}

TEST_F(HungService, AReportEndsAtItsTotalTimeOutAndTheRunGoesOn) {
    service.QueueReply("enforcementTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    ExecDriver driver(observer, ExecScheduleEnded, ProceedOnEveryWait(*exec));
    const auto started = SteadyClock::now();
    ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), reports));
    ASSERT_TRUE(driver.Join(tamvik_test::kHang));
    const double took = SecondsSince(started);
    const double total = reports.totalTimeoutMs / 1000.0;
    // One hung report, the answer time over pause of 1 s, and little else: not the hung
    // reply's ten minutes.
    EXPECT_GE(took, total);
    EXPECT_LT(took, Prompt);
    // After a report ran over, the later ones go out without waiting for their answers:
    // they may reach the service just after the run has ended.
    ASSERT_TRUE(service.WaitFor("enforcementTest", 3, tamvik_test::kHang));
    ASSERT_TRUE(service.WaitFor("endTest", 1, tamvik_test::kHang));
    EXPECT_EQ(service.Count("enforcementTest"), 3u);
    EXPECT_EQ(service.Count("endTest"), 1u);
}

// A service that holds every answer to the reports holds the presentation once, for the
// short wait of the first report: the later reports still reach it, in order, without being
// waited for, and the trouble is kept to be told once.
TEST_F(HungService, ASlowServiceHoldsThePresentationOnlyOnce) {
    service.SetReply("enforcementTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    service.SetReply("endTest", fake::FakeReply::Delayed(Hang, "API_RESULT=0"));
    reports.totalTimeoutMs = 300000; // longer than the test would wait
    SetTrials(
        schedule, 2,
        {MakeTrial(1, 0, {1, 2}, {0}, 0), MakeTrial(1, 0, {1, 2}, {0}, 0), MakeTrial(1, 0, {1, 2}, {0}, 0)});
    ExecDriver driver(observer, ExecScheduleEnded, ProceedOnEveryWait(*exec));
    ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), reports));
    ASSERT_TRUE(driver.Join(tamvik_test::kHang)) << "the run waited on the slow service";

    // Each trial: its start, two stimuli, the answer time over.
    service.ReleaseHeld();
    ASSERT_TRUE(service.WaitFor("enforcementTest", 12, tamvik_test::kHang));
    ASSERT_TRUE(service.WaitFor("endTest", 1, tamvik_test::kHang));
    // They leave in order, one connection each; a service that answers several at once may
    // take them in a slightly other order.
    std::vector<std::string> order;
    for (const fake::FakeRequest& r : service.Requests("enforcementTest"))
        order.push_back(r.Field("QUESTION_NUM") + "/" + r.Field("QUESTION_STATUS") + "/" +
                        r.Field("RUN_ROUND_NUM"));
    std::sort(order.begin(), order.end());
    std::vector<std::string> expected;
    for (const char* trial : {"1", "2", "3"})
        for (const char* report : {"/2/1", "/2/1", "/2/2", "/9/0"})
            expected.push_back(trial + std::string(report));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(order, expected);

    const QString trouble = exec->TakeReportTrouble();
    EXPECT_TRUE(trouble.startsWith(QString::fromStdString(service.OperationUrl("enforcementTest") + ": ")))
        << trouble.toStdString();
    EXPECT_EQ(exec->TakeReportTrouble(), QString()) << "told once";
}

TEST_F(HungService, AFailingServiceDoesNotStopTheRun) {
    struct Case {
        const char* name;
        bool refuse;
        int status;
    };
    for (const Case& c : {Case{"connection refused", true, 200}, Case{"server error", false, 500}}) {
        SCOPED_TRACE(c.name);
        ExecReportSettings r = reports;
        if (c.refuse)
            r.serviceUrl =
                QStringLiteral("http://127.0.0.1:%1/W0001/").arg(fake::FakeService::RefusingPort());
        service.SetReply("enforcementTest", fake::FakeReply::Status(c.status, "API_RESULT=1"));
        ExecObserver seen;
        exec->setNotifyWindow(seen.Handle());
        ExecDriver driver(seen, ExecScheduleEnded, ProceedOnEveryWait(*exec));
        ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), r));
        ASSERT_TRUE(driver.Join(tamvik_test::kHang));
        EXPECT_EQ(StatesOfRun(seen), (std::vector<int>{8, 18, 10, 9, 12, 10, 19, 20}));
        ASSERT_TRUE(seen.SkipTo(ExecIdle));
    }
}

// The reports go through the client the window hands over, its proxy included; the run
// keeps that client while the window lets go of it, and releases it when the run ends.
TEST_F(HungService, ReportsGoThroughTheHandedClient) {
    fake::FakeService proxy;
    auto client = std::make_shared<tamvik::ServiceClient>();
    client->SetProxy(QStringLiteral("127.0.0.1"), proxy.Port());
    const std::weak_ptr<tamvik::ServiceClient> held = client;
    ExecReportSettings r = reports;
    r.serviceUrl = QStringLiteral("http://127.0.0.1:%1/W0001/").arg(fake::FakeService::RefusingPort());
    r.webClient = std::move(client);
    ExecDriver driver(observer, ExecScheduleEnded, ProceedOnEveryWait(*exec));
    ASSERT_TRUE(exec->StartSchedule(&schedule, QString(), r));
    r.webClient.reset(); // the window is gone
    ASSERT_TRUE(driver.Join(tamvik_test::kHang));
    // A report that ran over its hold on a loaded machine sends the later ones without
    // waiting for their answers: the end may reach the proxy just after the run has ended.
    ASSERT_TRUE(proxy.WaitFor("endTest", 1, tamvik_test::kHang));
    EXPECT_GE(proxy.Count("enforcementTest"), 1u);
    EXPECT_EQ(proxy.Count("endTest"), 1u);
    EXPECT_EQ(service.Requests().size(), 0u);
    EXPECT_TRUE(tamvik_test::WaitUntil([&] { return held.expired(); })) << "the run let go of the client";
}

} // namespace
