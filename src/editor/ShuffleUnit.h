#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QListWidget;
class QPushButton;

// The rearranging dialog of the schedule editor, made once by the main window: a list of
// trials or presentations that the operator puts into a new order by dragging items. An
// item dropped on another takes that item's place (the items between shift by one); dropped
// below the last item it goes to the end, above the list to the front.
class TfrmShuffle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShuffle(QWidget* owner);

    // Fills the list with items, in this order, and clears any earlier drag.
    void SetItems(const QStringList& items);
    // The items in the order the list shows now.
    QStringList Items() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The drop of the dragged item at a point of the list's viewport.
    void lstShuffleDragDrop(const QPoint& at);
    void Relabel();

    QListWidget* lstShuffle = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPoint m_pressedAt;
    bool m_pressed = false;
    int m_dragged = -1; // the row of the item being dragged; -1 before a drag
};

// Drags of list items inside TfrmShuffle carry this type; the data is the process id, ':'
// and the item's index, so a drag from another program's list is refused.
QByteArray ShuffleDragData(int index);
