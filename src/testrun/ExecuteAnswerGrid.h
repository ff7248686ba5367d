#pragma once

#include "AnswerGridMath.h"
#include "PassAnswers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

class CSchedule;
class QColor;
class QWidget;
class StringGrid;
struct TERMDATA;

// The answer grid of the test-run window and the question grid under it: a row per trial
// of the chosen schedule, a column per answerer, the training rows and columns, the trials
// of the pass with the current one marked, and the display order of terminal columns.
class ExecuteAnswerGrid : public QObject {
public:
    struct Host {
        // The project is trained (correct answers and percentages are shown).
        virtual bool Training() const = 0;
        // The sequencer runs a pass: its current trial is marked.
        virtual bool RunGoing() const = 0;

    protected:
        ~Host() = default;
    };

    // Builds the grids as pages of `pages`, the answers in front; the window lays out
    // `pages` and owns the controls.
    ExecuteAnswerGrid(Host& host, QWidget* pages);

    QWidget* Pages() const { return pages; }
    StringGrid* Grid() const { return asgdResponse; }
    // The answers are shown (not the questionnaire's page).
    bool ShowsAnswers() const { return answersShown; }
    void ShowAnswers(bool answers) { answersShown = answers; }
    AnswerGridShape GridShape() const;

    // The grid of a schedule at the start: its trial rows and headings, the label column and,
    // for training, the correct answers' columns as wide as their texts; the placeholder
    // column hidden.
    void BuildForSchedule(const CSchedule& schedule, bool training, bool hideLastColumn);
    // Rows of the schedule's trials (answers cleared), with the training rows and columns.
    void RebuildTrialRows(const CSchedule& schedule);
    // The headings in the active language.
    void RelabelAnswerGrid();
    // Writes the trials' correct buttons into the last column (after a shuffle).
    void WriteCorrectAnswers(const CSchedule& schedule);
    void SetHideLastColumn(bool hide);

    // The answerer's column, or -1 before the answerer joined.
    int AnswererColumn(const QString& answererId) const;
    // A column for a joining answerer in front of the others, numbered `number`.
    void InsertAnswererColumn(const QString& answererId, int number);
    void SetCellIfChanged(int col, int row, const QString& text);
    bool IsTrialComplete(int trial) const;

    // --- the pass --------------------------------------------------------------------------
    bool IsTrialRowSelected(int trial) const;
    void SelectTrialRow(int trial, bool select = true);
    void ClearRowSelection();
    // The trials offered to the operator: the rows selected.
    QStringList SelectedRows() const;
    const QStringList& PassTrials() const { return selectedTrials; }
    // The pass's trials, their rows selected.
    void SetPassTrials(const QStringList& trials);
    // Clears the answers of the pass's trials and, for training, the percentages.
    void ClearPassAnswers();
    // Drops the complete trials from the pass; the others, those whose stimulus did not play
    // and those whose answers are not confirmed stay selected. True when a trial stays that
    // lacks answers, or whose stimulus did not play.
    bool KeepIncompleteTrials();
    // A stopped pass: of the trials it reached, the complete ones are no longer selected; the
    // others stay selected with those it never reached, those whose stimulus did not play and
    // those whose answers are not confirmed, and the pass keeps its trials. True when a trial
    // it reached, and played, lacks answers.
    bool SelectIncompleteTrialsSoFar();
    // The sequencer ended the pass: the answer time of every trial it reached is over.
    void PassEnded();
    // The trials the pass played whose answers no list of it confirmed: they are not complete
    // for this pass, their shares are not shown, and the answerers' shares leave them out (the
    // last pass's shares stand when none of this pass's trials is left). True when there is one.
    bool SettleUnconfirmedTrials();
    // The pass's trial was not presented: a stimulus of it did not play. It is offered again,
    // and its answers, given to nothing heard, count in no share.
    void TrialNotPresented(int trial);
    bool HasTrialsNotPresented() const { return !notPresented.empty(); }
    // The selection follows the operator's choice (true) or shows the pass (false).
    void SetShowSelection(bool show);
    int CurrentTrial() const { return currentTrial; }
    void SetCurrentTrial(int trial);
    // Training: the current trial's share of correct answers and each answerer's so far.
    void TrainingPercentages();
    // Training: the mean of the answerers' shares at the end of a run.
    void WriteMeanPercent();
    // Training: answers reached the grid, so every share shown (the trials' rows, the
    // answerers' values over the pass played so far, the pass's mean) follows its cells.
    void RecountPercentages();
    // Every answerer has answered, in this pass, each trial of the pass that was presented
    // (`soFar`: up to the current one, those a stopped pass reached), as far as the service's
    // lists show it. A service need not show it: then only a bounded wait ends.
    bool PassAnswersIn(bool soFar) const;

    // --- the answers of a pass ---------------------------------------------------------------
    // A pass begins: the grid keeps every answer the service holds, and the answerers' shares
    // are the pass's own, written as its trials end.
    void BeginPassAnswers();
    // The pass's trial has begun: answers to it may come from now on.
    void TrialBegun(int trial) { passAnswers.TrialBegun(trial); }
    // The time the trial gives for answers is over: a list asked for from now on confirms them.
    void AnswerTimeOver(int trial) { passAnswers.AnswerTimeOver(trial); }
    // The reply to request `request` was written into the cells.
    void AnswersWritten(uint64_t request) { passAnswers.ListWritten(request); }
    // A request for the answers goes out: the number its reply is known by.
    uint64_t AnswersRequested() { return passAnswers.ListRequested(); }
    // The reply to request `request` listed these answers, whether or not they were written
    // into their cells: they tell which were given in the pass. No cell is emptied: a reply
    // that lacks an answer (a service that lost the run, or one that takes it anew) leaves
    // the answer shown.
    void AnswersListed(uint64_t request, const PassAnswers::Listing& listing) {
        passAnswers.ListArrived(request, listing);
    }
    void RepaintAll();

    // --- the display order of terminal columns ---------------------------------------------
    bool HasDisplayOrder() const { return !displayOrder.empty(); }
    bool RebuildDisplayOrder(int mode, const std::vector<TERMDATA>& terminals);
    int DisplayColumnToTerminal(int col) const;
    int TerminalToDisplayColumn(int terminal) const;

protected:
    // Esc clears the row selection and goes no further.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void GridCellColor(int col, int row, QColor& background, QColor& text) const;
    // The pass's trials up to and with the current one; none before its first has begun.
    std::vector<int> TrialsSoFar() const;
    // The playing trial's row, marked in bold on the tooltip colours while a run goes on.
    bool IsCurrentTrialRow(int row) const;
    bool IsNotPresented(int trial) const;
    bool IsUnconfirmed(int trial) const;

    Host& host;
    QWidget* pages = nullptr;
    QWidget* pnlQuestion = nullptr;
    StringGrid* asgdQuestion = nullptr;
    QWidget* pnlResponse = nullptr;
    StringGrid* asgdResponse = nullptr;
    bool answersShown = true;
    bool showSelection = true;
    int32_t currentTrial = 0;
    QStringList selectedTrials;
    std::vector<int> playedTrials; // the trials the answerers' shares count (training)
    // Those of the last pass: they stand until this pass ends a trial it confirms.
    std::vector<int> earlierPlayed;
    bool meanShown = false; // the pass's mean is shown
    // Which answers were given in the pass: by answerer ID, as columns move when answerers
    // join.
    PassAnswers passAnswers;
    std::vector<int> notPresented; // the pass's trials whose stimulus did not play
    std::vector<int> unconfirmed;  // the pass's trials whose answers no list of it confirmed
    std::vector<int32_t> displayOrder;
};
