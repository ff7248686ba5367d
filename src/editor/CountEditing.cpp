// The count editors' shared rules: the range guard, the typed count with Enter and the
// arrow clicks.
#include "CountEditing.h"

#include "CountEditor.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "UiServices.h"

#include <QLocale>

void GuardCountEditor(UpDown* upDown, CountEdit* edit, std::function<void(int)> changing) {
    upDown->onChangingEx = [upDown, edit, changing](int value, bool) {
        if (value < upDown->Min() || value > upDown->Max())
            return false;
        edit->setText(QString::number(value));
        if (changing)
            changing(value);
        return true;
    };
}

// Enter in a count's edit box: a whole number within the range is applied, anything else
// is reported and the typing taken back (the box shows the count again).
void CommitTypedCount(QWidget* window, const CountMember& m) {
    const QString text = m.edit->text();
    bool whole = false;
    int value = text.trimmed().toInt(&whole);
    // A real number ("1.5", pasted) is no count either.
    if (!IsNumeric(text) || !whole) {
        MainWindowTexts::ShowMessage(window, "IDS_291", UiServices::Kind::Warning);
        m.edit->setText(QString::number(m.upDown->Position()));
        return;
    }
    if (m.oddOnly && value % 2 == 0)
        value -= 1;
    const int min = m.upDown->Min();
    const int max = m.upDown->Max();
    if (value < min || value > max) {
        UiServices::Get().MessageText(
            window,
            MainWindowTexts::Ids("IDS_286") + QString::number(min) + MainWindowTexts::Ids("IDS_287") +
                QString::number(max) + MainWindowTexts::Ids("IDS_293"),
            QStringLiteral("Tamvik"), UiServices::Kind::Warning, UiServices::Buttons::Ok);
        m.edit->setText(QString::number(m.upDown->Position()));
        return;
    }
    m.typed(m.upDown->Position(), value);
}

void ConnectCountMember(QWidget* window, const CountMember& m) {
    QObject::connect(m.edit, &CountEdit::enterPressed, window, [window, m] { CommitTypedCount(window, m); });
    // An arrow moves the position by one increment, so the count before is one step back.
    QObject::connect(m.upDown, &UpDown::clicked, window, [m](bool up) {
        const int step = m.upDown->Increment();
        m.clicked(m.upDown->Position() + (up ? -step : step), up);
    });
}
