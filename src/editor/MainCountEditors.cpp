// The schedule's count editors: trials and presentations resize the current schedule and
// its grid at once (the stimulus, parameter and questionnaire counts are their panels' own).
#include "CountEditing.h"
#include "CountEditor.h"
#include "EditorShared.h"
#include "EditorWiring.h"
#include "MainUnit.h"
#include "StringGrid.h"

#include <QTabBar>

namespace {

// Resizes the current schedule and its grid from (presentations, trials) to the new
// counts, the grid stored first so that typed cells survive. A grid that cannot be stored
// keeps its size and its text, and both count editors show the old counts again.
void ResizeCurrentSchedule(TfrmMain& w, int oldPresentations, int oldTrials, int presentations, int trials,
                           UpDown* moved, int value) {
    if (!w.StoreShownSchedule()) {
        SetCountQuietly(w.updPrsNumber, w.edtPrsNumber, oldPresentations);
        SetCountQuietly(w.updTrlNumber, w.edtTrlNumber, oldTrials);
        return;
    }
    const int tab = w.tabSchedule->currentIndex();
    w.ResizeScheduleGrid(oldPresentations, oldTrials, presentations, trials);
    if (moved)
        moved->SetPosition(value);
    w.SetScheduleSize(tab, trials, presentations);
    w.ShowSchedule(tab);
}

std::vector<CountMember> Members(TfrmMain& w) {
    TfrmMain* p = &w;
    std::vector<CountMember> members;
    members.push_back({w.updTrlNumber, w.edtTrlNumber,
                       [p](int position, int value) {
                           const int presentations = p->updPrsNumber->Position();
                           ResizeCurrentSchedule(*p, presentations, position, presentations, value,
                                                 p->updTrlNumber, value);
                       },
                       [p](bool) {
                           const int presentations = p->updPrsNumber->Position();
                           ResizeCurrentSchedule(*p, presentations, p->updTrlNumber->Tag, presentations,
                                                 p->updTrlNumber->Position(), nullptr, 0);
                       }});
    members.push_back({w.updPrsNumber, w.edtPrsNumber,
                       [p](int position, int value) {
                           const int trials = p->updTrlNumber->Position();
                           ResizeCurrentSchedule(*p, position, trials, value, trials, p->updPrsNumber, value);
                       },
                       [p](bool) {
                           p->asgdSchedule->UnHideColumnsAll();
                           const int trials = p->updTrlNumber->Position();
                           ResizeCurrentSchedule(*p, p->updPrsNumber->Tag, trials,
                                                 p->updPrsNumber->Position(), trials, nullptr, 0);
                           p->HideAnswerColumns();
                       }});
    return members;
}

} // namespace

bool TfrmMain::IsNumeric(const QString& text) {
    return IsNumericCount(text);
}

void ConnectCountEditors(TfrmMain& w) {
    for (const CountMember& m : Members(w)) {
        GuardCountEditor(m.upDown, m.edit);
        ConnectCountMember(&w, m);
    }
}
