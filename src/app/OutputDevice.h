#pragma once

#include "AudioDeviceListener.h"
#include "OutputSelection.h"
#include "OwnerContext.h"
#include "Post.h"
#include "WaveHeaderBatch.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Audition;
class CProject;
class CProjectGeneral;
class CSound;
class CWaveRead;
class QAction;
class QWidget;
class TfrmOption;

// The output stimuli play on: the path (wave-out or the low-latency library), its players,
// the driver and device lists, the rate probe and each low-latency device's channel order.
// It is the one place the output selection comes from: every window that plays is
// supplied once (Supply) and follows each change (OutputChanged).
class OutputDevice : public QObject {
    Q_OBJECT
public:
    struct Host {
        // The options dialog, whose device list this fills.
        virtual TfrmOption& Options() = 0;
        // The card tells which device the project plays on.
        virtual void SetDeviceTextOfCard() = 0;

    protected:
        ~Host() = default;
    };

    // The channel-order command (a child of the host's window) is made here. The
    // audition's output is readied ahead of its first play, and forgotten when the driver
    // is loaded anew.
    OutputDevice(OwnerContext& context, Host& host, Audition& audition);
    ~OutputDevice() override;

    // --- public interface -----------------------------------------------------------------
    // The path of the command line ("/mme": wave-out) and its player. Before Prepare the
    // device is not known yet.
    void ChoosePath(bool waveOut);
    // Finds the drivers and the stored device, probes its rates and fills the options'
    // device list; a low-latency path without a usable driver falls back to wave-out.
    void Prepare();
    // False on the low-latency path without a usable driver.
    bool HasOutput();
    const OutputSelection& Selection() const { return output; }
    bool UsesWaveOut() const { return output.useMME; }
    CSound* Sound() const { return sound.get(); }
    CWaveRead* WaveRead() const { return waveRead.get(); }
    // Hands player the selection now and on each change, for as long as player lives.
    void Supply(QObject* player, const std::function<void(const OutputSelection&)>& apply);
    // The options' mono setting: a mono file plays on the first two outputs.
    void SetMono2Stereo(bool on);
    // The project's stored device matched against the drivers of this machine (the
    // first driver when it is missing); true when the project's device was changed.
    bool MatchProjectDevice(CProjectGeneral& general);
    // The rates and output counts the device plays, where no device can be probed (the
    // editors' tests, which need an output that plays 44.1 kHz only); players follow.
    void AssumeFormats(const DeviceFormatMap& formats);
    // The players go (at the window's end).
    void Close();
    // The name of output device `deviceId` on the path in use, as listed when the output
    // was prepared (empty for a device not listed): asking ALSA or the driver registry
    // again would wait on their configuration files, or a drive, on the window thread.
    QString DeviceName(int32_t deviceId) const;
    // The menu command of the channel order; enabled on the low-latency path only.
    QAction* ChannelOrderCommand() const { return actASIOSetting; }

    // --- handlers and steps ---------------------------------------------------------------
    void ProbeSampleRates();
    int32_t ListAsioDrivers(QStringList* list);
    void FillDeviceList();
    void LoadAsioChannelOrder(const QString& name);
    void SaveAsioChannelOrder(const QString& name);
    void actASIOSettingExecute();
    // The device of the options dialog's list entry becomes the output device.
    void ApplyOutputDevice(int index);
    // The list entry of the selected device (the first when it is not listed); -1 when
    // the list is empty.
    int SelectedDeviceIndex() const;
    // Readies the low-latency output ahead of the first play (memory, threads, the
    // driver's connections), so that the first audition starts as fast as the ones after
    // it; nothing on the wave-out path. The output must be prepared.
    void WarmUpOutput();
    void OnDeviceChange(intptr_t wParam, intptr_t lParam);

signals:
    void OutputChanged(const OutputSelection& output);

private:
    // Tells every player of a changed selection.
    void Publish();
    // Calls use with the rate of the project's first stimulus when the output plays it (0
    // when it does not, or there is none): its header is read off the window thread as the
    // latest request of kind.
    void FirstStimulusRate(WaveHeaderBatch::Requests& kind, std::function<void(int rate)> use);
    // Stops and frees the reader; one stuck in a file read is let go unfreed, its thread
    // still running, rather than hang the window on its destructor.
    void DropReader();
    // The same for the wave-out player.
    void DropSound();

    OwnerContext& context;
    // The first-stimulus checks of the probe and of the warm-up, for the project open now.
    WaveHeaderBatch::Requests rateForProbe;
    WaveHeaderBatch::Requests rateForWarmUp;
    Host& host;
    Audition& audition;
    OutputSelection output;
    std::unique_ptr<CSound> sound;       // wave-out path only
    std::unique_ptr<CWaveRead> waveRead; // low-latency path only
    std::vector<int32_t> asioDriverIndexes;
    QStringList asioDriverNames;           // of each of asioDriverIndexes
    QStringList waveOutNames;              // of each wave-out device, by its id
    QStringList deviceNames;               // the options dialog's device list, in its order
    std::vector<int32_t> waveOutDeviceIds; // device of each entry of the device list (-1 "default")
    AudioDeviceListener deviceListener;
    QAction* actASIOSetting = nullptr;
};
