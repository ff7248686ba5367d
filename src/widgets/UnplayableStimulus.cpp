/*
 * Builds the warnings shown when a stimulus cannot be played, and shows them. The cause comes from
 * the header check's answer; when the header is playable, it comes from FitWaveFactsToDevice for
 * the chosen output. Causes on the device's side also get a line naming the menu path where
 * another device is chosen. UnplayableTexts gathers the files that share a cause text under one
 * headline. ShowUnplayable and ShowReadFailure hand their texts to UiServices as warnings with an
 * OK button, while ShownFileOf and ShownStimulusName decide how each file is named in them.
 */
#include "UnplayableStimulus.h"

#include "Cproject.h"
#include "Csound.h"
#include "Cstim.h"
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
    // The bracketed accelerator such as "(&F)" is removed before any lone '&', so the bracket does
    // not stay behind as "(F)"; "..." is removed wherever it stands.
    QString text = TextTable::Instance().Text(window, QString::fromLatin1(key));
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    text.remove(accelerator);
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("..."), QString());
    return text.trimmed();
}

// Where the output device is chosen: Tools > Option Settings > Play.
QString DeviceChoicePath() {
    // Each caption is looked up in the current language, so the path matches the menus the user
    // sees.
    const QString step = QStringLiteral(" > ");
    return PlainCaption(QStringLiteral("TfrmMain"), "mnuOption") + step +
           PlainCaption(QStringLiteral("TfrmMain"), "actOptSetting") + step +
           PlainCaption(QStringLiteral("TfrmOption"), "shtSndPlay");
}

// The format tag as a WAV tool shows it; for the extensible format with its sub-format.
QString EncodingName(const WAVEFORMATEXTENSIBLE& format) {
    // Pads with zeros to the given digits, in upper case: tag 1 gives "0x0001", and a 32-bit GUID
    // field 0x1 gives "00000001".
    const auto hex = [](uint64_t value, int digits) {
        return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
    };
    QString name = QStringLiteral("0x") + hex(format.Format.wFormatTag, 4);
    if (format.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return name;
    const WaveGuid& g = format.SubFormat;
    QString tail;
    // Bytes 2 to 7 of data4 form the last GUID group; bytes 0 and 1 form the group before the
    // final hyphen, as a GUID is usually written.
    for (int i = 2; i < 8; ++i)
        tail += hex(g.data4[i], 2);
    return name + QStringLiteral(" {%1-%2-%3-%4%5-%6}")
                      .arg(hex(g.data1, 8), hex(g.data2, 4), hex(g.data3, 4), hex(g.data4[0], 2),
                           hex(g.data4[1], 2), tail);
}

// The cause of a refusal, or empty for a file that plays: from the header's answer, and the
// device's for a header that holds together.
QString Cause(const OutputSelection& output, WaveFileFit header, const WaveFileFacts& facts) {
    // The device is asked only when the header itself is playable, so a header fault is never
    // reported as a fault of the device.
    const WaveFileFit fit = header == WaveFileFit::Playable ? FitWaveFactsToDevice(output, facts) : header;
    const WAVEFORMATEX& f = facts.format.Format;
    // The header's field is unsigned: a rate beyond int is named as it stands there.
    const quint32 rate = quint32(facts.rate);
    const QString device = OutputDeviceName(output);
    QString cause;
    // Header causes return at once without advice on choosing a device; device causes break out of
    // the switch so the advice is added below.
    switch (fit) {
    case WaveFileFit::Playable:
        return {};
    case WaveFileFit::Unreadable:
        return Ids("WaveFileUnreadable");
    case WaveFileFit::FormatShort:
        return Ids("WaveFileFormatShort").arg(facts.formatBytes).arg(FormatChunkBytesNeeded(facts.format));
    case WaveFileFit::Encoding:
        return Ids("WaveFileEncoding").arg(EncodingName(facts.format));
    case WaveFileFit::ChannelsRate:
        return Ids("WaveFileChannelsRate").arg(f.nChannels).arg(f.nSamplesPerSec);
    case WaveFileFit::SampleBits:
        return Ids("WaveFileSampleBits").arg(facts.bits);
    case WaveFileFit::SampleSize:
        return Ids(SampleKindOf(facts.format) == WaveSampleKind::Float ? "WaveFileFloatSize"
                                                                       : "WaveFileIntegerSize")
            .arg(facts.bits);
    case WaveFileFit::BlockAlign:
        return Ids("WaveFileBlockAlign")
            .arg(f.nBlockAlign)
            .arg(f.nChannels)
            .arg(f.wBitsPerSample)
            .arg(uint32_t(f.nChannels) * (f.wBitsPerSample / 8u));
    case WaveFileFit::ByteRate:
        return Ids("WaveFileByteRate")
            .arg(f.nAvgBytesPerSec)
            .arg(f.nSamplesPerSec)
            .arg(f.nBlockAlign)
            .arg(uint64_t(f.nSamplesPerSec) * f.nBlockAlign);
    case WaveFileFit::DataPastEnd:
        return Ids("WaveFileDataPastEnd").arg(facts.dataDeclared).arg(facts.dataHeld);
    case WaveFileFit::NoFrames:
        return Ids("WaveFileNoFrames").arg(facts.dataHeld);
    case WaveFileFit::NoAnswer:
        return Ids("WaveFileNoAnswer");
    case WaveFileFit::DeviceSilent:
        cause = Ids("DeviceOpenFailed").arg(device);
        break;
    case WaveFileFit::DeviceSampleBits:
        cause = Ids("DeviceSampleBitsUnplayed").arg(device).arg(facts.bits);
        break;
    case WaveFileFit::DeviceRate:
        cause = Ids("DeviceRateUnplayed").arg(device).arg(rate);
        break;
    case WaveFileFit::DeviceChannels: {
        // The device's outputs at the file's rate; a rate absent from deviceFormats is reported as
        // 0 outputs.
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

QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Names as ShownStimulusName gives them.
QString Headline(const QStringList& shownNames) {
    // The names are joined with ", " between the two texts of the headline, so one headline can
    // name several files.
    return Ids("IDS_41") + shownNames.join(QStringLiteral(", ")) + Ids("IDS_42");
}

// The last step of a path of either separator.
QString LastStep(const QString& path) {
    // With no separator both searches give -1, so cut + 1 is 0 and the whole path is returned;
    // "a/b\\c.wav" gives "c.wav".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

ShownFile ShownFileOf(CProject* project, const QString& path) {
    // Stimuli are numbered from 1 and the first match wins; the work folder and the file name are
    // joined as plain strings and must equal path exactly.
    if (project) {
        const CStimuli& stimuli = *project->GetStimuli();
        for (int n = 1; n <= stimuli.GetCount(); ++n) {
            const CStimulus& stimulus = stimuli[n - 1];
            // A stimulus with no file name is never matched.
            if (!stimulus.fileName.isEmpty() && project->GetWorkFolder() + stimulus.fileName == path)
                return {n, stimulus.orgFileName};
        }
    }
    return {0, path};
}

QString QuotedFileName(const QString& path) {
    return Quoted(QFileInfo(path).fileName());
}

QString ShownStimulusName(const ShownFile& shown) {
    // Number 0 marks a file outside the stimulus list.
    if (shown.number == 0)
        return QuotedFileName(shown.file);
    return Ids("(message: stimulus as listed)").arg(shown.number).arg(Quoted(LastStep(shown.file)));
}

QString ReadRatesText(ReadRates rates) {
    // Without both rates there are no figures, and the message goes without them.
    if (rates.reached == 0 || rates.needed == 0)
        return {};
    // Kilobytes of 1000 bytes, to a tenth where the figure is not whole.
    const auto kilobytes = [](uint64_t bytes) {
        // Rounded to the nearest tenth of a kilobyte: 1234 bytes give 12 tenths, shown as "1.2";
        // 2000 bytes give 20 tenths, shown as "2".
        const uint64_t tenths = (bytes + 50) / 100;
        return tenths % 10 == 0 ? QString::number(tenths / 10)
                                : QString::number(double(tenths) / 10.0, 'f', 1);
    };
    return Ids("(message: read rates)").arg(kilobytes(rates.reached), kilobytes(rates.needed));
}

void ShowReadFailure(QWidget* window, const OutputSelection& output, const QString& shownName,
                     StimulusPlayback::ReadFailure cause, ReadRates rates) {
    QString text;
    switch (cause) {
    // No failure, so no message is shown.
    case StimulusPlayback::ReadFailure::None:
        return;
    case StimulusPlayback::ReadFailure::NoAnswer:
        text = Ids("WaveFileNoAnswer");
        break;
    case StimulusPlayback::ReadFailure::TooSlow:
        text = Ids("(message: reads too slow)");
        if (const QString figures = ReadRatesText(rates); !figures.isEmpty())
            text += QLatin1Char(' ') + figures;
        break;
    case StimulusPlayback::ReadFailure::DeviceGone:
        text = Ids("(message: device gone)").arg(OutputDeviceName(output)) + QLatin1Char('\n') +
               Ids("ChooseOutputDevice").arg(DeviceChoicePath());
        break;
    case StimulusPlayback::ReadFailure::DeviceUnopened:
        // As a check that finds the device silent says it.
        text = Cause(output, WaveFileFit::DeviceSilent, {});
        break;
    }
    UiServices::Get().MessageText(window, Headline({shownName}) + QLatin1Char('\n') + text,
                                  QStringLiteral("Tamvik"), UiServices::Kind::Warning,
                                  UiServices::Buttons::Ok);
}

QString OutputDeviceName(const OutputSelection& output) {
    if (output.useMME) {
        // An empty name from the wave-out list falls back to the name stored in the selection.
        const QString name = GetWaveOutDeviceName(output.soundDeviceId);
        return name.isEmpty() ? output.soundDeviceName : name;
    }
    char name[256] = {};
    // A result of zero or less falls back to the stored name; qstrnlen keeps the read within the
    // buffer.
    if (VANTREL_GetAsioDriverName(output.soundDeviceId, name, sizeof name) <= 0)
        return output.soundDeviceName;
    return QString::fromLocal8Bit(name, int(qstrnlen(name, sizeof name)));
}

QString UnplayableText(const OutputSelection& output, const CheckedFile& file) {
    const QString cause = Cause(output, file.fit, file.facts);
    // An empty cause means the file plays, and no message is made.
    if (cause.isEmpty())
        return {};
    return Headline({file.shownName}) + QLatin1Char('\n') + cause;
}

QStringList UnplayableTexts(const OutputSelection& output, const std::vector<CheckedFile>& files) {
    // In the order the causes first come up.
    std::vector<std::pair<QString, QStringList>> byCause;
    for (const CheckedFile& file : files) {
        const QString cause = Cause(output, file.fit, file.facts);
        if (cause.isEmpty())
            continue;
        // A linear search by the whole cause text, so only files whose texts match exactly, device
        // name and figures included, share one message.
        auto it =
            std::find_if(byCause.begin(), byCause.end(), [&](const auto& c) { return c.first == cause; });
        if (it == byCause.end())
            it = byCause.insert(byCause.end(), {cause, {}});
        it->second << file.shownName;
    }
    QStringList texts;
    for (const auto& [cause, names] : byCause)
        texts << Headline(names) + QLatin1Char('\n') + cause;
    return texts;
}

void ShowUnplayable(QWidget* window, const OutputSelection& output, const std::vector<CheckedFile>& files) {
    // Each cause gets its own warning, in the order UnplayableTexts gives them.
    for (const QString& text : UnplayableTexts(output, files))
        UiServices::Get().MessageText(window, text, QStringLiteral("Tamvik"), UiServices::Kind::Warning,
                                      UiServices::Buttons::Ok);
}
