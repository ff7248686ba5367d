/*
 * Measures and places the items through one routine, Arrange, so heightForWidth (measuring against
 * a zero-height rect) and setGeometry (placing) break lines alike. minimumSize and sizeHint bound
 * it: the widest item alone, or every shown item on one line.
 */
#include "FlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace {

// A hidden widget takes no room; a spacer (a gap between groups) does.
bool Shown(const QLayoutItem* item) {
    return item->widget() ? !item->isEmpty() : true;
}

} // namespace

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // The widest item alone on a line.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (Shown(item))
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Every item on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (!Shown(item))
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    // Spacing counts only between shown items: widths 40, 50 and 60 with spacing 6 give 162 plus
    // margins.
    return {width + std::max(0, shown - 1) * spacing() + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A negative spacing counts as no gap.
    const int gap = std::max(0, spacing());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (!Shown(item))
            continue;
        const QSize hint = item->sizeHint();
        // A gap that would open a line is left out.
        if (!item->widget() && x == area.x())
            continue;
        // A line wraps only when it already holds an item, so an item wider than the area still
        // gets a line of its own. With an area 100 wide, x at 70 and a 40-wide item, 110 > 100
        // wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    // The height runs from rect's top, so the top margin is already in y.
    return y + lineHeight - rect.y() + margins.bottom();
}
