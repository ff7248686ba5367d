/*
 * Turns a WavLayout and a block of sample bytes into a RIFF WAVE image, little-endian throughout,
 * and can write it to a file. MakeWav builds the body first: form type, the chunks before fmt,
 * fmt, the chunks before data, data, then the chunks after data. Building the body first lets the
 * RIFF size default to the body's length before "RIFF" and that size are put in front. fmtPayload
 * fills the format fields from the layout, derives block align and byte rate when they are not
 * given, and then pads or cuts the result to fmtChunkSize.
 */
#include "WavWriter.h"

#include <QFile>

namespace {

// Low byte first: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Two halves, low half first: 44100 (0x0000AC44) becomes 44 AC 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

// Always exactly four bytes: a shorter id is padded with spaces ("fmt" gives "fmt "), and a longer
// one is cut to its first four characters.
void putId(std::vector<uint8_t>& out, const std::string& id) {
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}

// The size field defaults to the payload size, while the payload is always written in full, so a
// sizeField that lies still leaves the real bytes in place. An odd payload gets a zero pad byte
// that the size field does not count, which keeps the next chunk on an even offset: a 3-byte
// payload takes 8 + 3 + 1 = 12 bytes.
void putChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& payload,
              std::optional<uint32_t> sizeField = std::nullopt) {
    putId(out, id);
    put32(out, sizeField.value_or(uint32_t(payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        out.push_back(0);
}

std::vector<uint8_t> fmtPayload(const WavLayout& s) {
    std::vector<uint8_t> f;
    // The default is frameBytes: stereo 16-bit gives 2 * 2 = 4.
    const uint16_t align = s.blockAlign.value_or(uint16_t(s.frameBytes()));
    put16(f, s.formatTag);
    put16(f, s.channels);
    put32(f, s.sampleRate);
    // The default is sampleRate * align in 32-bit arithmetic: 44100 * 4 = 176400.
    put32(f, s.byteRate.value_or(s.sampleRate * align));
    put16(f, align);
    put16(f, s.bitsPerSample);
    // The extension size is written only when the fmt chunk has room for it. It is 22 for 40 bytes
    // or more, otherwise fmtChunkSize - 18: 18 gives 0 and 30 gives 12.
    if (s.fmtChunkSize >= 18)
        put16(f, uint16_t(s.fmtChunkSize >= 40 ? 22 : s.fmtChunkSize - 18));
    if (s.fmtChunkSize >= 40) {
        put16(f, s.validBits ? s.validBits : s.bitsPerSample);
        put32(f, s.channelMask);
        // SubFormat picks the first four bytes of the sub-format field, and the 12 fixed bytes
        // follow.
        const uint32_t data1 = s.subFormat == WavLayout::SubFormat::Pcm     ? 1
                               : s.subFormat == WavLayout::SubFormat::Float ? 3
                                                                            : 0x12345678;
        put32(f, data1);
        const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        f.insert(f.end(), tail, tail + 12);
    }
    // Pads with zeros up to fmtChunkSize, or cuts below it: a size of 14 drops bitsPerSample, and
    // 30 adds 12 zero bytes after the 18 written.
    f.resize(s.fmtChunkSize, 0);
    return f;
}

} // namespace

// The other fields keep their member defaults, so the format tag is 1 and the fmt chunk is 16
// bytes.
WavLayout WavLayout::pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WavLayout s;
    s.channels = channels;
    s.sampleRate = rate;
    s.bitsPerSample = bits;
    return s;
}

WavLayout WavLayout::floating(uint16_t channels, uint32_t rate, uint16_t bits) {
    WavLayout s = pcm(channels, rate, bits);
    s.formatTag = 3;
    return s;
}

WavLayout WavLayout::extensible(uint16_t channels, uint32_t rate, uint16_t bits, SubFormat sub) {
    WavLayout s = pcm(channels, rate, bits);
    s.formatTag = 0xFFFE;
    // A size of 40 is what makes fmtPayload write the extension block.
    s.fmtChunkSize = 40;
    s.subFormat = sub;
    return s;
}

std::vector<uint8_t> MakeWav(const WavLayout& layout, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> body;
    putId(body, layout.formType);
    for (const WavChunk& c : layout.beforeFmt)
        putChunk(body, c.id, c.payload);
    putChunk(body, "fmt ", fmtPayload(layout));
    for (const WavChunk& c : layout.beforeData)
        putChunk(body, c.id, c.payload);
    // Without data the chunk is left out entirely. dataSizeField changes only the size written,
    // not the bytes.
    if (layout.withData)
        putChunk(body, "data", data, layout.dataSizeField);
    for (const WavChunk& c : layout.afterData)
        putChunk(body, c.id, c.payload);
    std::vector<uint8_t> file;
    putId(file, "RIFF");
    // The size counts everything after this field. For plain PCM with n even bytes of data it is 4
    // + (8 + 16) + (8 + n) = 36 + n.
    put32(file, layout.riffSizeField.value_or(uint32_t(body.size())));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// False when the file cannot be opened or not every byte is written. An existing file is
// truncated.
bool WriteWav(const QString& path, const WavLayout& layout, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> bytes = MakeWav(layout, data);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
               qint64(bytes.size());
}

std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    // Seed 0 gives the state 1 rather than 0; a zero state would make xorshift produce only zeros.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        // xorshift: cheap and never settles into a short cycle.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each output byte is the top byte of the state.
        out[i] = uint8_t(x >> 24);
    }
    return out;
}
