#include "PathLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace {

// The widest a path asks for, in average characters: a usual path shows whole, a long one
// leaves its window the width of a usual dialog.
constexpr int kHintCharacters = 60;
// The narrowest it may be made: room for the start, the ellipsis and some of the name.
constexpr int kMinimumCharacters = 12;

} // namespace

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PathLabel::SetPath(const QString& value) {
    path = value;
    updateGeometry();
    ShowElided();
}

QSize PathLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int whole = metrics.horizontalAdvance(path) + 2 * margin() + 1;
    return {std::min(whole, metrics.averageCharWidth() * kHintCharacters), QLabel::sizeHint().height()};
}

QSize PathLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * kMinimumCharacters, QLabel::minimumSizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

void PathLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ShowElided();
}

void PathLabel::ShowElided() {
    const QString shown =
        fontMetrics().elidedText(path, Qt::ElideMiddle, contentsRect().width() - 2 * margin());
    setText(shown);
    setToolTip(shown == path ? QString() : path);
}
