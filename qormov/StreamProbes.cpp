// The AVI and MPEG stream probes.
#include "qormov/StreamProbes.h"

#include "platform/CLocaleText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// A file opened for reading, closed when it goes.
class InputFile {
public:
    // A failed open leaves -1 in m_Fd, which IsOpen reports and the destructor skips.
    explicit InputFile(const std::filesystem::path& path) : m_Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    // Two copies would close the same descriptor twice, so the object cannot be copied.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool IsOpen() const { return m_Fd >= 0; }
    // Up to `n` bytes from the file's position; the count read (0 at the end
    // or on an error).
    std::size_t Read(void* to, std::size_t n) {
        std::size_t done = 0;
        // A single read may deliver less than was asked for, so the loop goes on until the buffer
        // is full, the file ends or an error other than an interruption occurs. Bytes gathered
        // before an error still count.
        while (done < n) {
            const ssize_t got = ::read(m_Fd, static_cast<char*>(to) + done, n - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int m_Fd;
};

void Tell(const std::string& text) { (void)lumivex::ShowMessage(text, lumivex::MB_OK | lumivex::MB_ICONWARNING); }

// Builds the value from the lowest byte up, whatever the host's byte order or the alignment of b:
// 40 01 00 00 in hex gives 320.
std::uint32_t U32At(const std::uint8_t* b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// A four-character code has no terminator in the file; the fifth element adds one so that it can
// be used as a C string.
void CopyCode(char (&to)[5], const std::uint8_t* from) {
    std::memcpy(to, from, 4);
    to[4] = '\0';
}

// The code must be four characters long, padded with blanks, because SameCode compares exactly
// four.
struct Codec {
    const char* code;
    const char* text;
};

// In the order they are compared.
constexpr Codec kCodecs[] = {
    {"MPEG", "MPEG-1"},
    {"DVHD", "DV（高画質）"},
    {"DVSD", "DV（標準）"},
    {"DVSL", "DV（長時間）"},
    {"MJPG", "Motion JPEG"},
    {"CVID", "Cinepak"},
    {"    ", "無圧縮"},
    {"RGB ", "無圧縮 RGB"},
    {"RGBT", "無圧縮 RGB"},
    {"DIB ", "無圧縮 DIB"},
    {"RAW ", "無圧縮 RAW"},
    {"BGR ", "無圧縮 RGB32"},
    {"MRLE", "RLE 圧縮 RGB"},
    {"RLE ", "RLE 圧縮 RGB"},
    {"RLE4", "RLE 圧縮 4bpp RGB"},
    {"RLE8", "RLE 圧縮 8bpp RGB"},
    {"CC12", "Intel YUV12"},
    {"YC12", "Intel YUV12"},
    {"I420", "Intel Indeo 4"},
    {"IV40", "Intel Indeo 4"},
    {"IV41", "Intel Indeo 4"},
    {"IV42", "Intel Indeo 4"},
    {"IV43", "Intel Indeo 4"},
    {"IV44", "Intel Indeo 4"},
    {"IV45", "Intel Indeo 4"},
    {"IV46", "Intel Indeo 4"},
    {"IV47", "Intel Indeo 4"},
    {"IV48", "Intel Indeo 4"},
    {"IV49", "Intel Indeo 4"},
    {"ANIM", "Intel RDX"},
    {"IAN ", "Intel RDX"},
    {"RVX ", "Intel RDX"},
    {"IFO9", "Intel intermediate YUV9"},
    {"IRAW", "Intel UYUV Uncompressed"},
    {"IYU1", "IEEE1394 Digital Camera 1.04 mode 2 12bit YUV 4:1:1"},
    {"IYU2", "IEEE1394 Digital Camera 1.04 mode 2 24bit YUV 4:4:4"},
    {"IYUV", "Indeo iYUV"},
    {"Y211", "YUV 2:1:1"},
    {"YUV9", "Indeo YUV9"},
    {"YU92", "YUV"},
    {"Y411", "YUV 4:1:1"},
    {"Y41B", "YUV 4:1:1"},
    {"Y41P", "YUV 4:1:1"},
    {"Y8  ", "Grayscale 8bpp"},
    {"Y800", "Grayscale 8bpp"},
    {"GREY", "Grayscale 8bpp"},
    {"UYVY", "YUV 4:2:2 16bpp"},
    {"YUY2", "YUV 4:2:2 16bpp"},
    {"YVYU", "YUV 4:2:2 16bpp"},
    {"MPG4", "Microsoft MPEG-4 V1"},
    {"MP42", "Microsoft MPEG-4 V2"},
    {"MP43", "Microsoft MPEG-4 V3"},
    {"MP4S", "Microsoft ISO MPEG-4 V1.0"},
    {"M4S2", "Microsoft ISO MPEG-4 V1.1"},
    {"IR21", "Intel Indeo 2"},
    {"IV30", "Intel Indeo 3"},
    {"IV31", "Intel Indeo 3"},
    {"IV32", "Intel Indeo 3"},
    {"IV33", "Intel Indeo 3"},
    {"IV34", "Intel Indeo 3"},
    {"IV35", "Intel Indeo 3"},
    {"IV36", "Intel Indeo 3"},
    {"IV37", "Intel Indeo 3"},
    {"IV38", "Intel Indeo 3"},
    {"IV39", "Intel Indeo 3"},
    {"IV50", "Intel Indeo 5"},
    {"CGDI", "Microsoft Camcorder Video"},
    {"CWLT", "Microsoft Color WLT DIB"},
    {"GWLT", "Microsoft Grayscale WLT DIB"},
    {"I263", "Intel ITU H.263"},
    {"MSVC", "Microsoft Video 1"},
    {"WHAM", "Microsoft Video 1"},
    {"CRAM", "Microsoft Video 1"},
};

// Case is ignored, so a file's "dvsd" finds "DVSD". The loop does not stop at a terminator, so
// both arguments need four readable bytes.
bool SameCode(const char* a, const char* b) {
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Fields are taken at fixed offsets, without walking the chunks. They fit a file whose main header
// is the first chunk of the header list and is followed directly by the first stream's header and
// format.
bool CAviInfo::Read() {
    InputFile file(m_strPath);
    if (!file.IsOpen()) {
        Tell("ファイルを開けません。：\n" + m_strPath.string());
        return false;
    }
    // Everything the probe looks at lies in the first 196 bytes.
    std::uint8_t b[196] = {};
    (void)file.Read(b, sizeof b);
    m_RiffSize = U32At(b + 4);
    if (std::memcmp(b + 8, "AVI ", 4) != 0) {
        Tell("AVI 形式ではありません。：\n" + m_strPath.string());
        m_bValid = 0;
        return false;
    }
    m_MicroSecPerFrame = U32At(b + 32);
    m_MaxBytesPerSec = U32At(b + 36);
    m_TotalFrames = U32At(b + 48);
    m_InitialFrames = U32At(b + 52);
    m_Streams = U32At(b + 56);
    m_SuggestedBufferSize = U32At(b + 60);
    m_Width = U32At(b + 64);
    m_Height = U32At(b + 68);
    CopyCode(m_StreamType, b + 108);
    CopyCode(m_StreamHandler, b + 112);
    m_Scale = U32At(b + 128);
    m_Rate = U32At(b + 132);
    // The bytes from 172 on are a bitmap header only in a video stream. For other streams these
    // three fields keep the values they had.
    if (std::memcmp(m_StreamType, "vids", 4) == 0) {
        // Two bytes, low one first: 18 00 in hex gives 24 bits per pixel.
        m_BitCount = static_cast<std::uint16_t>(b[186] | b[187] << 8);
        CopyCode(m_Compression, b + 188);
        m_SizeImage = U32At(b + 192);
    }
    return true;
}

// Looks up the stream handler, not m_Compression. The first match in table order wins, and text
// may be null when only the result matters.
bool CAviInfo::GetCompressionName(std::string* text) const {
    for (const Codec& c : kCodecs)
        if (SameCode(m_StreamHandler, c.code)) {
            if (text) *text = c.text;
            return true;
        }
    if (text) *text = "不明";
    return false;
}

int CMpegInfo::Read() {
    InputFile file(m_strPath);
    if (!file.IsOpen()) {
        Tell("ファイルを開けません。：\n" + m_strPath.string());
        return 0;
    }
    std::uint8_t buffer[1 << 16];
    std::size_t have = 0, at = 0;
    // The next byte of the file; false at its end.
    auto next = [&](std::uint8_t* byte) {
        // Both counters start at 0, so the first call fills the buffer too. Later refills happen
        // only when every buffered byte has been handed out.
        if (at == have) {
            have = file.Read(buffer, sizeof buffer);
            at = 0;
            if (have == 0) return false;
        }
        *byte = buffer[at++];
        return true;
    };
    std::uint8_t byte = 0;
    // Start codes are stored high byte first: 00 00 01 BA becomes 0x000001BA. Missing bytes count
    // as 0, and a file that short matches neither code below.
    for (int i = 0; i < 4; ++i) {
        if (!next(&byte)) byte = 0;
        m_FirstCode = m_FirstCode << 8 | byte;
    }
    if (m_FirstCode == 0x000001B3) {
        m_nStreamKind = kVideoStream;
    } else if (m_FirstCode == 0x000001BA) {
        m_nStreamKind = kProgramStream;
    } else {
        Tell(lumivex::text::format_c("MPEG 形式ではありません。：%08x \n%s", m_FirstCode, m_strPath.c_str()));
        m_bValid = 0;
        return 0;
    }
    // A start code prefix is 00 00 01; when the byte after two zeros is not
    // 1 the search starts again after it.
    while (next(&byte)) {
        // When next fails at the end of the file, continue leads to the loop's own call, which
        // fails as well and ends the scan.
        if (byte != 0 || !next(&byte)) continue;
        if (byte != 0 || !next(&byte)) continue;
        if (byte != 1 || !next(&byte)) continue;
        // A sequence extension precedes the first picture, so there is no need to search the rest
        // of the file.
        if (byte == 0x00) break;  // the first picture
        if (byte == 0xB5) {
            if (!next(&byte)) break;
            // The high four bits hold the extension's kind: 0x14 gives 1 and marks MPEG-2, while
            // 0x23 gives 2 and the scan goes on.
            if (byte >> 4 == 1) {  // sequence extension
                m_bMpeg2 = 1;
                break;
            }
        }
    }
    // Finding no sequence extension is not a failure; m_bMpeg2 is then simply left as it was.
    return 1;
}
