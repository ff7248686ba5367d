/*
 * Shows a row of sunken text panels at the foot of a window, or one simple panel in their place.
 * The constructor builds them all once; the last panel and the simple one stretch over the room
 * left, and every accessor ignores an index out of range.
 */
#include "PanelStatusBar.h"

#include <QLabel>

namespace {

// A panel that takes the room the others leave and no more: a long text is cut at the
// window's edge (and can be read in the panel's tip) instead of widening the window.
void TakeRoomLeft(QLabel* panel) {
    panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
}

// The tip repeats a text that may be cut.
void SetText(QLabel* panel, const QString& text) {
    panel->setText(text);
    panel->setToolTip(text);
}

} // namespace

PanelStatusBar::PanelStatusBar(int panelCount, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < panelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Only the last panel stretches (factor 1) and ignores its width hint; the others keep
        // their text's width.
        if (i + 1 == panelCount)
            TakeRoomLeft(label);
        addWidget(label, i + 1 == panelCount ? 1 : 0);
        m_panels.push_back(label);
    }
    // The simple panel stays hidden until SetSimplePanel shows it in place of the panels.
    m_simpleLabel = new QLabel(this);
    m_simpleLabel->setObjectName(QStringLiteral("simplePanel"));
    TakeRoomLeft(m_simpleLabel);
    addWidget(m_simpleLabel, 1);
    m_simpleLabel->hide();
}

QString PanelStatusBar::PanelText(int index) const {
    if (index < 0 || index >= PanelCount())
        return {};
    return m_panels[index]->text();
}

void PanelStatusBar::SetPanelText(int index, const QString& text) {
    if (index >= 0 && index < PanelCount())
        SetText(m_panels[index], text);
}

void PanelStatusBar::SetPanelWidth(int index, int width) {
    // The last panel is refused, as it takes the room left: with three panels only indices 0 and 1
    // are set, and a negative width becomes 0.
    if (index >= 0 && index + 1 < PanelCount())
        m_panels[index]->setFixedWidth(width < 0 ? 0 : width);
}

void PanelStatusBar::SetPanelLeastWidth(int index, int width) {
    if (index < 0 || index + 1 >= PanelCount())
        return;
    QLabel* panel = m_panels[index];
    // Lifts the cap that a fixed width from SetPanelWidth leaves, so the Fixed policy sizes the
    // panel to its hint, never below width.
    panel->setMaximumWidth(QWIDGETSIZE_MAX);
    panel->setMinimumWidth(width < 0 ? 0 : width);
    panel->setSizePolicy(QSizePolicy::Fixed, panel->sizePolicy().verticalPolicy());
}

int PanelStatusBar::PanelWidth(int index) const {
    if (index < 0 || index >= PanelCount())
        return 0;
    return m_panels[index]->width();
}

void PanelStatusBar::SetSimplePanel(bool simple) {
    m_simple = simple;
    for (QLabel* label : m_panels)
        label->setVisible(!simple);
    m_simpleLabel->setVisible(simple);
}

QString PanelStatusBar::SimpleText() const {
    return m_simpleLabel->text();
}

void PanelStatusBar::SetSimpleText(const QString& text) {
    SetText(m_simpleLabel, text);
}
