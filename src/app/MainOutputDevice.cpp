// The output device of the main window: driver list, device list, rate probe and the
// channel order of each low-latency device.
#include "MainUnit.h"

#include "ASIOSettingUnit.h"
#include "CardUnit.h"
#include "Csound.h"
#include "IniFile.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "vantrel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <memory>

namespace {

// Every rate here is offered to the device; the rates it accepts become keys of deviceFormats.
constexpr int ProbeRates[] = {8000,  11025, 16000, 22050,  32000,  44100,  48000,
                              64000, 88200, 96000, 128000, 176400, 192000, 384000};

// No sane device has more; a damaged file must not make us loop for ever.
constexpr int MaxOrderCount = 4096;

// The General section's Count key holds the number of Device<i> sections.
const QString General = QStringLiteral("General");

// An empty result means there is no settings folder, and callers then skip the file.
QString ChannelOrderFile() {
    const QString folder = SettingsFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("tmvasio.ini");
}

// Driver names match with ASCII letters folded only.
QString AsciiLower(const QString& text) {
    // Only A to Z change, so a name such as "Äsio" keeps its Ä.
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

QString DeviceSection(int i) {
    return QStringLiteral("Device") + QString::number(i);
}

QString OrderKey(int j) {
    return QStringLiteral("Order") + QString::number(j);
}

// The first Device<i> section whose name matches, or 0.
int FindDevice(const tamvik::IniFile& ini, const QString& name) {
    // A missing Count reads as 0, so no section is scanned. Example: with Count 2 and Device2's
    // Name "My Driver", looking up "my driver" gives 2. A section without Name reads as empty.
    const int count = ini.ReadInteger(General, QStringLiteral("Count"), 0);
    const QString wanted = AsciiLower(name);
    for (int i = 1; i <= count; ++i)
        if (AsciiLower(ini.ReadString(DeviceSection(i), QStringLiteral("Name"), QString())) == wanted)
            return i;
    return 0;
}

} // namespace

// Rebuilds deviceFormats from nothing. On the wave-out path each rate playable in 16-bit stereo
// maps to 2 channels. Otherwise each rate the driver can sample maps to its output channel count,
// and the driver's rate is then set. That rate is the first stimulus's when the driver can take
// it, else 44100.
void TfrmMain::ProbeSampleRates() {
    deviceFormats.clear();
    if (useMME) {
        const std::vector<int> rates(std::begin(ProbeRates), std::end(ProbeRates));
        for (int rate : PlayableRates(soundDeviceId, rates, 2, 16))
            deviceFormats[rate] = 2;
        return;
    }
    for (int rate : ProbeRates) {
        int inputs = 0;
        int outputs = 0;
        if (VANTREL_CanSample(rate) == 1 && VANTREL_GetNumberOfChannels(&inputs, &outputs) == 1)
            deviceFormats[rate] = outputs;
    }
    const QString folder = project.GetWorkFolder();
    // With no work folder the driver's rate is left unchanged.
    if (folder.isEmpty())
        return;
    int rate = 0;
    const CStimuli* stimuli = project.GetStimuli();
    if (stimuli->GetCount() > 0 &&
        ProbeWaveFile(folder + (*stimuli)[0].fileName, nullptr, nullptr, &rate, nullptr)) {
        VANTREL_SetSample(VANTREL_CanSample(rate) == 1 ? rate : 44100);
    } else if (VANTREL_CanSample(44100) == 1) {
        VANTREL_SetSample(44100);
    }
}

// Drivers that fail to initialise or to report channels are skipped. asioDriverIndexes maps list
// positions to driver indexes: if driver 1 of 0, 1, 2 fails, the indexes are {0, 2}, so position 1
// is driver 2.
int32_t TfrmMain::ListAsioDrivers(QStringList* list) {
    asioDriverIndexes.clear();
    if (list)
        list->clear();
    const int count = VANTREL_GetNumberOfAsioDrivers();
    for (int i = 0; i < count; ++i) {
        if (VANTREL_AsioDriverInitialize(i) != 1)
            continue;
        char name[256] = {};
        VANTREL_GetAsioDriverName(i, name, sizeof name);
        int inputs = 0;
        int outputs = 0;
        if (VANTREL_GetNumberOfChannels(&inputs, &outputs) != 1)
            continue;
        asioDriverIndexes.push_back(i);
        if (list)
            list->append(QString::fromLocal8Bit(name));
    }
    // Initialising the drivers in turn leaves the last one loaded, so the chosen driver is loaded
    // again. With a single driver, that driver was the last one initialised.
    if (count > 1)
        VANTREL_AsioDriverInitialize(soundDeviceId);
    return static_cast<int32_t>(asioDriverIndexes.size());
}

// The positions of the combo items match waveOutDeviceIds or asioDriverIndexes.
void TfrmMain::FillDeviceList() {
    QComboBox* combo = frmOption->cboSndDevice;
    combo->clear();
    QStringList items;
    if (useMME) {
        // ALSA's "default" comes first: it is what a user who chose nothing hears, where the
        // first device of the list may well be the silent "null".
        waveOutDeviceIds.assign(1, -1);
        items.append(QStringLiteral("default"));
        const std::vector<WaveOutCaps> devices = ListWaveOutDevices();
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].pcmName == QLatin1String("default")) {
                items.front() = devices[i].productName;
                continue;
            }
            waveOutDeviceIds.push_back(int32_t(i));
            items.append(devices[i].productName);
        }
        frmOption->lblSndDriver->setText(QStringLiteral("[ALSA]"));
    } else {
        // With no driver the combo stays empty and soundDeviceId is left unchanged.
        if (ListAsioDrivers(&items) == 0)
            return;
        frmOption->lblSndDriver->setText(QStringLiteral("[ASIO]"));
    }
    combo->addItems(items);
    int selected = 0;
    // The match ignores case and surrounding spaces. With no match, position 0 is chosen.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).trimmed().compare(soundDeviceName.trimmed(), Qt::CaseInsensitive) == 0) {
            selected = int(i);
            break;
        }
    }
    combo->setCurrentIndex(items.isEmpty() ? -1 : selected);
    // The items are never empty here, so the selected position always has an id.
    soundDeviceId = useMME ? waveOutDeviceIds[size_t(selected)] : asioDriverIndexes[size_t(selected)];
}

// An index outside the combo is ignored. Otherwise the name and id are taken, the rates are probed
// again, and the selection is shared, recorded in the project and shown on the card.
void TfrmMain::ApplyOutputDevice(int index) {
    QComboBox* combo = frmOption->cboSndDevice;
    if (index < 0 || index >= combo->count())
        return;
    soundDeviceName = combo->itemText(index);
    SaveAsioSetting(soundDeviceName);
    if (useMME) {
        if (size_t(index) < waveOutDeviceIds.size())
            soundDeviceId = waveOutDeviceIds[size_t(index)];
    } else if (size_t(index) < asioDriverIndexes.size()) {
        soundDeviceId = asioDriverIndexes[size_t(index)];
        // The channel order is read before the driver is initialised again.
        LoadAsioChannelOrder(soundDeviceName);
        VANTREL_AsioDriverInitialize(soundDeviceId);
    }
    ProbeSampleRates();
    ShareOutputSelection();
    project.GetGeneral()->soundDevice = soundDeviceId;
    SetDeviceTextOfCard();
    // The driver was loaded anew: ready it again once the options are all applied.
    playback.ForgetWarmUp();
    // A zero timeout runs the warm-up only after control returns to the event loop.
    QTimer::singleShot(0, this, &TfrmMain::WarmUpOutput);
}

void TfrmMain::WarmUpOutput() {
    // The output is chosen once the window is up: warm it up right after that.
    if (!outputPrepared) {
        // Until the output is prepared, the method connects itself to started and returns.
        // Single-shot and unique flags mean that several early calls leave one queued run.
        connect(this, &TfrmMain::started, this, &TfrmMain::WarmUpOutput,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    // The wave-out path needs no warm-up.
    if (useMME)
        return;
    ShareOutputSelection();
    // The rate ProbeSampleRates set the device to: the first stimulus's, else 44100, else
    // the device's only one.
    int rate = 0;
    const QString folder = project.GetWorkFolder();
    const CStimuli* stimuli = project.GetStimuli();
    int stimulusRate = 0;
    if (!folder.isEmpty() && stimuli->GetCount() > 0 &&
        ProbeWaveFile(folder + (*stimuli)[0].fileName, nullptr, nullptr, &stimulusRate, nullptr) &&
        deviceFormats.count(stimulusRate) != 0)
        rate = stimulusRate;
    else if (deviceFormats.count(44100) != 0)
        rate = 44100;
    else if (deviceFormats.size() == 1)
        rate = deviceFormats.begin()->first;
    // With no usable stimulus, no 44100 and several rates (say 48000 and 96000), rate stays 0 and
    // nothing is warmed up.
    if (rate > 0)
        playback.WarmUp(rate);
}

void TfrmMain::LoadAsioChannelOrder(const QString& name) {
    // The order is cleared first, so an unknown device or a missing file leaves it empty.
    asioChannelOrder.clear();
    const QString path = ChannelOrderFile();
    if (path.isEmpty())
        return;
    tamvik::IniFile ini;
    ini.LoadFromFile(path);
    const int device = FindDevice(ini, name);
    if (device == 0)
        return;
    const QString section = DeviceSection(device);
    // A missing OrderCount reads as -1 and the loop does not run. Missing or negative Order keys
    // are skipped: with OrderCount 3 and no Order2, the order is Order1 then Order3.
    const int count = std::min(ini.ReadInteger(section, QStringLiteral("OrderCount"), -1), MaxOrderCount);
    for (int j = 1; j <= count; ++j) {
        const int channel = ini.ReadInteger(section, OrderKey(j), -1);
        if (channel >= 0)
            asioChannelOrder.push_back(channel);
    }
}

void TfrmMain::SaveAsioChannelOrder(const QString& name) {
    // If the settings folder cannot be made, nothing is saved.
    if (!CreateSettingsFolder())
        return;
    tamvik::IniFile ini(ChannelOrderFile());
    const int device = FindDevice(ini, name);
    const int n = static_cast<int>(asioChannelOrder.size());
    QString section;
    // An unknown device is appended as Device<Count+1>, and Count is raised after its keys are
    // written.
    if (device == 0) {
        const int count = ini.ReadInteger(General, QStringLiteral("Count"), 0);
        section = DeviceSection(count + 1);
        ini.WriteString(section, QStringLiteral("Name"), name);
        ini.WriteInteger(section, QStringLiteral("OrderCount"), n);
        for (int j = 1; j <= n; ++j)
            ini.WriteInteger(section, OrderKey(j), asioChannelOrder[size_t(j - 1)]);
        ini.WriteInteger(General, QStringLiteral("Count"), count + 1);
    } else {
        section = DeviceSection(device);
        // The old keys are deleted first, so a shorter order leaves no stale entries: going from 4
        // to 2 removes Order3 and Order4.
        const int old = std::min(ini.ReadInteger(section, QStringLiteral("OrderCount"), -1), MaxOrderCount);
        for (int j = 1; j <= old; ++j)
            ini.DeleteKey(section, OrderKey(j));
        for (int j = 1; j <= n; ++j)
            ini.WriteInteger(section, OrderKey(j), asioChannelOrder[size_t(j - 1)]);
        ini.WriteInteger(section, QStringLiteral("OrderCount"), n);
    }
    // The file is written once, after all changes.
    ini.UpdateFile();
}

void TfrmMain::actASIOSettingExecute() {
    auto dialog = std::make_unique<TfrmASIOSetting>(this);
    char name[256] = {};
    int inputs = 0;
    int outputs = 0;
    // If the driver cannot be initialised, named or asked for channels, the dialog is never shown
    // and is destroyed on return.
    if (VANTREL_AsioDriverInitialize(soundDeviceId) != 1 ||
        VANTREL_GetAsioDriverName(soundDeviceId, name, sizeof name) <= 0 ||
        VANTREL_GetNumberOfChannels(&inputs, &outputs) != 1)
        return;
    const QString driverName = QString::fromLocal8Bit(name);
    dialog->stxDeviceName->setText(driverName);

    std::vector<OutputChannelLabel> labels;
    for (int c = 0; c < outputs; ++c) {
        ChannelInformation info{};
        // Channels whose information call fails get no label. A label reads like "1:" followed by
        // the channel name, which is cut at the buffer's size when no terminator is found.
        if (VANTREL_GetOutputChannelInformation(c, &info) == 1)
            labels.emplace_back(
                c, QString::number(c + 1) + QLatin1Char(':') +
                       QString::fromLocal8Bit(info.name, int(qstrnlen(info.name, sizeof info.name))));
    }
    // The dialog points at this local vector, which lives only until this method returns; the
    // dialog runs modally inside it.
    dialog->channelLabels = &labels;
    dialog->FillOrder(asioChannelOrder);
    if (dialog->exec() != QDialog::Accepted)
        return;
    asioChannelOrder = dialog->Order();
    // The order is stored under the name the driver reports.
    SaveAsioChannelOrder(driverName);
    ShareOutputSelection();
}

// Run after each output change, so the card, if it exists, and the playback hold the same
// selection, with mono2Stereo and the current sound and wave reader.
void TfrmMain::ShareOutputSelection() {
    output.mono2Stereo = mono2Stereo;
    if (TfrmCard* frmCard = stimulusList->Card())
        frmCard->output = output;
    playback.output = output;
    playback.sound = sound.get();
    playback.waveRead = waveRead.get();
}
