/*
 * Implements the per-output byte storage on top of SpscRing, plus a typed layer that converts
 * caller samples into the channel's driver sample type as they are written. Every write goes
 * through Writable, which caps the request at the free space in stream mode or at the whole
 * capacity in loop mode. Produce then copies or converts each contiguous segment of the ring.
 * Played and written counts are byte totals, reduced to an offset within the block in loop mode
 * and divided by the sample size for the typed counts.
 */
#include "COutputStorageRT.h"

#include "SampleConversion.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vantrel {

COutputStorageBaseRT::~COutputStorageBaseRT() = default;

// A zero size returns 0 without touching the ring, so any existing block stays as it was.
int32_t COutputStorageBaseRT::Allocate(uint32_t bytes) {
    if (bytes == 0)
        return 0;
    if (!ring.Allocate(bytes))
        return -1;
    return static_cast<int32_t>(bytes);
}

void COutputStorageBaseRT::Free() {
    ring.Free();
    loop = false;
}

void COutputStorageBaseRT::Rewind(bool all) {
    if (all)
        ring.Clear(true);
    else
        ring.SetConsumed(0);
}

uint64_t COutputStorageBaseRT::GetPlayedBytes() const {
    const uint64_t total = ring.Consumed();
    const size_t size = ring.Capacity();
    if (size == 0)
        return 0;
    // Loop mode reports the offset within the block: 10000 bytes consumed from a 4096-byte block
    // gives 1808.
    return loop ? total % size : total;
}

uint64_t COutputStorageBaseRT::GetWrittenBytes() const {
    const uint64_t total = ring.Produced();
    const size_t size = ring.Capacity();
    if (!loop || size == 0)
        return total;
    // A loop block written exactly full counts its whole laps, else the offset.
    return total % size == 0 ? total : total % size;
}

uint32_t COutputStorageBaseRT::Writable(uint32_t n) const {
    // Loop mode ignores the free space because its writes overwrite. In stream mode, asking for
    // 300 bytes with 100 free gets 100.
    const size_t limit = loop ? ring.Capacity() : ring.Writable();
    return static_cast<uint32_t>(std::min<size_t>(n, limit));
}

uint32_t COutputStorageBaseRT::WriteBytes(const void* source, uint32_t n) {
    if (source == nullptr || n == 0 || !ring.HasStorage())
        return 0;
    const auto* in = static_cast<const uint8_t*>(source);
    return static_cast<uint32_t>(ring.Produce(
        Writable(n), [in](uint8_t* to, size_t at, size_t bytes) { std::memcpy(to, in + at, bytes); }));
}

COutputStorageRT::~COutputStorageRT() = default;

// The packed 24-bit types are not listed, so they are refused.
bool COutputStorageRT::SetType(int type) {
    switch (type) {
    case kInt16MSB:
    case kInt32MSB:
    case kFloat32MSB:
    case kFloat64MSB:
    case kInt32MSB16:
    case kInt32MSB18:
    case kInt32MSB20:
    case kInt32MSB24:
    case kInt16LSB:
    case kInt32LSB:
    case kFloat32LSB:
    case kFloat64LSB:
    case kInt32LSB16:
    case kInt32LSB18:
    case kInt32LSB20:
    case kInt32LSB24:
        sampleType = type;
        bytesPerSample = BytesPerSample(type);
        return true;
    default:
        return false;
    }
}

int32_t COutputStorageRT::Configure(int type, int32_t samples, bool loopMode) {
    if (samples <= 0 || !SetType(type))
        return 0;
    // The product is 64-bit so that a large count cannot wrap before the UINT32_MAX check.
    const uint64_t bytes = uint64_t(samples) * BytesPerSample(sampleType);
    if (bytes > UINT32_MAX || Allocate(static_cast<uint32_t>(bytes)) != int64_t(bytes))
        return 0;
    loop = loopMode;
    return samples;
}

int64_t COutputStorageRT::GetPlayed() const {
    const int bps = BytesPerSample(sampleType);
    return bps <= 0 ? -1 : static_cast<int64_t>(GetPlayedBytes() / bps);
}

int64_t COutputStorageRT::GetWritten() const {
    const int bps = BytesPerSample(sampleType);
    return bps <= 0 ? -1 : static_cast<int64_t>(GetWrittenBytes() / bps);
}

int32_t COutputStorageRT::Write(int format, const void* source, int32_t count) {
    // The format check comes first, so a refused combination gives -1 even with a null source.
    if (!CanConvertSamples(format, sampleType))
        return -1;
    if (source == nullptr || count <= 0 || !ring.HasStorage())
        return 0;
    const uint32_t bps = static_cast<uint32_t>(BytesPerSample(sampleType));
    // For example, 1000 samples at 4 bytes want 4000 bytes; a 2048-byte block caps that at 2048,
    // and 512 samples are reported.
    const uint64_t wanted = std::min<uint64_t>(uint64_t(count) * bps, ring.Capacity());
    const uint32_t n = Writable(static_cast<uint32_t>(wanted));
    if (n == 0)
        return 0;
    // Converted straight into the ring, segment by segment (whole samples each, as
    // the size is a multiple of the sample size).
    const auto* in = static_cast<const uint8_t*>(source);
    const int sourceBytes = FormatBytesPerSample(format);
    const int type = sampleType;
    // at is the byte offset into this write's destination. With 4-byte channel samples and a
    // 2-byte source, at 1024 is sample 256, read from source byte 512.
    ring.Produce(n, [=](uint8_t* to, size_t at, size_t bytes) {
        ConvertSamples(format, in + (at / bps) * sourceBytes, static_cast<int64_t>(bytes / bps), type, to);
    });
    return static_cast<int32_t>(n / bps);
}

int32_t COutputStorageRT::WriteInt16(const int16_t* s, int32_t n) {
    return Write(kFormatInt16, s, n);
}
int32_t COutputStorageRT::WriteInt32(const int32_t* s, int32_t n) {
    return Write(kFormatInt32, s, n);
}
int32_t COutputStorageRT::WriteFloat32(const float* s, int32_t n) {
    return Write(kFormatFloat32, s, n);
}
int32_t COutputStorageRT::WriteFloat64(const double* s, int32_t n) {
    return Write(kFormatFloat64, s, n);
}

} // namespace vantrel
