#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new line where the next one has no room,
// so that a row of commands stays whole in a narrow window instead of hiding some of them.
// Spacer items are gaps between groups; a gap is dropped where a line would start with it.
// Its height follows its width (heightForWidth): a layout that holds it gives it the
// lines it needs. Owned by the widget it lays out.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect when place is set; returns the height they take.
    int Arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
};
