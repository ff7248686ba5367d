#pragma once

#include <QLabel>
#include <QString>

// A label that shows a file's path: a path longer than the room it has is shortened in the
// middle ("/home/…/take.TMV"), so that the start and the file's name stay, and shown whole in
// its tooltip. Its size hints ask for a bounded width, so that a long path never widens its
// window beyond the screen. Path() is the path whole; text() only what is shown.
class PathLabel : public QLabel {
public:
    explicit PathLabel(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    QString Path() const { return path; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowElided();

    QString path;
};
