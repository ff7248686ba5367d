/*
 * Moves MainSettings to and from an IniFile and corrects values that are out of range on the way
 * in. Read starts from the struct's defaults, so a key the file lacks keeps its default. Write
 * stores the fields under the same sections and keys. The path helpers and StoredLanguage find the
 * two settings files in the settings folder, and StoredLanguage chooses the interface language
 * from tmvlang.ini or, failing that, from the system locale.
 */
#include "MainSettings.h"

#include "IniFile.h"
#include "SettingsFile.h"

#include <QLocale>

#include <algorithm>

namespace {

// Section names. Visible and Execute are also key names under General, and those keys are spelled
// out as literals where they are used.
const QString General = QStringLiteral("General");
const QString Visible = QStringLiteral("Visible");
const QString Execute = QStringLiteral("Execute");
const QString Network = QStringLiteral("Network");
const QString MaxNumber = QStringLiteral("MaxNumber");
const QString Display = QStringLiteral("Display");

// Clamps to [-1, limit] before narrowing, so the cast cannot wrap. With limit 9999, 20000 becomes
// 9999 and -5 becomes -1.
int16_t Bound(int value, int limit) {
    return static_cast<int16_t>(std::clamp(value, -1, limit));
}

} // namespace

// The reset comes first so that nothing from an earlier Read or from the dialog survives.
// terminalCount is then set to terminalLimit so that a missing TermNum key reads as the limit.
void MainSettings::Read(const tamvik::IniFile& ini, int terminalLimit) {
    *this = MainSettings{};
    terminalCount = terminalLimit;
    rememberPanels = ini.ReadBool(General, QStringLiteral("Visible"), rememberPanels);
    rememberExecute = ini.ReadBool(General, QStringLiteral("Execute"), rememberExecute);
    useSubDB = ini.ReadBool(General, QStringLiteral("UseSubDB"), useSubDB);
    subDBFile = ini.ReadString(General, QStringLiteral("SubDBFile"), subDBFile);
    // Uses rememberPanels as just read from the file. When it is false, the [Visible] keys are
    // ignored and the panel flags keep their defaults.
    if (rememberPanels) {
        showStimulusPanel = ini.ReadBool(Visible, QStringLiteral("Stimulus"), showStimulusPanel);
        showParameterPanel = ini.ReadBool(Visible, QStringLiteral("ExecPrm"), showParameterPanel);
        showSchedulePanel = ini.ReadBool(Visible, QStringLiteral("Schedule"), showSchedulePanel);
    }
    // The same gate for [Execute]. feedbackTenths and delayTimes are taken as stored, without a
    // range check.
    if (rememberExecute) {
        checkRepetition = ini.ReadBool(Execute, QStringLiteral("Check"), checkRepetition);
        waitResponses = ini.ReadBool(Execute, QStringLiteral("Wait"), waitResponses);
        feedbackTenths = ini.ReadInteger(Execute, QStringLiteral("FeedBack"), feedbackTenths);
        autoAdjust = ini.ReadBool(Execute, QStringLiteral("AutoAdjust"), autoAdjust);
        pauseEachStimulus = ini.ReadBool(Execute, QStringLiteral("Pause"), pauseEachStimulus);
        mono2Stereo = ini.ReadBool(Execute, QStringLiteral("Mono2Stereo"), mono2Stereo);
        selfTraining = ini.ReadBool(Execute, QStringLiteral("SelfTraining"), selfTraining);
        delayTimes = ini.ReadInteger(Execute, QStringLiteral("DelayTimes"), delayTimes);
    }
    terminalCount = ini.ReadInteger(Network, QStringLiteral("TermNum"), terminalCount);
    // Both ends are checked. With a limit of 50, a stored 99 or 0 both become 50.
    if (terminalCount > terminalLimit || terminalCount < 1)
        terminalCount = terminalLimit;
    broadcastAddress = ini.ReadString(Network, QStringLiteral("BroadCast"), broadcastAddress);
    ipPort = ini.ReadInteger(Network, QStringLiteral("IPPortNum"), ipPort);
    // Any value outside 0..65535 falls back to 57000, the field's default.
    if (ipPort > 65535 || ipPort < 0)
        ipPort = 57000;
    udpInterval = ini.ReadInteger(Network, QStringLiteral("UDPInterval"), udpInterval);
    if (udpInterval < 0)
        udpInterval = 100;
    // Below the editors' minimum is raised where the editors are set up.
    maxStimuli = Bound(ini.ReadInteger(MaxNumber, QStringLiteral("Stimulus"), maxStimuli), GridRowLimit);
    maxTrials = Bound(ini.ReadInteger(MaxNumber, QStringLiteral("Trial"), maxTrials), GridRowLimit);
    maxPresentations =
        Bound(ini.ReadInteger(MaxNumber, QStringLiteral("Presense"), maxPresentations), GridColumnLimit);
    maxSdWordPairs =
        Bound(ini.ReadInteger(MaxNumber, QStringLiteral("SdmExpress"), maxSdWordPairs), GridRowLimit);
    maxQuestions = Bound(ini.ReadInteger(MaxNumber, QStringLiteral("Question"), maxQuestions), GridRowLimit);
    // Taken as stored, with no range check.
    sortMode = ini.ReadInteger(Display, QStringLiteral("SortMode"), sortMode);
}

// Writes the struct's current values; Read's corrections are not applied again here. The [Visible]
// and [Execute] keys are written only while their remember flag is set.
void MainSettings::Write(tamvik::IniFile& ini, int terminalLimit) {
    ini.WriteBool(General, QStringLiteral("Visible"), rememberPanels);
    ini.WriteBool(General, QStringLiteral("Execute"), rememberExecute);
    ini.WriteBool(General, QStringLiteral("UseSubDB"), useSubDB);
    ini.WriteString(General, QStringLiteral("SubDBFile"), subDBFile);
    if (rememberPanels) {
        ini.WriteBool(Visible, QStringLiteral("Stimulus"), showStimulusPanel);
        ini.WriteBool(Visible, QStringLiteral("ExecPrm"), showParameterPanel);
        ini.WriteBool(Visible, QStringLiteral("Schedule"), showSchedulePanel);
    }
    if (rememberExecute) {
        ini.WriteBool(Execute, QStringLiteral("Check"), checkRepetition);
        ini.WriteBool(Execute, QStringLiteral("Wait"), waitResponses);
        ini.WriteInteger(Execute, QStringLiteral("FeedBack"), feedbackTenths);
        ini.WriteBool(Execute, QStringLiteral("AutoAdjust"), autoAdjust);
        ini.WriteBool(Execute, QStringLiteral("Pause"), pauseEachStimulus);
        ini.WriteBool(Execute, QStringLiteral("Mono2Stereo"), mono2Stereo);
        ini.WriteBool(Execute, QStringLiteral("SelfTraining"), selfTraining);
        ini.WriteInteger(Execute, QStringLiteral("DelayTimes"), delayTimes);
    }
    // This lowers the field itself, not only the written value. A count below 1 is written
    // unchanged.
    if (terminalCount > terminalLimit)
        terminalCount = terminalLimit;
    ini.WriteInteger(Network, QStringLiteral("TermNum"), terminalCount);
    ini.WriteString(Network, QStringLiteral("BroadCast"), broadcastAddress);
    ini.WriteInteger(Network, QStringLiteral("IPPortNum"), ipPort);
    ini.WriteInteger(Network, QStringLiteral("UDPInterval"), udpInterval);
    ini.WriteInteger(MaxNumber, QStringLiteral("Stimulus"), maxStimuli);
    ini.WriteInteger(MaxNumber, QStringLiteral("Trial"), maxTrials);
    ini.WriteInteger(MaxNumber, QStringLiteral("Presense"), maxPresentations);
    ini.WriteInteger(MaxNumber, QStringLiteral("SdmExpress"), maxSdWordPairs);
    ini.WriteInteger(MaxNumber, QStringLiteral("Question"), maxQuestions);
    ini.WriteInteger(Display, QStringLiteral("SortMode"), sortMode);
}

QString MainSettingsPath() {
    // Returns empty when SettingsFilePath finds no settings folder, and callers test for that.
    return SettingsFilePath(QStringLiteral("Tamvik.ini"));
}

QString LanguageSettingsPath() {
    return SettingsFilePath(QStringLiteral("tmvlang.ini"));
}

// 0 means no settings folder. A missing Default key reads as -1, and any value other than 1 or 2
// falls through to the locale check, which gives 1 for a Japanese system locale and 2 for any
// other.
int StoredLanguage() {
    const QString path = LanguageSettingsPath();
    if (path.isEmpty())
        return 0;
    tamvik::IniFile ini;
    LoadSettingsFile(path, ini);
    const int language = ini.ReadInteger(QStringLiteral("Language"), QStringLiteral("Default"), -1);
    if (language == 1 || language == 2)
        return language;
    return QLocale::system().language() == QLocale::Japanese ? 1 : 2;
}
