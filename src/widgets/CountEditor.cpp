/*
 * Holds the count editor's two halves and the widget that sets them side by side. On the up-down,
 * an arrow click or ClickUp/ClickDown goes through Step, which checks the range, and then
 * ChangeTo, which lets onChangingEx veto the move before m_position is stored; clicked is emitted
 * only when both pass. The edit box takes the standard edit keys ahead of window shortcuts, lets
 * only digits and the moving keys in, and turns Enter into enterPressed for its owner to act on.
 */
#include "CountEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(false); });
}

void UpDown::SetRange(int min, int max) {
    m_min = min;
    // A max below min shrinks the range to min alone; SetRange(10, 5) gives 10..10.
    m_max = max < min ? min : max;
}

bool UpDown::ChangeTo(int position, bool up) {
    // With no handler set, every change is accepted; a refusal leaves m_position untouched.
    if (onChangingEx && !onChangingEx(position, up))
        return false;
    m_position = position;
    return true;
}

bool UpDown::SetPosition(int position) {
    // An unchanged position counts as accepted without asking onChangingEx; otherwise the
    // direction is inferred, so moving from 3 to 7 asks with up true.
    if (position == m_position)
        return true;
    return ChangeTo(position, position > m_position);
}

void UpDown::Step(bool up) {
    const int next = up ? m_position + m_increment : m_position - m_increment;
    // A step past either end is dropped without a clicked signal; at 99 with increment 5 and max
    // 100, next is 104 and nothing happens.
    if (next < m_min || next > m_max)
        return;
    if (ChangeTo(next, up))
        emit clicked(up);
}

namespace {

// The edit keys a text box answers itself, before any window shortcut of the same keys.
bool IsEditKey(const QKeyEvent* event) {
    for (QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                          QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (event->matches(key))
            return true;
    return false;
}

} // namespace

CountEdit::CountEdit(QWidget* parent) : QLineEdit(parent) {
    // Pasted text is held to what typing lets in: digits only.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

bool CountEdit::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key to this box as a key press instead of firing
    // a window shortcut bound to it.
    if (event->type() == QEvent::ShortcutOverride && IsEditKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CountEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    if (IsEditKey(event) || key == Qt::Key_Backspace || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
        key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Accepting keeps the swallowed key from reaching the parent widget.
    event->accept(); // every other character is swallowed
}

CountEditor::CountEditor(const QString& editName, const QString& upDownName, QWidget* parent)
    : QWidget(parent), m_edit(new CountEdit(this)), m_upDown(new UpDown(this)) {
    m_edit->setObjectName(editName);
    m_upDown->setObjectName(upDownName);
    m_edit->setMaximumWidth(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit);
    layout->addWidget(m_upDown);
}
