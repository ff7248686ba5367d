#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs script on the dialog once it is shown modally by the command the test triggers
// next. A script that leaves the dialog open fails the test and cancels the dialog, so a
// missing click never hangs the test.
inline void WhileModal(QDialog* dialog, std::function<void()> script) {
    QTimer::singleShot(0, dialog, [dialog, script = std::move(script)] {
        EXPECT_TRUE(dialog->isVisible()) << "the command did not show " << dialog->objectName().toStdString();
        script();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the script left " << dialog->objectName().toStdString() << " open";
            dialog->reject();
        }
    });
}

// Runs the command and, while the modal dialog it shows is open, the check on it; then
// cancels the dialog.
inline void WithModal(QAction* command, const std::function<void(QWidget*)>& check) {
    ASSERT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    bool shown = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        check(dialog);
        dialog->reject();
    });
    command->trigger();
    EXPECT_TRUE(shown) << command->objectName().toStdString() << " showed no dialog";
}
