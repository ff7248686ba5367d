#include "UnplayableStimulus.h"

#include "Csound.h"
#include "MainWindowTexts.h"
#include "OutputSelection.h"
#include "StimulusPlayback.h"
#include "TextTable.h"
#include "UiServices.h"
#include "vantrel.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <utility>
#include <vector>

namespace {

using MainWindowTexts::Ids;

// A menu or tab caption as a path step: without its accelerator and trailing dots.
QString PlainCaption(const QString& window, const char* key) {
    QString text = TextTable::Instance().Text(window, QString::fromLatin1(key));
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    text.remove(accelerator);
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("..."), QString());
    return text.trimmed();
}

// Where the output device is chosen: Tools > Option Settings > Play.
QString DeviceChoicePath() {
    const QString step = QStringLiteral(" > ");
    return PlainCaption(QStringLiteral("TfrmMain"), "mnuOption") + step +
           PlainCaption(QStringLiteral("TfrmMain"), "actOptSetting") + step +
           PlainCaption(QStringLiteral("TfrmOption"), "shtSndPlay");
}

// The cause of a refusal, or empty for a file that plays.
QString Cause(const OutputSelection& output, const QString& path) {
    WaveFileFacts facts;
    const WaveFileFit fit = FitWaveFileToDevice(output.deviceFormats, path, &facts);
    // The header's field is unsigned: a rate beyond int is named as it stands there.
    const quint32 rate = quint32(facts.rate);
    const QString device = OutputDeviceName(output);
    QString cause;
    switch (fit) {
    case WaveFileFit::Playable:
        return {};
    case WaveFileFit::Unreadable:
        return Ids("WaveFileUnreadable");
    case WaveFileFit::SampleBits:
        return Ids("WaveFileSampleBits").arg(facts.bits);
    case WaveFileFit::DeviceSilent:
        cause = Ids("DeviceOpenFailed").arg(device);
        break;
    case WaveFileFit::DeviceRate:
        cause = Ids("DeviceRateUnplayed").arg(device).arg(rate);
        break;
    case WaveFileFit::DeviceChannels: {
        const auto format = output.deviceFormats.find(facts.rate);
        const int outputs = format == output.deviceFormats.end() ? 0 : int(format->second);
        cause = Ids("DeviceChannelsShort").arg(device).arg(outputs).arg(rate).arg(facts.channels);
        break;
    }
    }
    // Another device may play it: say where one is chosen, and for a device that plays
    // nothing on ALSA, the one that plays without a sound card.
    cause += QLatin1Char('\n') + Ids("ChooseOutputDevice").arg(DeviceChoicePath());
    if (fit == WaveFileFit::DeviceSilent && output.useMME)
        cause += QLatin1Char(' ') + Ids("ChooseNullDevice");
    return cause;
}

QString Headline(const QStringList& fileNames) {
    QStringList quoted;
    for (const QString& name : fileNames)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return Ids("IDS_41") + quoted.join(QStringLiteral(", ")) + Ids("IDS_42");
}

} // namespace

QString OutputDeviceName(const OutputSelection& output) {
    if (output.useMME) {
        const QString name = GetWaveOutDeviceName(output.soundDeviceId);
        return name.isEmpty() ? output.soundDeviceName : name;
    }
    char name[256] = {};
    if (VANTREL_GetAsioDriverName(output.soundDeviceId, name, sizeof name) <= 0)
        return output.soundDeviceName;
    return QString::fromLocal8Bit(name, int(qstrnlen(name, sizeof name)));
}

QString UnplayableText(const OutputSelection& output, const QString& path) {
    const QString cause = Cause(output, path);
    if (cause.isEmpty())
        return {};
    return Headline({QFileInfo(path).fileName()}) + QLatin1Char('\n') + cause;
}

void ShowUnplayable(QWidget* window, const OutputSelection& output, const QStringList& paths) {
    // In the order the causes first come up.
    std::vector<std::pair<QString, QStringList>> byCause;
    for (const QString& path : paths) {
        const QString cause = Cause(output, path);
        if (cause.isEmpty())
            continue;
        auto it =
            std::find_if(byCause.begin(), byCause.end(), [&](const auto& c) { return c.first == cause; });
        if (it == byCause.end())
            it = byCause.insert(byCause.end(), {cause, {}});
        it->second << QFileInfo(path).fileName();
    }
    for (const auto& [cause, names] : byCause)
        UiServices::Get().MessageText(window, Headline(names) + QLatin1Char('\n') + cause,
                                      QStringLiteral("Tamvik"), UiServices::Kind::Warning,
                                      UiServices::Buttons::Ok);
}
