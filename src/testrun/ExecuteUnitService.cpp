// The test-run window's exchange with the answer service: registration, the answerer
// poll and answer fetch, the end of a run, the keeping of results, and the schedule change.
#include "ExecuteUnit.h"

#include "AnswerGridMath.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "Csch.h"
#include "Messages.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "TestRunLists.h"
#include "TextTable.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>
#include <vector>

void TfrmExecute::StartTest(Outcome done) {
    QStringList lines;
    lines << QStringLiteral("OP_KBN=1") << FormLine(QStringLiteral("PROJECT_SEQ"), projectSeq)
          << QStringLiteral("TEST_RUN_STATUS=0") << FormLine(QStringLiteral("SHOW_LAMP"), int(rdbPlay))
          << FormLine(QStringLiteral("JUDGMENT_LAMP"), int(rdbJudge))
          << FormLine(QStringLiteral("CORRECT_LAMP"), int(rdbCorrect))
          << FormLine(QStringLiteral("NEAR_MISS_LAMP"), int(rdbYellow))
          << FormLine(QStringLiteral("AUTOMATIC_REPEAT"), int(chkCheck)) << testRunList << testRunStimList;
    exchange.StartTest(lines, std::move(done));
}

void TfrmExecute::FetchAnswers(FetchKind kind, std::function<void(FetchOutcome)> done) {
    using Waits = ExecuteServiceExchange::Waits;
    const uint64_t request = answers.AnswersRequested();
    // Only the fetch before a save holds the window: the pass's own fetches never hold the
    // sequencer's messages, so that nothing of the pass, its end included, waits on them.
    const bool sent =
        exchange.FetchAnswers(kind == FetchKind::BeforeSave ? Waits::Operator : Waits::Background,
                              [this, kind, done, request](const ExecuteServiceExchange::AnswersEnd& end) {
                                  // A poll switched off while it was under way (Execute, a refusal) has
                                  // nothing to add.
                                  if (kind == FetchKind::Poll && !userSearchTimer->isActive())
                                      return;
                                  const FetchOutcome outcome = TakeAnswers(kind, request, end);
                                  if (done)
                                      done(outcome);
                              });
    if (!sent && done)
        done(FetchOutcome::Failed);
}

TfrmExecute::FetchOutcome TfrmExecute::TakeAnswers(FetchKind kind, uint64_t request,
                                                   const ExecuteServiceExchange::AnswersEnd& end) {
    // Given up at the end of the wait it belonged to: it has nothing to say.
    if (end.givenUp)
        return FetchOutcome::Failed;
    // Only the fetches that write answers tell whether the pass's answers could be
    // fetched: the poll and the fetches behind the pass only look.
    const bool fetch = kind == FetchKind::Fetch || kind == FetchKind::BeforeSave;
    const QString& reply = end.reply;
    if (!end.sent) {
        // No answerer can connect and no answer comes in while the service is away: the
        // poll keeps asking, the run goes on, and the operator sees why nothing arrives.
        // The answers shown stay: the service still holds them.
        ShowServiceOutage(end.error);
        if (kind == FetchKind::Fetch)
            passOutage = {ExecuteServiceExchange::AnswersAddress() + QStringLiteral(": ") + end.error,
                          end.unreachable};
        return FetchOutcome::Failed;
    }
    EndServiceOutage();
    // The service hands out every answer given so far: none is missing for want of it.
    if (kind == FetchKind::Fetch)
        passOutage = {};
    ReplyRecordList records;
    ParseRecordListText(reply, records);
    if (ExecAnswererCount == 0)
        ExecAnswererCount = 1;
    const int trials = answers.GridShape().TrialCount();
    PassAnswers::Listing listed; // what the reply holds for each answerer and trial
    for (const auto& [index, record] : records) {
        const QString answerer = ReplyValue(record, QStringLiteral("ANSWERER_ID"));
        if (answerer == QStringLiteral("0"))
            continue;
        if (ReplyTestA(record)) {
            const StepEnd refused{"IDS_55", ExecuteServiceExchange::AnswersRefusedDetail(reply)};
            if (kind == FetchKind::Poll) {
                userSearchTimer->stop();
                ShowFailure(refused);
            } else if (kind == FetchKind::Fetch) {
                // Shown once the handler at hand has returned, so later states keep their order.
                ShowMessageLater(refused.failure, refused.detail);
            }
            // A fetch in the background says nothing: the pass's own fetches tell the refusal.
            return FetchOutcome::Refused;
        }
        int column = answers.AnswererColumn(answerer);
        if (column < 0) {
            InsertAnswererColumn(answerer);
            column = 1;
        }
        // Only a trial of this schedule: never the "Correct %" row below the trials.
        bool isNumber = false;
        const QString questionText = ReplyValue(record, QStringLiteral("QUESTION_NUM"));
        const int n = questionText.toInt(&isNumber);
        if (!isNumber || n < 1 || n > trials || questionText != QString::number(n))
            continue;
        const QString answer = ReplyValue(record, QStringLiteral("ANSWER"));
        PassAnswers::Listed& cell = listed[{answerer, n}];
        ++cell.records;
        cell.last = answer;
        if (fetch)
            answers.SetCellIfChanged(column, AnswerGridShape::TrialRow(n), answer);
    }
    answers.AnswersListed(request, listed);
    if (fetch) {
        answers.AnswersWritten(request);
        answers.RecountPercentages();
    }
    return FetchOutcome::Done;
}

void TfrmExecute::ShowServiceOutage(const QString& error) {
    ChangeFacts([&error](RunWindowFacts& f) {
        f.serviceOutage = true;
        f.outageCause = error;
    });
}

void TfrmExecute::EndServiceOutage() {
    if (!facts.serviceOutage)
        return;
    ChangeFacts([](RunWindowFacts& f) {
        f.serviceOutage = false;
        f.outageCause.clear();
    });
}

void TfrmExecute::TellPassOutage(bool answersMissing, bool unconfirmed) {
    QStringList failures;
    const PassOutage fetchFailure = std::exchange(passOutage, PassOutage{});
    // Said as it is: "unable to connect" only of a service that was never reached, not of
    // one that answered with an error.
    bool unreachable = true;
    if ((answersMissing || unconfirmed) && !fetchFailure.detail.isEmpty()) {
        failures << fetchFailure.detail;
        unreachable = fetchFailure.unreachable;
    }
    if (execTable) {
        bool reportUnreachable = false;
        const QString reportTrouble = execTable->TakeReportTrouble(&reportUnreachable);
        if (!reportTrouble.isEmpty()) {
            failures << reportTrouble;
            unreachable = unreachable && reportUnreachable;
        }
    }
    if (failures.isEmpty())
        return;
    // The cause's message with what failed, below the missing answers when the answers
    // could not be fetched; after the sequencer's end of the pass has been handled.
    const QString window = unreachable ? QStringLiteral("TfrmMain") : QStringLiteral("TfrmExecute");
    const QString key = unreachable ? QStringLiteral("IDS_546") : QStringLiteral("IDS_17");
    const QString cause = TextTable::Instance().Text(window, key);
    const QString detail = failures.join(QLatin1Char('\n'));
    const bool answersLost = answersMissing && !fetchFailure.detail.isEmpty();
    QTimer::singleShot(0, this, [this, answersLost, cause, window, key, detail] {
        if (answersLost)
            UiServices::Get().Message(this, QStringLiteral("TfrmExecute"), QStringLiteral("IDS_25"),
                                      cause + QLatin1Char('\n') + detail, UiServices::Kind::Warning);
        else
            UiServices::Get().Message(this, window, key, detail, UiServices::Kind::Warning);
    });
}

void TfrmExecute::userSearchTimerTimer() {
    // One request at a time: a tick while another is under way asks nothing. While the
    // answers of a stopped pass are awaited their fetches add the joining answerers too: a
    // poll would only take their turns.
    if (exchange.Pending() > 0 || facts.phase == PassPhase::AwaitingAnswers)
        return;
    FetchAnswers(FetchKind::Poll);
}

void TfrmExecute::answerRequest() {
    FetchAnswers(FetchKind::Fetch);
}

void TfrmExecute::SaveTestResult(Outcome done) {
    // The service keeps what it holds when it saves: the grid shows the same, the answers
    // given since the last fetch among it, before the save is asked for. The save follows
    // also when the fetch failed: the operator asked to keep the results, and the save's own
    // reply says whether the service could.
    FetchAnswers(FetchKind::BeforeSave, [this, done](FetchOutcome) {
        exchange.SaveTestResult([this, done](const StepEnd& end) {
            // Results the service did not keep stay offered for a save: its refusal may pass.
            if (end.failure) {
                ShowFailure(end);
            } else {
                resultsSaved = 1;
                ChangeFacts([](RunWindowFacts& f) { f.resultsUnsaved = false; });
            }
            if (done)
                done(end);
        });
    });
}

void TfrmExecute::cboScheduleChange() {
    if (scheduleChangeCancelled) {
        cboSchedule->setCurrentIndex(scheduleItemIndex);
        return;
    }
    CSchedule* schedule = ChosenSchedule();
    if (!schedule)
        return;
    if (mainWindow)
        PostMessage(mainWindow, WM_EXECUTE_EVENT, 1, cboSchedule->currentData().toInt());
    answers.RebuildTrialRows(*schedule);
    // The rows of the last pass are gone, and with them what its end said of them.
    ChangeFacts([](RunWindowFacts& f) { f.passEnd = PassEnd::None; });
    scheduleItemIndex = cboSchedule->currentIndex();
    // A new run: what is still under way for the old one has nothing to add.
    exchange.NewRun();
    BuildTestRunLists([this](const StepEnd& end) {
        if (!end.failure) {
            ChangeFacts([](RunWindowFacts& f) { f.unregistered = {}; });
            return;
        }
        ShowFailure(end);
        close();
    });
}

void TfrmExecute::BuildTestRunLists(Outcome done) {
    const StepEnd failed{"IDS_17", QString()};
    CSchedule* schedule = ChosenSchedule();
    if (!schedule)
        return done(failed);
    std::vector<TestRunTrial> trials;
    for (const CTrial& trial : schedule->trials)
        trials.push_back(TestRunTrialFromTrial(trial, schedule->GetStimulusCount()));
    const auto duration = [this](const QString& id) {
        bool ok = false;
        const int n = id.toInt(&ok);
        return ok && n >= 1 && size_t(n) <= stimulusDurations.size() ? stimulusDurations[size_t(n - 1)]
                                                                     : QString();
    };
    TestRunLists lists;
    if (!WriteTestRunLists(trials, duration, lists))
        return done(failed);
    testRunList = lists.testRunList;
    testRunStimList = lists.testRunStimList;
    LoadOptionSettings(ExecProjectFolder, ExecServiceUrl, ExecUserId, ExecUserPassword, false);
    if (ProjectTitle.trimmed().isEmpty())
        return done(failed);
    exchange.LookUpProject(ProjectFileName, [this, done](const StepEnd& end, const QString& seq) {
        if (end.failure)
            return done(end);
        projectSeq = seq;
        StartTest(done);
    });
}

void TfrmExecute::InsertAnswererColumn(const QString& answererId) {
    answers.InsertAnswererColumn(answererId, ExecAnswererCount);
    answererCountShown = true;
    stbStatus->SetPanelText(0, Ids("IDS_19") + QString::number(ExecAnswererCount));
    ++ExecAnswererCount;
    // The first answerer: the status no longer waits for one.
    ChangeFacts([](RunWindowFacts& f) { f.answerers = true; });
}
