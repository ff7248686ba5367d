// Helpers that the editors of the stimulus list and the schedule share.
#include "EditorShared.h"

#include "Cexectable.h"
#include "CountEditor.h"
#include "MainWindowTexts.h"
#include "StringGrid.h"

#include <QFontMetrics>
#include <QLocale>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

QString FileNamePart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

void SetCountQuietly(UpDown* upDown, CountEdit* edit, int value) {
    const auto veto = std::exchange(upDown->onChangingEx, nullptr);
    upDown->SetPosition(value);
    upDown->onChangingEx = veto;
    edit->setText(QString::number(value));
}

bool IsNumeric(const QString& text) {
    // Qt's number parsing stops at a NUL and reports success for what stood before it, so
    // pasted text with a NUL would pass as its first digits.
    if (text.contains(QChar(0)))
        return false;
    const QLocale locale;
    bool ok = false;
    if (text.contains(locale.decimalPoint()))
        locale.toDouble(text, &ok);
    else
        text.trimmed().toInt(&ok);
    return ok;
}

QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

void FitRowHeadings(StringGrid* grid) {
    grid->resizeColumnToContents(0);
    QFont bold = grid->font();
    bold.setBold(true);
    // Fractions included: a face without a bold of its own is drawn wider by a fraction,
    // and the cell elides a text that passes its room by any part of a pixel.
    const QFontMetricsF metrics(bold);
    int widest = 0;
    for (int row = 0; row < grid->RowCount(); ++row)
        widest = std::max(widest, int(std::ceil(metrics.horizontalAdvance(grid->Cell(0, row)))));
    // The margins a cell keeps on either side of its text, and the grid line.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
    grid->SetColWidth(0, std::max(grid->ColWidth(0), widest + margins));
}
