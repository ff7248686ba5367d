#pragma once

#include "FindControl.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QtTest/QTest>

// An edit a user makes to the open project: a letter typed at the end of the explanation
// on the parameter panel's first page.
inline void EditTheProject(QWidget& window) {
    auto* memo = Ctl<QPlainTextEdit>(window, "memExplain");
    if (!memo)
        return;
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("x"));
}
