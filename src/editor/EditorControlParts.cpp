// The pieces the editors' panels are built from.
#include "EditorControlParts.h"

#include "ActionLink.h"
#include "CountEditor.h"
#include "Named.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The text-table section every caption is looked up in when kOwnCaptions has no entry for its key.
const QString kWindow = QStringLiteral("TfrmMain");

// One caption in both languages, as UTF-8 literals that EditorCaption converts with fromUtf8.
struct OwnCaption {
    const char* key;
    const char* ja;
    const char* en;
};

// Captions the text tables do not give.
const OwnCaption kOwnCaptions[] = {
    {"rdbPlayON", "ON", "ON"},
    {"rdbPlayOFF", "OFF", "OFF"},
    {"rdbJudgeON", "ON", "ON"},
    {"rdbJudgeOFF", "OFF", "OFF"},
    {"rdbCorrectON", "ON", "ON"},
    {"rdbCorrectOFF", "OFF", "OFF"},
    {"rdbYellowON", "ON", "ON"},
    {"rdbYellowOFF", "OFF", "OFF"},
    {"rdbBtnHr", "横向き", "Horizontal"},
    {"rdbBtnVr", "縦向き", "Vertical"},
    {"grpBtnDirection", "ボタンの配置", "Layout of buttons"},
    {"shtPrmQuestion", "アンケート", "Questionnaire"},
    {"edtStmNumber.Label", "刺激数", "No. of\nStimuli"},
    {"edtTrlNumber.Label", "試行数", "No. of\nTrials"},
    {"edtPrsNumber.Label", "呈示数", "No. of\nPresentations"},
    {"edtTrnBtnNum.Label", "ボタン数", "No. of buttons"},
    {"edtSdmScale.Label", "段階数", "No. of steps"},
    {"edtSdmExpressNum.Label", "表現語対の数", "No. of word pairs"},
    {"edtCatCategoryNum.Label", "カテゴリ数", "No. of categories"},
    {"edtQstNum.Label", "項目数", "No. of items"},
    {"popSdlTab", "タブ(&T)", "&Tab"},
    {"popSdlList", "リスト(&L)", "&List"},
};

} // namespace

// The own list is searched first, so its entry wins over a table text with the same key. For
// example, "rdbBtnHr" gives "Horizontal" when the active language is not Japanese.
QString EditorCaption(const QString& key) {
    for (const OwnCaption& c : kOwnCaptions) {
        if (key == QLatin1String(c.key))
            return QString::fromUtf8(
                TextTable::Instance().language() == TextTable::Language::Japanese ? c.ja : c.en);
    }
    return TextTable::Instance().Text(kWindow, key);
}

// The grid has one fixed heading row and fixedCols fixed columns, and its cells start with editing
// off.
StringGrid* MakeEditorGrid(QWidget* parent, const char* name, int cols, int rows, int fixedCols) {
    auto* grid = Named(new StringGrid(parent), name);
    grid->SetFixedCols(fixedCols);
    grid->SetFixedRows(1);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->SetEditing(false);
    return grid;
}

// The caption is looked up under editName plus ".Label" (for example "edtStmNumber.Label" gives
// "No. of\nStimuli"). The label's object name is editName plus "Label", with no dot. edit and
// upDown are set to the editor's parts so the caller can wire them.
QWidget* MakeCountRow(QWidget* parent, const char* editName, const char* upDownName, CountEdit*& edit,
                      UpDown*& upDown) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(EditorCaption(QString::fromLatin1(editName) + QStringLiteral(".Label")), row);
    label->setObjectName(QString::fromLatin1(editName) + QStringLiteral("Label"));
    auto* editor = new CountEditor(QString::fromLatin1(editName), QString::fromLatin1(upDownName), row);
    edit = editor->Edit();
    upDown = editor->Updown();
    // A mnemonic in the label's caption moves the focus to the count's edit box.
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(editor);
    // The stretch keeps the label and the editor together at the left of the row.
    layout->addStretch();
    return row;
}

// The group's caption and both buttons' captions come from their names through EditorCaption.
// Neither button is checked here.
QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const char* first, QRadioButton*& one,
                          const char* second, QRadioButton*& two) {
    auto* group = Named(new QGroupBox(EditorCaption(QString::fromLatin1(name)), parent), name);
    auto* layout = new QHBoxLayout(group);
    one = Named(new QRadioButton(EditorCaption(QString::fromLatin1(first)), group), first);
    two = Named(new QRadioButton(EditorCaption(QString::fromLatin1(second)), group), second);
    layout->addWidget(one);
    layout->addWidget(two);
    layout->addStretch();
    return group;
}

// The caller fills the page through its vertical layout, which keeps a 2-pixel margin on every
// side.
QWidget* MakeEditorPage(QWidget* parent, const char* name) {
    auto* page = Named(new QWidget(parent), name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    return page;
}

// The item is a QAction of its own, owned by the menu, linked to action and appended at the menu's
// end.
QAction* MakePopupItem(QMenu* menu, const char* name, QAction* action) {
    auto* item = Named(new QAction(menu), name);
    LinkToAction(item, action);
    menu->addAction(item);
    return item;
}

// The menu's title comes from its name; for example, "popSdlList" gives "&List" in English.
QMenu* MakePopupMenu(QWidget* parent, const char* name) {
    return Named(new QMenu(EditorCaption(QString::fromLatin1(name)), parent), name);
}
