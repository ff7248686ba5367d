// Preloaded (LD_PRELOAD) into a start of the real program by a test: each message box it
// shows is answered with its default button as soon as it shows, after its text has been
// written to standard error as "message box: <text>". The test then sees what the start
// said and how it ended, where nobody could click.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>

namespace {

class BoxAnswer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box) {
            std::fprintf(stderr, "message box: %s\n", box->text().toUtf8().constData());
            std::fflush(stderr);
            // Once the box runs its own loop, as the user's click would come.
            QPointer<QMessageBox> shown = box;
            QMetaObject::invokeMethod(
                this,
                [shown] {
                    if (!shown)
                        return;
                    QAbstractButton* button = shown->defaultButton();
                    if (!button && !shown->buttons().isEmpty())
                        button = shown->buttons().first();
                    if (button)
                        button->click();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// Called as every application object is made (the program makes a plain one first, to hand
// over before the window system starts).
void AnswerBoxes() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new BoxAnswer(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(AnswerBoxes)
