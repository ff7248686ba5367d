// The questionnaire page of the parameter panel: its grid shows the project's items, its
// popup inserts and deletes items, and the questionnaire run is offered while there are
// items. The project's questionnaire is the only copy: every command acts on it and then
// shows it again.
#include "Questionnaire.h"

#include "CountEditing.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "EditorControlParts.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "ParameterPanelParts.h"
#include "ParameterReport.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>

using MainWindowTexts::Ids;

namespace {

QString KindText(int kind) {
    switch (kind) {
    case QuestionnaireTermText:
        return Ids("IDS_31");
    case QuestionnaireTermNumber:
        return Ids("IDS_32");
    case QuestionnaireTermSelection:
        return Ids("IDS_33");
    default:
        return {};
    }
}

} // namespace

Questionnaire::Questionnaire(OwnerContext& context, Host& host, EditorAudition& audition, QWidget* page)
    : QObject(context.Window()), context(context), host(host), audition(audition) {
    QWidget* window = context.Window();
    actQstInsRow = Named(new QAction(window), "actQstInsRow");
    actQstDelRow = Named(new QAction(window), "actQstDelRow");
    page->layout()->addWidget(MakeCountRow(page, "edtQstNum", "updQstNum", edtQstNum, updQstNum));
    asgdQuestion = MakeEditorGrid(page, "asgdQuestion", 5, 2, 1);
    page->layout()->addWidget(asgdQuestion);
    popQstMenu = MakePopupMenu(window, "popQstMenu");
    MakePopupItem(popQstMenu, "popQstInsRow", actQstInsRow);
    MakePopupItem(popQstMenu, "popQstDelRow", actQstDelRow);

    connect(actQstInsRow, &QAction::triggered, this, [this] { actQstInsRowExecute(); });
    connect(actQstDelRow, &QAction::triggered, this, [this] { actQstDelRowExecute(); });
    asgdQuestion->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(asgdQuestion, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (this->context.EditorIdle())
            popQstMenu->popup(asgdQuestion->viewport()->mapToGlobal(at));
    });
    // The popup notes the sequencer's state as it opens; the commands follow it.
    connect(popQstMenu, &QMenu::aboutToShow, this, [this] {
        popupState = this->audition.SequencerState();
        UpdateCommands();
    });
    connect(asgdQuestion, &StringGrid::currentCellChanged, this, [this] { UpdateCommands(); });
    asgdQuestion->installEventFilter(this);
    // The type column speaks the language of the window.
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, [this] {
        LoadQuestionGrid();
        popQstMenu->setTitle(EditorCaption(popQstMenu->objectName()));
    });
    // The count editor sizes the project's questionnaire directly.
    ConnectCountMember(window, {updQstNum, edtQstNum,
                                [this](int position, int value) {
                                    SaveQuestionGrid(true);
                                    SetQuestionRows(position, value);
                                    updQstNum->SetPosition(value);
                                    SetQuestionCount(value);
                                    LoadQuestionGrid();
                                },
                                [](int, bool) {}});
}

QWidget* Questionnaire::CountBox() const {
    return edtQstNum;
}

void Questionnaire::SetCountEnabled(bool enabled) {
    countHeld = !enabled;
    UpdateCount();
}

void Questionnaire::SetCountArrowsEnabled(bool enabled) {
    arrowsHeld = !enabled;
    UpdateCount();
}

void Questionnaire::UpdateCount() {
    edtQstNum->setEnabled(!countHeld);
    updQstNum->setEnabled(!countHeld && !arrowsHeld);
}

void Questionnaire::SetUp(int maxQuestions) {
    updQstNum->SetRange(0, std::max(maxQuestions, 0));
    SetCountQuietly(updQstNum, edtQstNum, 0);
    SetQuestionRows(0, 0);
    SetQuestionCount(0);
    UpdateCommands();
}

void Questionnaire::Load() {
    const int count = context.Project().GetQuestionnaire()->GetTermCount();
    asgdQuestion->ClearNormalCells();
    SetQuestionRows(0, count);
    SetCountQuietly(updQstNum, edtQstNum, count);
    LoadQuestionGrid();
}

// The item of the grid's current row; -1 on no data row.
int Questionnaire::CurrentItem() const {
    const StringGrid* grid = asgdQuestion;
    const int item = grid->Row() - grid->FixedRows();
    return item >= 0 && item < context.Project().GetQuestionnaire()->GetTermCount() ? item : -1;
}

// The count editor shows the questionnaire's new size.
void Questionnaire::ShowQuestionCount(int count) {
    updQstNum->SetPosition(count);
    edtQstNum->setText(QString::number(updQstNum->Position()));
}

bool Questionnaire::SetQuestionCount(int count) {
    context.Project().GetQuestionnaire()->SetTermCount(count);
    return true;
}

void Questionnaire::SetQuestionRows(int, int count) {
    StringGrid* grid = asgdQuestion;
    const int fixedRows = grid->FixedRows();
    // No item keeps one data row of no height, as the parameter grids do.
    grid->SetRowCount(fixedRows + std::max(count, 1));
    grid->SetRowHeight(fixedRows, count > 0 ? grid->verticalHeader()->defaultSectionSize() : 0);
}

bool Questionnaire::LoadQuestionGrid() {
    StringGrid* grid = asgdQuestion;
    const CQuestionnaire* questionnaire = context.Project().GetQuestionnaire();
    const int count = questionnaire->GetTermCount();
    SetQuestionRows(0, count);
    grid->ClearNormalCells();
    const int first = grid->FixedCols();
    for (int i = 0; i < count; ++i) {
        const CQuestionnaireTerm* term = questionnaire->GetTerm(i);
        const int row = grid->FixedRows() + i;
        grid->SetCell(0, row, QString::number(i + 1));
        grid->SetCell(first, row, term->itemName);
        grid->SetCell(first + 1, row, term->question);
        grid->SetCell(first + 2, row, KindText(term->kind));
        if (term->kind == QuestionnaireTermSelection)
            grid->SetCell(first + 3, row, QString::number(term->choices.size()));
    }
    emit QuestionnaireChanged(count);
    UpdateCommands();
    return true;
}

// The grid is a view of the project's questionnaire; there is nothing of its own to store.
bool Questionnaire::SaveQuestionGrid(bool) {
    return true;
}

void Questionnaire::actQstInsRowExecute() {
    CQuestionnaire* questionnaire = context.Project().GetQuestionnaire();
    const int item = CurrentItem();
    const int count = questionnaire->GetTermCount();
    if (item < 0 || !questionnaire->InsertTerm(item, QuestionnaireTermText))
        return;
    SetQuestionRows(count, count + 1);
    ShowQuestionCount(count + 1);
    LoadQuestionGrid();
    asgdQuestion->SetCurrentCell(asgdQuestion->FixedCols(), asgdQuestion->FixedRows() + item);
    context.SetModified(true);
}

void Questionnaire::actQstDelRowExecute() {
    CQuestionnaire* questionnaire = context.Project().GetQuestionnaire();
    const int count = questionnaire->GetTermCount();
    const int item = CurrentItem();
    if (!questionnaire->DeleteTerm(item))
        return;
    SetQuestionRows(count, count - 1);
    ShowQuestionCount(count - 1);
    LoadQuestionGrid();
    // The item that took its place, or the new last one, is current.
    if (count > 1)
        asgdQuestion->SetCurrentCell(asgdQuestion->FixedCols(),
                                     asgdQuestion->FixedRows() + std::min(item, count - 2));
    context.SetModified(true);
}

bool Questionnaire::eventFilter(QObject* watched, QEvent* event) {
    // The list comes and goes with its page and panel; minimising changes nothing here.
    // Only noted: the window may be going, and the commands follow the focus that leaves.
    if (watched == asgdQuestion && (event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        !event->spontaneous())
        gridShown = event->type() == QEvent::Show;
    return QObject::eventFilter(watched, event);
}

void Questionnaire::UpdateCommands() {
    const int count = context.Project().GetQuestionnaire()->GetTermCount();
    const bool offered = popupState == 0 && context.ActiveControl() == asgdQuestion && gridShown && count > 0;
    // An item more than the count editor can show would be out of its reach.
    actQstInsRow->setEnabled(offered && CurrentItem() >= 0 && count < updQstNum->Max());
    actQstDelRow->setEnabled(offered && CurrentItem() >= 0);
}

QString Questionnaire::BuildQuestionnaireText() {
    CProject& project = context.Project();
    return BuildQuestionnaireReport(project.GetFileName(), *project.GetQuestionnaire(),
                                    MainWindowReportTexts());
}

void Questionnaire::actFileExportQstExecute() {
    const QString chosen =
        ExportReport(context.Window(), host.ExportDialogStart(), [this] { return BuildQuestionnaireText(); });
    if (!chosen.isEmpty())
        host.ExportFileChosen(chosen);
}
