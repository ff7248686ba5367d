/*
 * Reads and creates RIFF WAVE files through one QFile. A read-mode open loads up to 64 KiB of the
 * file's start into a FileHead, finds the first RIFF/WAVE chunk, then looks inside it for "fmt "
 * and then "data", and records where the sample bytes start and how many there are. Read and
 * ReadAt then copy raw bytes only from that data span. Create mode writes a header whose size
 * fields are zero, and Close fills them in from the file's final size. Open must come before any
 * read.
 */
#include "CWaveFileIF.h"

#include "FileReadHook.h"

#include <algorithm>
#include <cstring>

namespace {

struct ChunkHeader {
    char id[4];
    uint32_t size;
};

// The first bytes of a file, read at its open in one call: a slow drive answers every
// request late, so the chunk search reads from them and goes back to the file only for
// chunks beyond (a header with large metadata chunks before its data).
constexpr qint64 HeadBytes = 64 << 10;

// Reads that lie wholly inside the loaded head are copied from memory; any other read seeks the
// file itself, which moves the file position.
class FileHead {
public:
    FileHead(QFile& file, QByteArray head) : m_file(file), m_head(std::move(head)) {}
    bool ReadAt(qint64 at, void* out, qint64 bytes) {
        // The read must fit inside the head entirely: with a 65536-byte head, 8 bytes at offset
        // 65530 are read from the file.
        if (at >= 0 && at + bytes <= m_head.size()) {
            std::memcpy(out, m_head.constData() + at, size_t(bytes));
            return true;
        }
        return m_file.seek(at) && m_file.read(static_cast<char*>(out), bytes) == bytes;
    }

private:
    QFile& m_file;
    const QByteArray m_head;
};

bool readChunkHeader(FileHead& file, qint64 at, ChunkHeader& header) {
    unsigned char raw[8];
    if (!file.ReadAt(at, raw, 8))
        return false;
    std::memcpy(header.id, raw, 4);
    // The size field is always decoded as little-endian, whatever the host's byte order.
    header.size = uint32_t(raw[4]) | uint32_t(raw[5]) << 8 | uint32_t(raw[6]) << 16 | uint32_t(raw[7]) << 24;
    return true;
}

bool isId(const char* id, const char* expected) {
    return std::memcmp(id, expected, 4) == 0;
}

// Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
qint64 nextChunk(qint64 at, uint32_t size) {
    // For example, a chunk at 12 with size 17 is followed by the next chunk at 12 + 8 + 17 + 1 =
    // 38.
    return at + 8 + qint64(size) + (size & 1);
}

// Finds the chunk `id` among the chunks from `at` up to `end`; returns its header offset.
qint64 findChunk(FileHead& file, qint64 at, qint64 end, const char* id, ChunkHeader& header) {
    // The loop stops once a full 8-byte header no longer fits before end, so a trailing fragment
    // is never read as a chunk.
    while (at + 8 <= end) {
        if (!readChunkHeader(file, at, header))
            return -1;
        if (isId(header.id, id))
            return at;
        at = nextChunk(at, header.size);
    }
    return -1;
}

bool writeLe32(QFile& file, qint64 at, uint32_t value) {
    unsigned char raw[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return file.seek(at) && file.write(reinterpret_cast<const char*>(raw), 4) == 4;
}

} // namespace

CWaveFileIF::CWaveFileIF() = default;

CWaveFileIF::~CWaveFileIF() {
    // Closing here means a file in create mode still gets its size fields written when the object
    // is destroyed.
    Close();
}

bool CWaveFileIF::Open(const QString& path, int mode, WAVEFORMATEX* format) {
    if (IsOpen() || (mode != 0 && mode != 1) || (mode == 1 && format == nullptr))
        return false;
    if (format)
        m_format = *format;
    m_path = path;
    if (mode == 1)
        return OpenForCreate();
    m_mode = ReadFlags;
    if (!OpenForRead(&m_format, sizeof m_format))
        return false;
    if (format)
        *format = m_format;
    return true;
}

bool CWaveFileIF::OpenEx(const QString& path, int mode, WAVEFORMATEXTENSIBLE* format) {
    if (IsOpen() || (mode != 0 && mode != 1) || (mode == 1 && format == nullptr))
        return false;
    if (format)
        m_formatEx = *format;
    m_path = path;
    if (mode == 1) {
        // Create mode writes the basic 18-byte record whichever call opened it.
        m_format = m_formatEx.Format;
        return OpenForCreate();
    }
    m_mode = ReadFlags;
    if (!OpenForRead(&m_formatEx, sizeof m_formatEx))
        return false;
    if (format)
        *format = m_formatEx;
    return true;
}

bool CWaveFileIF::OpenForRead(void* format, uint32_t formatBytes) {
    // The hook is told about the head read before the file is opened.
    CallFileReadHook(m_path, HeadBytes);
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const qint64 fileSize = m_file.size();
    FileHead head(m_file, m_file.read(std::min(fileSize, HeadBytes)));
    ChunkHeader header{};
    qint64 at = 0;
    bool found = false;
    // Twelve bytes are needed: the 8-byte chunk header plus the 4-byte form type.
    while (!found && at + 12 <= fileSize) {
        if (!readChunkHeader(head, at, header))
            break;
        char form[4];
        if (isId(header.id, "RIFF") && head.ReadAt(at + 8, form, 4) && isId(form, "WAVE"))
            found = true;
        else
            at = nextChunk(at, header.size);
    }
    // A RIFF size past the end of the file (a truncated or still-growing file) is bounded
    // by the file, so no search or read runs beyond what is there.
    const qint64 riffEnd = found ? std::min(at + 8 + qint64(header.size), fileSize) : 0;
    // The search for "fmt " starts just past the RIFF header and its "WAVE" form type.
    qint64 fmtAt = found ? findChunk(head, at + 12, riffEnd, "fmt ", header) : -1;
    if (fmtAt < 0) {
        Close();
        return false;
    }
    // This keeps the size the header declares, even when it is larger than the caller's buffer.
    m_formatChunkSize = header.size;
    // For example, a 16-byte format chunk read into a larger buffer fills only its first 16 bytes.
    const uint32_t want = std::min(header.size, formatBytes);
    if (!head.ReadAt(fmtAt + 8, format, want)) {
        Close();
        return false;
    }
    // The "data" search starts after the format chunk, so a data chunk placed before "fmt " is not
    // found.
    qint64 dataAt = findChunk(head, nextChunk(fmtAt, header.size), riffEnd, "data", header);
    // Leaving the file at the first sample byte lets Read start from the beginning of the data.
    if (dataAt < 0 || !m_file.seek(dataAt + 8)) {
        Close();
        return false;
    }
    m_dataOffset = uint32_t(dataAt + 8);
    m_dataChunkSize = header.size;
    // For example, if the header claims 1000000 bytes but only 400 follow the data header, the
    // data size is 400.
    m_dataSize = uint32_t(std::min<qint64>(header.size, fileSize - (dataAt + 8)));
    return true;
}

bool CWaveFileIF::OpenForCreate() {
    m_mode = CreateFlags;
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_format = {};
        return false;
    }
    // The skeleton is the RIFF header with a zero size, the form type, then the "fmt " header
    // whose size field is 18.
    static const char skeleton[] = "RIFF\0\0\0\0WAVEfmt \x12\0\0\0";
    bool ok =
        m_file.write(skeleton, 20) == 20 &&
        m_file.write(reinterpret_cast<const char*>(&m_format), sizeof m_format) == qint64(sizeof m_format) &&
        m_file.write("data\0\0\0\0", 8) == 8;
    if (!ok) {
        m_file.close();
        m_format = {};
        return false;
    }
    m_riffSizeAt = 4;
    // The offset points past the "data" id, at its size field.
    m_dataSizeAt = 20 + qint64(sizeof m_format) + 4;
    m_dataOffset = 0;
    m_dataSize = 0;
    return true;
}

void CWaveFileIF::Close() {
    if (m_file.isOpen() && m_mode == CreateFlags) {
        // The data chunk is empty: the sizes are those of the skeleton.
        const qint64 end = m_file.size();
        writeLe32(m_file, m_dataSizeAt, uint32_t(end - (m_dataSizeAt + 4)));
        // If the format record takes 18 bytes, the end is 46: the data size is 46 - 46 = 0 and the
        // RIFF size is 38.
        writeLe32(m_file, m_riffSizeAt, uint32_t(end - 8));
    }
    if (m_file.isOpen())
        m_file.close();
    // m_mode and m_path are left as they were.
    m_format = {};
    m_dataOffset = 0;
    m_dataSize = 0;
    m_formatChunkSize = 0;
    m_dataChunkSize = 0;
}

bool CWaveFileIF::GetFormat(WAVEFORMATEX* out) const {
    if (!IsOpen() || out == nullptr)
        return false;
    *out = m_format;
    return true;
}

uint32_t CWaveFileIF::GetDataSize() const {
    if (!IsOpen() || m_mode == CreateFlags)
        return 0xFFFFFFFFu;
    return m_dataSize;
}

int32_t CWaveFileIF::ReadAt(void* buffer, uint32_t position, uint32_t length) {
    if (!IsOpen() || m_mode == CreateFlags || position >= m_dataSize)
        return -1;
    // For example, position 100 in 150 bytes of data with length 80 reads 50 bytes.
    const uint32_t n = std::min(length, m_dataSize - position);
    CallFileReadHook(m_path, n);
    if (!m_file.seek(qint64(m_dataOffset) + position))
        return -1;
    return int32_t(m_file.read(static_cast<char*>(buffer), n));
}

int32_t CWaveFileIF::Read(void* buffer, uint32_t length) {
    if (!IsOpen() || m_mode == CreateFlags)
        return -1;
    const qint64 end = qint64(m_dataOffset) + m_dataSize;
    // The limit comes from the current file position, which ReadAt also moves, so Read carries on
    // from wherever the last read stopped.
    const qint64 left = std::max<qint64>(0, end - m_file.pos());
    const uint32_t n = uint32_t(std::min<qint64>(length, left));
    CallFileReadHook(m_path, n);
    return int32_t(m_file.read(static_cast<char*>(buffer), n));
}

bool IsWaveFile(const QString& path) {
    CWaveFileIF file;
    // The temporary object closes the file when it goes out of scope.
    return file.Open(path, 0, nullptr);
}
