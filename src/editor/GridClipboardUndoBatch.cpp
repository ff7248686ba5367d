// The one-level undo of both lists and the batch change that writes one value into every
// selected cell of one column.
#include "GridClipboard.h"
#include "StimulusList.h"

#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "ScheduleCellRules.h"
#include "ScheduleEditor.h"
#include "StringGrid.h"

#include <QLocale>

namespace {

int DataRows(const StringGrid* grid) {
    return grid->RowCount() - grid->FixedRows();
}

} // namespace

QString GridClipboard::AskValue(bool& given) {
    QString value;
    given = UiServices::Get().InputBox(context.Window(), MainWindowTexts::Ids("IDS_445"),
                                       MainWindowTexts::Ids("IDS_446"), value);
    return value;
}

void GridClipboard::UndoStimuli() {
    StringGrid* grid = stimuli.Grid();
    const std::vector<QString>& snapshot = stimuli.UndoComments();
    if (snapshot.size() != static_cast<size_t>(DataRows(grid))) {
        MainWindowTexts::ShowMessage(context.Window(), "IDS_455", UiServices::Kind::Warning);
        return;
    }
    for (int r = 0; r < DataRows(grid); ++r)
        grid->SetCell(grid->FixedCols() + 1, grid->FixedRows() + r, snapshot[static_cast<size_t>(r)]);
    stimuli.StoreStimulusComments();
    stimuli.SetUndoAvailable(false);
    // The grid no longer shows what was saved.
    context.SetModified(true);
    stimuli.ShowCard(grid->Row(), DataRows(grid));
    emit EditorStateChanged();
}

void GridClipboard::UndoSchedule() {
    if (!schedule.Undo())
        MainWindowTexts::ShowMessage(context.Window(), "IDS_455", UiServices::Kind::Warning);
}

void GridClipboard::BatchChangeStimuli() {
    bool given = false;
    const QString value = AskValue(given);
    if (!given || value.isEmpty())
        return;
    StringGrid* grid = stimuli.Grid();
    stimuli.SaveUndo();
    const QRect s = grid->Selection();
    for (int r = std::max(s.top(), grid->FixedRows()); r <= s.bottom(); ++r)
        grid->SetCell(s.left(), r, value);
    StimuliChanged();
}

void GridClipboard::BatchChangeSchedule() {
    bool given = false;
    QString value = AskValue(given);
    if (!given)
        return;
    StringGrid* grid = ScheduleGrid();
    const QRect s = grid->Selection();
    const QString header = grid->Cell(s.left(), 0);
    const bool time = header.contains(MainWindowTexts::Ids("IDS_254"));
    const bool repeat = header.contains(MainWindowTexts::Ids("IDS_258"));
    const bool pause = time && value.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0;
    const bool endless = repeat && value.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0;
    const QChar sep = DecimalSeparator();
    if (!pause && !endless) {
        if (!IsNumeric(value)) {
            UiServices::Get().MessageText(
                context.Window(), QLatin1Char('"') + value + MainWindowTexts::Ids("IDS_290"),
                QStringLiteral("Tamvik"), UiServices::Kind::Warning, UiServices::Buttons::Ok);
            return;
        }
        const double number = value.contains(sep) ? QLocale().toDouble(value) : value.trimmed().toDouble();
        if (number < 0) {
            MainWindowTexts::ShowMessage(context.Window(), "IDS_450", UiServices::Kind::Warning);
            return;
        }
        // What typing refuses in the column ("2.5" or 0 as a count, a stimulus or a button)
        // is refused here too, with its message: the schedule could not be stored with it.
        if (!schedulecell::AcceptsText(schedulecell::KindOf(header), value, sep) ||
            schedule.CellValue(s.left(), value).refused) {
            MainWindowTexts::ShowMessage(context.Window(), "IDS_259", UiServices::Kind::Warning);
            return;
        }
    }
    schedule.SaveUndo();
    // "p" and "i" become the words, a whole time its decimal; the value is kept otherwise.
    value = schedulecell::BatchValue(header, value, sep);
    for (int r = std::max(s.top(), grid->FixedRows()); r <= s.bottom(); ++r)
        grid->SetCell(s.left(), r, value);
    schedule.CellsChanged();
}
