/*
 * Measures the text each visible control shows against the width or height the control leaves for
 * it, after cutting off what its ancestors hide, and collects one line for each text that does not
 * fit. TextsThatDoNotFit checks the window's title first. It then passes each visible widget of
 * the same window to the checker for its kind. Each checker works out a need and a room and hands
 * them to Report, which writes a line only when the need is larger. ContrastRatio compares the
 * relative luminance of two colours.
 */
#include "TextFits.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// What a window manager's title bar keeps for its icon and its three buttons.
constexpr int kTitleBarButtons = 110;
// Pixels a line edit keeps on either side of its text (Qt's own, not a style metric).
constexpr int kLineEditTextMargin = 2;

// A text as shown with its mnemonic marks taken out.
QString WithoutMnemonics(const QString& text) {
    // "Save &As" becomes "Save As" and "&&" becomes one "&"; a trailing "&" has no letter after it
    // and is kept.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    // Removing "\r" makes "\r\n" line ends measure like "\n"; an empty text is one empty line of
    // width 0.
    for (const QString& line : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The area of the widget that its ancestors let show: a control laid partly outside its
// panel is cut there.
QSize ShownSize(const QWidget* widget) {
    // Each step moves the rectangle into the parent's coordinates and cuts it to the parent. A 100
    // px button at x=250 in a 300 px panel shows 50 px. The window itself is never cut, and an
    // empty result gives 0 by 0.
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        shown.translate(w->pos());
        shown &= w->parentWidget()->rect();
    }
    return shown.isValid() ? shown.size() : QSize(0, 0);
}

int ShownWidth(const QWidget* widget) {
    return ShownSize(widget).width();
}

QString Name(const QWidget* widget) {
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

void Report(QStringList& found, const QWidget* widget, const QString& text, int need, int room,
            const QString& where = QString()) {
    // A text exactly as wide as its room fits.
    if (need <= room)
        return;
    found << QStringLiteral("%1%2 \"%3\" needs %4 px, has %5")
                 .arg(Name(widget), where, text)
                 .arg(need)
                 .arg(room);
}

void CheckLabel(QStringList& found, QLabel* label) {
    QString text = label->text();
    if (text.isEmpty())
        return;
    // Rich text is measured by its plain text. Only a label with a buddy shows its marks as
    // underlines, so labels without one are measured with the "&" kept.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    } else if (label->buddy()) {
        text = WithoutMnemonics(text);
    }
    // The width hidden by ancestors, taken off the room below.
    const int cut = label->width() - ShownWidth(label);
    if (label->wordWrap()) {
        // The height the text needs when wrapped in the part of the label that shows.
        const int height = label->heightForWidth(label->width() - cut);
        if (height > label->height())
            found << QStringLiteral("%1 \"%2\" needs %3 px of height, has %4")
                         .arg(Name(label), text)
                         .arg(height)
                         .arg(label->height());
        return;
    }
    // Margin on both sides, and the indent only when it is positive.
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent()) - cut;
    Report(found, label, text, WidestLine(label->fontMetrics(), text), room);
}

void CheckButton(QStringList& found, QAbstractButton* button) {
    const QString text = button->text();
    if (text.isEmpty())
        return;
    // An icon-only tool button never shows its text.
    if (auto* tool = qobject_cast<QToolButton*>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    const QFontMetrics metrics = button->fontMetrics();
    // For buttons other than push buttons, the size hint is the need.
    int need = button->sizeHint().width();
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        // The style's frame and margins around the text, without the least width some
        // styles give every captioned button.
        QStyleOptionButton frame;
        frame.initFrom(push);
        if (push->isDefault())
            frame.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            frame.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->menu())
            frame.features |= QStyleOptionButton::HasMenu;
        // The contents given are zero wide, so the width returned is only the style's frame and
        // margins.
        const int margins =
            push->style()
                ->sizeFromContents(QStyle::CT_PushButton, &frame, QSize(0, metrics.height()), push)
                .width();
        // TextShowMnemonic measures "&" marks as the underlines they become, not as characters.
        need = margins + metrics.size(Qt::TextShowMnemonic, text).width();
        if (!push->icon().isNull())
            need += push->iconSize().width() + 4;
        if (push->menu())
            need += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &frame, push);
    }
    Report(found, button, WithoutMnemonics(text), need, ShownWidth(button));
    // A button on a line of its panel below the panel's edge.
    const int shownHeight = ShownSize(button).height();
    // A button is reported only when it shows less than both its height and one line of its font.
    // With height 30, a 16 px font and 10 px shown it is reported; with 20 px shown it is not.
    if (shownHeight < std::min(button->height(), metrics.height()))
        found << QStringLiteral("%1 \"%2\" needs %3 px of height, has %4")
                     .arg(Name(button), WithoutMnemonics(text))
                     .arg(button->height())
                     .arg(shownHeight);
}

void CheckLineEdit(QStringList& found, QLineEdit* edit) {
    // An edit box the user types in scrolls its text; one that only shows a value must
    // show all of it.
    if (!edit->isReadOnly() || edit->displayText().isEmpty())
        return;
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    // The whole edit, so that the contents rectangle matches what the style draws.
    frame.rect = edit->rect();
    frame.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
    frame.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &frame, edit)
                               .marginsRemoved(edit->textMargins());
    // Qt's margin on both sides and the width hidden by ancestors come off the contents width.
    const int room = contents.width() - 2 * kLineEditTextMargin - (edit->width() - ShownWidth(edit));
    Report(found, edit, edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()),
           room);
}

void CheckCells(QStringList& found, QTableView* view) {
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // Each side of a cell loses the focus frame margin plus 1, and a grid line takes 1 px. With a
    // margin of 2, a 100 px column with a grid leaves 100 - 1 - 6 = 93 px.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int line = view->showGrid() ? 1 : 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Hidden rows, and rows or columns of zero size, are not shown, so they are skipped.
        if (view->isRowHidden(row) || view->rowHeight(row) <= 0)
            continue;
        for (int col = 0; col < model->columnCount(); ++col) {
            if (view->isColumnHidden(col) || view->columnWidth(col) <= 0)
                continue;
            const QModelIndex index = model->index(row, col);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant font = index.data(Qt::FontRole);
            // The cell elides a text whose laid-out width, fractions included, passes its
            // room; a bold font without a bold face of its own is wider by a fraction.
            const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : view->font());
            int need = 0;
            for (const QString& part : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
                need = std::max(need, int(std::ceil(metrics.horizontalAdvance(part))));
            Report(found, view, text, need, view->columnWidth(col) - line - 2 * margin,
                   QStringLiteral("(%1,%2)").arg(col).arg(row));
        }
    }
}

void CheckToolBar(QStringList& found, QToolBar* bar) {
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // A visible action whose widget is hidden has been moved to the tool bar's overflow.
        QWidget* shown = bar->widgetForAction(action);
        if (!shown || shown->isVisible())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(shown);
        const QString text = WithoutMnemonics(button ? button->text() : action->text());
        found << QStringLiteral("%1 \"%2\" is behind the overflow button").arg(Name(bar), text);
    }
}

// Widgets placed inside an item view are skipped; the texts of a table are measured from its model
// by CheckCells.
bool InsideAnItemView(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    return false;
}

double Luminance(const QColor& colour) {
    // Each channel from 0 to 1 is made linear, then the channels are weighted with green counting
    // most: white gives 1 and black 0.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

QStringList TextsThatDoNotFit(QWidget* window) {
    QStringList found;
    if (window->isWindow()) {
        // The title is measured in the bold application font for this widget, with
        // kTitleBarButtons taken off the window's width.
        QFont titleFont = QApplication::font(window);
        titleFont.setBold(true);
        Report(found, window, window->windowTitle(),
               QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()),
               window->width() - kTitleBarButtons, QStringLiteral(" title"));
    }
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren searches at every depth but leaves out the widget itself; putting it first lets
    // a single control passed in be checked as well.
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        // Children that are windows of their own, such as open dialogs or menus, are skipped.
        if (!widget->isVisible() || widget->window() != window->window() || InsideAnItemView(widget))
            continue;
        // Each widget goes to at most one checker, and the order of the tests picks it. A tool
        // bar's own buttons are also checked separately as buttons.
        if (auto* label = qobject_cast<QLabel*>(widget))
            CheckLabel(found, label);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            CheckButton(found, button);
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            CheckLineEdit(found, edit);
        else if (auto* view = qobject_cast<QTableView*>(widget))
            CheckCells(found, view);
        else if (auto* bar = qobject_cast<QToolBar*>(widget))
            CheckToolBar(found, bar);
    }
    return found;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Either order of arguments gives the same ratio. Black and white give (1 + 0.05) / (0 + 0.05)
    // = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
