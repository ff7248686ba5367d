// The main window's settings files, the options command that changes them, and the
// closing step that stores the language.
#include "MainUnit.h"

#include "CardUnit.h"
#include "Cexectable.h"
#include "IniFile.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "SettingsFile.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "WindowTexts.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QMenu>

// With no settings path nothing is read. Otherwise the values read from the file are handed on to
// the audition sequencer, and the terminal count is handed on to the project.
void TfrmMain::LoadSettings() {
    const QString path = MainSettingsPath();
    if (path.isEmpty())
        return;
    tamvik::IniFile ini;
    LoadSettingsFile(path, ini); // a missing or unreadable file gives the defaults
    settings.Read(ini, terminalLimit);
    auditionOwner->Sequencer().setCheckRepetition(checkRepetition);
    auditionOwner->Sequencer().setWaitResponses(waitResponses);
    // The setting is kept in tenths: 15 becomes 1.5 seconds.
    auditionOwner->Sequencer().setFeedbackSeconds(feedbackTenths * 0.1);
    auditionOwner->Sequencer().setPauseEachStimulus(pauseEachStimulus);
    project.GetTerminalInfo()->SetTerminalCount(terminalCount);
}

// Returns true once the file is written. On failure, detail (if given) gets the cause, prefixed
// with the native path and ": " when a path exists.
bool TfrmMain::SaveSettings(QString* detail) {
    const QString path = MainSettingsPath();
    QString cause;
    if (WriteSettingsFile(
            path, tamvik::IniFile::Encoding::Utf16LE, -1,
            [this](tamvik::IniFile& ini) { settings.Write(ini, terminalLimit); }, &cause))
        return true;
    if (detail)
        *detail = path.isEmpty() ? cause : QDir::toNativeSeparators(path) + QStringLiteral(": ") + cause;
    return false;
}

void TfrmMain::LoadLanguageSetting() {
    const int language = StoredLanguage();
    // 0 leaves the text table's language as it is. 1 picks Japanese and any other value picks
    // English.
    if (language == 0)
        return;
    TextTable::Instance().setLanguage(language == 1 ? TextTable::Language::Japanese
                                                    : TextTable::Language::English);
}

void TfrmMain::SaveLanguageSetting() {
    // 1 and 2 are the codes LoadLanguageSetting reads back.
    const int active = TextTable::Instance().language() == TextTable::Language::Japanese ? 1 : 2;
    // Written also unchanged, so the first close creates it.
    WriteSettingsFile(
        LanguageSettingsPath(), tamvik::IniFile::Encoding::Utf16LE, -1, [active](tamvik::IniFile& ini) {
            // A missing key reads as -1 and never equals active, so it is written.
            if (ini.ReadInteger(QStringLiteral("Language"), QStringLiteral("Default"), -1) != active)
                ini.WriteInteger(QStringLiteral("Language"), QStringLiteral("Default"), active);
        });
}

// Every failed write goes into one error message, as "path: cause" or the bare cause. The files
// kept as read go into a separate information message. Each message appears only when its list has
// entries.
void TfrmMain::TellFailedSettingsWrites() {
    QStringList lines;
    for (const FailedSettingsWrite& f : FailedSettingsWritesToTell())
        lines << (f.path.isEmpty() ? f.cause
                                   : QDir::toNativeSeparators(f.path) + QStringLiteral(": ") + f.cause);
    if (!lines.isEmpty())
        ShowMessage("IDS_439", lines.join(QLatin1Char('\n')), UiServices::Kind::Error);
    QStringList kept;
    for (const KeptSettingsFile& k : KeptSettingsToTell())
        kept << Ids("(message: settings file kept as read)")
                    .arg(QDir::toNativeSeparators(k.path), QDir::toNativeSeparators(k.kept));
    if (!kept.isEmpty())
        ShowMessage("(message: settings kept as read)", kept.join(QLatin1Char('\n')),
                    UiServices::Kind::Information);
}

void TfrmMain::FormClose() {
    project.Close();
}

// The dialog is filled from the window's current state and run modally. The values come back only
// when the dialog reports the settings as saved; otherwise the window keeps everything.
// AuthenticateUser runs in both cases.
void TfrmMain::actOptSettingExecute() {
    TfrmOption* dialog = frmOption;
    OptionValues values;
    values.rememberPanels = rememberPanels;
    values.rememberExecute = rememberExecute;
    values.checkRepetition = auditionOwner->Sequencer().checkRepetition();
    values.pauseEachStimulus = auditionOwner->Sequencer().pauseEachStimulus();
    // Mono-to-stereo can be chosen only when the output is not wave-out.
    values.mono2StereoAvailable = !outputOwner->UsesWaveOut();
    values.mono2Stereo = mono2Stereo;
    // Seconds are rounded to tenths: 1.5 gives 15.5, which truncates to 15.
    values.feedbackTenths = static_cast<int>(auditionOwner->Sequencer().feedbackSeconds() * 10 + 0.5);
    // Only method 0 lets the feedback time be changed.
    values.feedbackAdjustable = project.GetMethod() == 0;
    values.autoAdjust = autoAdjust;
    values.selfTraining = selfTraining;
    values.delayTimes = QString::number(delayTimes);
    values.soundDevice = outputOwner->SelectedDeviceIndex();
    dialog->SetValues(values);

    dialog->exec();
    // A settings file damaged since the start is set aside as the dialog writes it.
    TellUnreadableSettings();
    if (dialog->SettingsSaved()) {
        values = dialog->Values();
        // A negative index means no device was chosen, and the output is left alone.
        if (values.soundDevice >= 0)
            outputOwner->ApplyOutputDevice(values.soundDevice);
        rememberPanels = values.rememberPanels;
        rememberExecute = values.rememberExecute;
        feedbackTenths = values.feedbackTenths;
        auditionOwner->Sequencer().setFeedbackSeconds(feedbackTenths * 0.1);
        checkRepetition = values.checkRepetition;
        auditionOwner->Sequencer().setCheckRepetition(checkRepetition);
        autoAdjust = values.autoAdjust;
        pauseEachStimulus = values.pauseEachStimulus;
        auditionOwner->Sequencer().setPauseEachStimulus(pauseEachStimulus);
        mono2Stereo = values.mono2Stereo;
        outputOwner->SetMono2Stereo(mono2Stereo);
        selfTraining = values.selfTraining;
        // Runs after selfTraining is updated, so the schedule editor sees the new value.
        scheduleEditor->FollowSelfTraining();
        // A text that is not a whole number leaves the delay as it was.
        bool isNumber = false;
        // Surrounding spaces are ignored: " 12 " gives 12, while "1.5" is rejected.
        const int delay = values.delayTimes.trimmed().toInt(&isNumber);
        if (isNumber)
            delayTimes = delay;
        else
            UiServices::Get().MessageText(
                this,
                TableText(QStringLiteral("TfrmMain"), QStringLiteral("InvalidInteger"))
                    .arg(values.delayTimes),
                QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
    }
    online->AuthenticateUser();
}
