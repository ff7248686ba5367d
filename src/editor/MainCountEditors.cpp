// The count editors of the left panels: an edit box and an up-down per count of the
// project. An arrow click or a typed count with Enter resizes the grid that shows the list
// (and, for stimuli and questionnaire items, the project) at once. The schedule's two are
// the schedule editor's.
#include "CountEditor.h"
#include "EditorShared.h"
#include "EditorWiring.h"
#include "MainUnit.h"
#include "StringGrid.h"

#include <QLocale>
#include <functional>

namespace {

struct CountMember {
    UpDown* upDown;
    CountEdit* edit;
    // A typed count within the range: (position before, value).
    std::function<void(int, int)> typed;
    // After an arrow click has moved the position (Tag holds the one before).
    std::function<void(bool up)> clicked;
    bool oddOnly = false; // SD scale steps
};

int CurrentStimulus(const TfrmMain& w) {
    return w.asgdStimulus->Row() - w.asgdStimulus->FixedRows() + 1;
}

// Before every change of the position; the stimulus count moves the card along.
void GuardCountEditor(TfrmMain& w, UpDown* upDown, CountEdit* edit) {
    if (upDown == w.updStmNumber)
        GuardCount(upDown, edit, [&w](int value) { w.ShowCard(CurrentStimulus(w), value); });
    else
        GuardCount(upDown, edit);
}

std::vector<CountMember> Members(TfrmMain& w) {
    TfrmMain* p = &w;
    const auto parameterGrid = [p](UpDown* upDown, StringGrid* grid) {
        return CountMember{
            upDown, nullptr,
            [p, upDown, grid](int position, int value) {
                p->ResizeParameterGrid(grid, position, value);
                upDown->SetPosition(value);
            },
            [p, upDown, grid](bool) { p->ResizeParameterGrid(grid, upDown->Tag, upDown->Position()); }};
    };
    std::vector<CountMember> members;
    members.push_back({w.updStmNumber, w.edtStmNumber,
                       [p](int position, int value) {
                           p->ResizeStimulusGrid(position, value);
                           p->updStmNumber->SetPosition(value);
                           p->project.SetStimulusCount(value);
                           p->ShowCard(CurrentStimulus(*p), value);
                       },
                       [p](bool) {
                           const int count = p->updStmNumber->Position();
                           p->project.SetStimulusCount(count);
                           p->ResizeStimulusGrid(p->updStmNumber->Tag, count);
                           p->ShowCard(CurrentStimulus(*p), count);
                       }});
    members.push_back(parameterGrid(w.updTrnBtnNum, w.asgdTrnBtn));
    members.back().edit = w.edtTrnBtnNum;
    members.push_back({w.updSdmScale, w.edtSdmScale,
                       [p](int, int value) { p->updSdmScale->SetPosition(value); },
                       [p](bool up) {
                           bool ok = false;
                           const int typed = p->edtSdmScale->text().toInt(&ok);
                           UpDown* u = p->updSdmScale;
                           u->SetPosition(ok ? typed : (up ? u->Max() : u->Min()));
                       },
                       true});
    members.push_back(parameterGrid(w.updSdmExpressNum, w.asgdSdmExpress));
    members.back().edit = w.edtSdmExpressNum;
    members.push_back(parameterGrid(w.updCatCategoryNum, w.asgdCatCategory));
    members.back().edit = w.edtCatCategoryNum;
    members.push_back({w.updQstNum, w.edtQstNum,
                       [p](int position, int value) {
                           p->SaveQuestionGrid(true);
                           p->SetQuestionRows(position, value);
                           p->updQstNum->SetPosition(value);
                           p->SetQuestionCount(value);
                           p->LoadQuestionGrid();
                       },
                       [](bool) {}});
    return members;
}

} // namespace

bool TfrmMain::IsNumeric(const QString& text) {
    return ::IsNumeric(text);
}

void ConnectCountEditors(TfrmMain& w) {
    for (const CountMember& m : Members(w)) {
        // The questionnaire count has no guard of its own: the project sizes it directly.
        if (m.upDown != w.updQstNum)
            GuardCountEditor(w, m.upDown, m.edit);
        QObject::connect(m.edit, &CountEdit::enterPressed, &w,
                         [&w, m] { CommitTypedCount(&w, m.upDown, m.edit, m.oddOnly, m.typed); });
        QObject::connect(m.upDown, &UpDown::clicked, &w, [m](bool up) { m.clicked(up); });
    }
}
