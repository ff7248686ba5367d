/*
 * Gives ALSA a private user configuration: writes a .asoundrc into a fresh test folder, points
 * HOME at that folder and frees ALSA's cached global configuration so the next ALSA call reads the
 * new file. The destructor puts HOME back and frees the cache again, so later code reads the old
 * configuration. deviceIndex counts PCM hints the same way the output device list is built.
 */
#include "AlsaTestHome.h"

#include <QFile>

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>

// HOME is saved here, before the body changes it, so the destructor can restore it.
AlsaTestHome::AlsaTestHome(Default playsTo) : m_oldHome(qgetenv("HOME")) {
    const QString silentFile = QStringLiteral(R"(pcm.!default {
  type file
  slave.pcm "null"
  file "%1"
  format "raw"
}
)")
                                   .arg(defaultFile());
    // What ALSA's default amounts to without a sound card: the card it names is missing.
    const QString missingCard = QStringLiteral(R"(pcm.!default {
  type hw
  card "TamvikNoSuchCard"
}
)");
    const QString others = QStringLiteral(R"(pcm.tvfile {
  type file
  slave.pcm "null"
  file "%1"
  format "raw"
  hint { show on description "Tamvik test file" }
}
pcm.tvlinear {
  type linear
  slave { pcm "null" format S16_LE }
  hint { show on description "Tamvik test integer only" }
}
pcm.tvcapture {
  type null
  hint { show on description "Tamvik test capture|IOIDInput" }
}
pcm.tvjackraw {
  type jack
  playback_ports {
    0 { @func getenv vars [ TVJACK_OUT_1 ] default "system:playback_1" }
    1 { @func getenv vars [ TVJACK_OUT_2 ] default "system:playback_2" }
  }
}
pcm.tvjack {
  type plug
  slave.pcm "tvjackraw"
  hint { show on description "Tamvik test JACK" }
}
)")
                               .arg(file());
    // The default block depends on playsTo; the named test PCMs are appended in both cases.
    const QString rc = (playsTo == Default::NoSoundCard ? missingCard : silentFile) + others;
    QFile out(m_dir.file(QStringLiteral(".asoundrc")));
    // If the file cannot be opened, nothing is written, but HOME is still moved to the folder.
    if (out.open(QIODevice::WriteOnly))
        out.write(rc.toUtf8());
    out.close();
    qputenv("HOME", m_dir.path().toUtf8());
    // Without this, a configuration ALSA had already loaded would stay in use and the new HOME
    // would be ignored.
    snd_config_update_free_global();
}

AlsaTestHome::~AlsaTestHome() {
    qputenv("HOME", m_oldHome);
    snd_config_update_free_global();
}

// Returns -2 both when the hints cannot be listed and when the name is not found. Only hints with
// a NAME and with no IOID or an IOID of "Output" are counted, so the capture-only hint (IOID
// Input) neither matches nor shifts later indices. The loop stops at the first match.
int AlsaTestHome::deviceIndex(const QString& name) {
    void** hints = nullptr;
    int index = -2;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return index;
    int i = 0;
    for (void** h = hints; *h != nullptr && index == -2; ++h) {
        char* n = snd_device_name_get_hint(*h, "NAME");
        char* io = snd_device_name_get_hint(*h, "IOID");
        if (n != nullptr && (io == nullptr || std::strcmp(io, "Output") == 0)) {
            if (name == QString::fromUtf8(n))
                index = i;
            ++i;
        }
        free(n);
        free(io);
    }
    snd_device_name_free_hint(hints);
    return index;
}
