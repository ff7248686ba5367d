// The output device of the main window: driver list, device list, rate probe and the
// channel order of each low-latency device.
#include "OutputDevice.h"

#include "Audition.h"
#include "StimulusPlayback.h"
#include "WaveHeaderBatch.h"

#include "ASIOSettingUnit.h"
#include "ChannelOrderFile.h"
#include "Cproject.h"
#include "Csound.h"
#include "Cwaveread.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "vantrel.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

constexpr int ProbeRates[] = {8000,  11025, 16000, 22050,  32000,  44100,  48000,
                              64000, 88200, 96000, 128000, 176400, 192000, 384000};

} // namespace

OutputDevice::OutputDevice(OwnerContext& shared, Host& owner, Audition& player)
    : context(shared), rateForProbe([this] {
          return WaveHeaderBatch::Subject{context.Project().Identity(), 0};
      }),
      rateForWarmUp([this] {
          return WaveHeaderBatch::Subject{context.Project().Identity(), 0};
      }),
      host(owner), audition(player) {
    actASIOSetting = new QAction(context.Window());
    actASIOSetting->setObjectName(QStringLiteral("actASIOSetting"));
    context.Window()->addAction(actASIOSetting);
    // The output path is found once the window has been painted (Prepare): until then its
    // channel order cannot be set.
    actASIOSetting->setEnabled(false);
    connect(actASIOSetting, &QAction::triggered, this, &OutputDevice::actASIOSettingExecute);
    deviceListener.window = context.handle();
}

OutputDevice::~OutputDevice() {
    Close();
}

void OutputDevice::ChoosePath(bool waveOut) {
    output.useMME = waveOut;
    if (waveOut)
        sound = std::make_unique<CSound>();
    else
        waveRead = std::make_unique<CWaveRead>();
    output.asioChannelOrder.clear();
    asioDriverIndexes.clear();
    output.deviceFormats.clear();
}

void OutputDevice::Prepare() {
    output.soundDeviceId = output.useMME ? -1 : 0; // ALSA's "default" until the stored device is known
    if (!output.useMME) {
        VANTREL_SetNotifyFlag(VANTREL_NOTIFY_HOST);
        output.asioBlockFrames = 96000;
        if (ListAsioDrivers(nullptr) == 0) {
            // No usable driver: the wave-out path, without a word.
            DropReader();
            output.useMME = true;
            sound = std::make_unique<CSound>();
            output.soundDeviceId = -1;
        } else {
            output.soundDeviceId = asioDriverIndexes.front();
            LoadAsioChannelOrder(output.soundDeviceName);
            VANTREL_AsioDriverInitialize(output.soundDeviceId);
        }
    }
    ProbeSampleRates();
    // The channel order belongs to the low-latency path only.
    actASIOSetting->setEnabled(!output.useMME);

    LoadAsioSetting(output.soundDeviceName);
    FillDeviceList();
    if (output.useMME) {
        if (output.soundDeviceId != -1) // the default device was probed above
            ProbeSampleRates();
    } else {
        // The stored device is known only now: play through it with its own channel
        // order and rates, not those of the nameless first device probed above.
        VANTREL_AsioDriverInitialize(output.soundDeviceId);
        LoadAsioChannelOrder(output.soundDeviceName);
        ProbeSampleRates();
    }
    Publish();
}

bool OutputDevice::HasOutput() {
    return output.useMME || ListAsioDrivers(nullptr) != 0;
}

bool OutputDevice::MatchProjectDevice(CProjectGeneral& general) {
    bool deviceChanged = false;
    if (output.useMME) {
        // -1 is ALSA's "default", where an unknown device falls back to.
        if (general.soundDevice < -1 || general.soundDevice >= waveOutNames.size()) {
            general.soundDevice = -1;
            deviceChanged = true;
        }
        // The output plays on through the same device, whose rates are known unless its
        // probe found none (it was busy, say): it is not opened again on the window thread.
        if (output.deviceFormats.empty())
            ProbeSampleRates();
    } else {
        QStringList names;
        ListAsioDrivers(&names);
        bool found = false;
        if (!general.soundDeviceName.isEmpty() && !names.isEmpty()) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names.at(i).compare(general.soundDeviceName, Qt::CaseInsensitive) == 0) {
                    general.soundDevice = asioDriverIndexes[static_cast<size_t>(i)];
                    found = true;
                    break;
                }
            }
        }
        const bool known = std::find(asioDriverIndexes.begin(), asioDriverIndexes.end(),
                                     general.soundDevice) != asioDriverIndexes.end();
        if (!found && !known && !asioDriverIndexes.empty()) {
            general.soundDevice = asioDriverIndexes.front();
            deviceChanged = true;
        }
        LoadAsioChannelOrder(output.soundDeviceName);
        VANTREL_AsioDriverInitialize(output.soundDeviceId);
        ProbeSampleRates();
    }
    Publish();
    return deviceChanged;
}

QString OutputDevice::DeviceName(int32_t deviceId) const {
    if (output.useMME) {
        if (deviceId == -1)
            return QStringLiteral("default");
        return deviceId >= 0 && deviceId < waveOutNames.size() ? waveOutNames.at(deviceId) : QString();
    }
    const auto at = std::find(asioDriverIndexes.begin(), asioDriverIndexes.end(), deviceId);
    return at == asioDriverIndexes.end() ? QString() : asioDriverNames.at(at - asioDriverIndexes.begin());
}

void OutputDevice::Close() {
    // A play's start may still be at the players: it ends within its bounds.
    StimulusPlayback::GiveUpStarts();
    if (output.useMME) {
        DropSound();
    } else {
        DropReader();
    }
    output.deviceFormats.clear();
}

void OutputDevice::DropReader() {
    // Its destructor ends the thread, or leaves one held by a read that does not return
    // to end itself once the read does.
    waveRead.reset();
}

void OutputDevice::DropSound() {
    // Its destructor ends the thread, or leaves one held by a read that does not return
    // to end itself once the read does.
    sound.reset();
}

void OutputDevice::ProbeSampleRates() {
    output.deviceFormats.clear();
    if (output.useMME) {
        const std::vector<int> rates(std::begin(ProbeRates), std::end(ProbeRates));
        for (int rate : PlayableRates(output.soundDeviceId, rates, 2, 16))
            output.deviceFormats[rate] = 2;
        return;
    }
    for (int rate : ProbeRates) {
        int inputs = 0;
        int outputs = 0;
        if (VANTREL_CanSample(rate) == 1 && VANTREL_GetNumberOfChannels(&inputs, &outputs) == 1)
            output.deviceFormats[rate] = outputs;
    }
    if (context.Project().GetWorkFolder().isEmpty())
        return;
    // 44100 until the first stimulus's header is read, then its rate.
    if (VANTREL_CanSample(44100) == 1)
        VANTREL_SetSample(44100);
    FirstStimulusRate(rateForProbe, [](int rate) {
        if (rate > 0 && VANTREL_CanSample(rate) == 1 && VANTREL_IsWorking() != 1)
            VANTREL_SetSample(rate);
    });
}

void OutputDevice::FirstStimulusRate(WaveHeaderBatch::Requests& kind, std::function<void(int rate)> use) {
    const QString folder = context.Project().GetWorkFolder();
    const CStimuli* stimuli = context.Project().GetStimuli();
    if (folder.isEmpty() || stimuli->GetCount() == 0 || (*stimuli)[0].fileName.isEmpty()) {
        kind.Drop();
        use(0);
        return;
    }
    WaveHeaderBatch::Start(kind, {folder + (*stimuli)[0].fileName},
                           [this, use = std::move(use)](const std::vector<WaveHeaderBatch::Result>& r) {
                               const WaveHeaderBatch::Result& first = r.front();
                               const bool plays =
                                   first.fit == WaveFileFit::Playable &&
                                   FitWaveFactsToDevice(output, first.facts) == WaveFileFit::Playable;
                               use(plays ? first.facts.rate : 0);
                           });
}

int32_t OutputDevice::ListAsioDrivers(QStringList* list) {
    asioDriverIndexes.clear();
    asioDriverNames.clear();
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
        asioDriverNames.append(QString::fromLocal8Bit(name));
        if (list)
            list->append(asioDriverNames.back());
    }
    if (count > 1)
        VANTREL_AsioDriverInitialize(output.soundDeviceId);
    return static_cast<int32_t>(asioDriverIndexes.size());
}

void OutputDevice::FillDeviceList() {
    deviceNames.clear();
    QString driver;
    if (output.useMME) {
        // ALSA's "default" comes first: it is what a user who chose nothing hears, where the
        // first device of the list may well be the silent "null".
        waveOutDeviceIds.assign(1, -1);
        deviceNames.append(QStringLiteral("default"));
        const std::vector<WaveOutCaps> devices = ListWaveOutDevices();
        waveOutNames.clear();
        for (const WaveOutCaps& device : devices)
            waveOutNames.append(device.productName);
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].pcmName == QLatin1String("default")) {
                deviceNames.front() = devices[i].productName;
                continue;
            }
            waveOutDeviceIds.push_back(int32_t(i));
            deviceNames.append(devices[i].productName);
        }
        driver = QStringLiteral("[ALSA]");
    } else {
        driver = QStringLiteral("[ASIO]");
        ListAsioDrivers(&deviceNames);
    }
    const int selected = SelectedDeviceIndex();
    host.Options().SetDevices(deviceNames, selected, driver);
    if (selected < 0)
        return;
    output.soundDeviceId =
        output.useMME ? waveOutDeviceIds[size_t(selected)] : asioDriverIndexes[size_t(selected)];
}

int OutputDevice::SelectedDeviceIndex() const {
    if (deviceNames.isEmpty())
        return -1;
    for (qsizetype i = 0; i < deviceNames.size(); ++i) {
        if (deviceNames.at(i).trimmed().compare(output.soundDeviceName.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return 0;
}

void OutputDevice::ApplyOutputDevice(int index) {
    if (index < 0 || index >= deviceNames.size())
        return;
    output.soundDeviceName = deviceNames.at(index);
    SaveAsioSetting(output.soundDeviceName);
    if (output.useMME) {
        if (size_t(index) < waveOutDeviceIds.size())
            output.soundDeviceId = waveOutDeviceIds[size_t(index)];
    } else if (size_t(index) < asioDriverIndexes.size()) {
        output.soundDeviceId = asioDriverIndexes[size_t(index)];
        LoadAsioChannelOrder(output.soundDeviceName);
        VANTREL_AsioDriverInitialize(output.soundDeviceId);
    }
    ProbeSampleRates();
    Publish();
    context.Project().GetGeneral()->soundDevice = output.soundDeviceId;
    host.SetDeviceTextOfCard();
    // The driver was loaded anew: ready it again once the options are all applied.
    audition.ForgetWarmUp();
    QTimer::singleShot(0, this, &OutputDevice::WarmUpOutput);
}

void OutputDevice::WarmUpOutput() {
    if (output.useMME)
        return;
    // The rate ProbeSampleRates set the device to: the first stimulus's, else 44100, else
    // the device's only one.
    FirstStimulusRate(rateForWarmUp, [this](int stimulusRate) {
        if (output.useMME)
            return;
        int rate = 0;
        if (stimulusRate > 0 && output.deviceFormats.count(stimulusRate) != 0)
            rate = stimulusRate;
        else if (output.deviceFormats.count(44100) != 0)
            rate = 44100;
        else if (output.deviceFormats.size() == 1)
            rate = output.deviceFormats.begin()->first;
        if (rate > 0)
            audition.WarmUp(rate);
    });
}

void OutputDevice::LoadAsioChannelOrder(const QString& name) {
    output.asioChannelOrder = ReadChannelOrder(name);
}

void OutputDevice::SaveAsioChannelOrder(const QString& name) {
    WriteChannelOrder(name, output.asioChannelOrder);
}

void OutputDevice::actASIOSettingExecute() {
    auto dialog = std::make_unique<TfrmASIOSetting>(context.Window());
    char name[256] = {};
    int inputs = 0;
    int outputs = 0;
    if (VANTREL_AsioDriverInitialize(output.soundDeviceId) != 1 ||
        VANTREL_GetAsioDriverName(output.soundDeviceId, name, sizeof name) <= 0 ||
        VANTREL_GetNumberOfChannels(&inputs, &outputs) != 1)
        return;
    ChannelOrderSetting setting;
    setting.deviceName = QString::fromLocal8Bit(name);
    for (int c = 0; c < outputs; ++c) {
        ChannelInformation info{};
        if (VANTREL_GetOutputChannelInformation(c, &info) == 1)
            setting.channels.emplace_back(
                c, QString::number(c + 1) + QLatin1Char(':') +
                       QString::fromLocal8Bit(info.name, int(qstrnlen(info.name, sizeof info.name))));
    }
    setting.storedOrder = output.asioChannelOrder;
    dialog->SetValues(setting);
    if (dialog->exec() != QDialog::Accepted)
        return;
    output.asioChannelOrder = dialog->Order();
    SaveAsioChannelOrder(setting.deviceName);
    Publish();
}

void OutputDevice::Publish() {
    emit OutputChanged(output);
}

void OutputDevice::Supply(QObject* player, const std::function<void(const OutputSelection&)>& apply) {
    apply(output);
    connect(this, &OutputDevice::OutputChanged, player, apply);
}

void OutputDevice::AssumeFormats(const DeviceFormatMap& formats) {
    output.deviceFormats = formats;
    Publish();
}

void OutputDevice::SetMono2Stereo(bool on) {
    output.mono2Stereo = on;
    Publish();
}

void OutputDevice::OnDeviceChange(intptr_t, intptr_t) {
    // The output device changes only through the options and the output settings.
}
