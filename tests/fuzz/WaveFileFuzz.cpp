// Feeds arbitrary bytes as a WAV file to the chunk parser and the header check: opening
// and reading the whole data chunk must never crash, reads must stay within the data
// size it reported, and a header the check passes has all its data in the file.
#include "CWaveFileIF.h"
#include "FuzzFiles.h"
#include "WaveHeaderCheck.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = fuzzfiles::WorkRoot("wavefuzz") + QStringLiteral("/in.wav");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    CWaveFileIF wav;
    WAVEFORMATEXTENSIBLE format{};
    if (wav.OpenEx(path, 0, &format)) {
        const uint32_t dataSize = wav.GetDataSize();
        char buffer[4096];
        uint64_t total = 0;
        for (;;) {
            const int32_t n = wav.Read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            total += static_cast<uint64_t>(n);
            if (total > dataSize)
                std::abort();
        }
        wav.Close();
    }
    (void)IsWaveFile(path);
    WaveFileFacts facts;
    if (CheckWaveHeader(path, &facts) == WaveFileFit::Playable &&
        (facts.dataHeld != facts.dataDeclared || facts.channels < 1 || facts.rate < 1 ||
         uint64_t(facts.frames) * facts.format.Format.nBlockAlign > facts.dataHeld))
        std::abort();
    return 0;
}
