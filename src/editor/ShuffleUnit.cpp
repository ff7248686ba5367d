/*
 * The rearranging dialog: a single-selection list whose viewport events the dialog filters. A left
 * press on an item followed by a move past the start-drag distance becomes a drag whose data is
 * the pressed row tagged with this process's id. Drag enter, move and drop accept only data
 * carrying this process's id, and the drop takes the item out and inserts it at the target row.
 * SetItems fills the list before exec, and Items reads the order back afterwards. Captions come
 * from the text table at construction and again at every showing.
 */
#include "ShuffleUnit.h"

#include "TextTable.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kItemMime = QStringLiteral("application/x-tamvik-shuffle-item");

QString Caption(const char* key) {
    return TextTable::Instance().Text(QStringLiteral("TfrmShuffle"), QString::fromLatin1(key));
}

// The index a drag of this process carries; -1 for any other drag.
int DraggedIndex(const QMimeData* data) {
    if (!data || !data->hasFormat(kItemMime))
        return -1;
    // Data must split into exactly two parts, the first equal to this process's id; in process
    // 1234, "1234:3" gives 3, while "99:3" or "1234:x" gives -1.
    const QList<QByteArray> parts = data->data(kItemMime).split(':');
    bool ok = false;
    const int index = parts.size() == 2 && parts[0] == QByteArray::number(QCoreApplication::applicationPid())
                          ? parts[1].toInt(&ok)
                          : -1;
    return ok ? index : -1;
}

} // namespace

// The counterpart of DraggedIndex: the same format, built from this process's id.
QByteArray ShuffleDragData(int index) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(index);
}

TfrmShuffle::TfrmShuffle(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmShuffle"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lstShuffle = new QListWidget(this);
    lstShuffle->setObjectName(QStringLiteral("lstShuffle"));
    // One selected item at a time, so a press names exactly one row to drag.
    lstShuffle->setSelectionMode(QAbstractItemView::SingleSelection);
    lstShuffle->viewport()->setAcceptDrops(true);
    // Mouse and drag events reach the viewport, not the list widget itself, so the filter watches
    // the viewport.
    lstShuffle->viewport()->installEventFilter(this);
    layout->addWidget(lstShuffle);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Relabel();
}

void TfrmShuffle::Relabel() {
    setWindowTitle(Caption("Caption"));
    btnOK->setText(Caption("btnOK"));
    btnCancel->setText(Caption("btnCancel"));
}

void TfrmShuffle::showEvent(QShowEvent* event) {
    // Made once: the language may have changed since the last showing.
    Relabel();
    QDialog::showEvent(event);
}

void TfrmShuffle::SetItems(const QStringList& items) {
    lstShuffle->clear();
    lstShuffle->addItems(items);
    m_dragged = -1;
    m_pressed = false;
}

QStringList TfrmShuffle::Items() const {
    QStringList items;
    for (int i = 0; i < lstShuffle->count(); ++i)
        items << lstShuffle->item(i)->text();
    return items;
}

// A drop with no recorded row, or one past the list's end, does nothing.
void TfrmShuffle::lstShuffleDragDrop(const QPoint& at) {
    const int from = m_dragged;
    if (from < 0 || from >= lstShuffle->count())
        return;
    QListWidgetItem* target = lstShuffle->itemAt(at);
    // The target row is read before takeItem. With four items, dragging row 0 onto row 2 leaves
    // [1,2,3] and inserts at 2, giving [1,2,0,3]. Dragging row 3 onto row 1 gives [0,3,1,2].
    int to = 0;
    if (target)
        to = lstShuffle->row(target);
    else
        to = at.y() >= 0 ? lstShuffle->count() - 1 : 0;
    QListWidgetItem* item = lstShuffle->takeItem(from);
    lstShuffle->insertItem(to, item);
    lstShuffle->setCurrentItem(item);
}

bool TfrmShuffle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lstShuffle->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // lstShuffleMouseDown: a left press on an item may start a drag of it.
        auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidgetItem* item = lstShuffle->itemAt(mouse->position().toPoint());
        // Only a left press on an item arms a drag; any other press disarms it, and m_dragged
        // keeps its last value.
        m_pressed = mouse->button() == Qt::LeftButton && item;
        if (m_pressed) {
            m_dragged = lstShuffle->row(item);
            m_pressedAt = mouse->position().toPoint();
        }
        // Returning false lets the list still handle the press, for example to select the item.
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The drag starts only while armed, with the left button held, and after moving at least
        // the start-drag distance (Manhattan length) from the press.
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Disarmed before the drag starts, so the moves that follow a finished drag do not start
        // another one.
        m_pressed = false;
        auto* data = new QMimeData;
        data->setData(kItemMime, ShuffleDragData(m_dragged));
        auto* drag = new QDrag(lstShuffle);
        drag->setMimeData(data);
        // exec runs its own event loop until the drop or a cancel, and this list's Drop case
        // handles the move in the meantime.
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // lstShuffleDragOver: only this list's own items; the item under the pointer is
        // selected.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag from elsewhere is refused and the event consumed, so the list's built-in drop
        // handling never sees it.
        const int index = DraggedIndex(drag->mimeData());
        if (index < 0) {
            drag->ignore();
            return true;
        }
        // The row is taken from the drag data rather than from the earlier press.
        m_dragged = index;
        if (QListWidgetItem* over = lstShuffle->itemAt(drag->position().toPoint()))
            lstShuffle->setCurrentItem(over);
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const int index = DraggedIndex(drop->mimeData());
        if (index < 0) {
            drop->ignore();
            return true;
        }
        // The drop is accepted as a move before the item is moved, so the drag reports a move.
        m_dragged = index;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        lstShuffleDragDrop(drop->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}
