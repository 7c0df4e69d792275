// The movie control over the SER and FFmpeg readers.
#include "qormov/MovieCtrl.h"

#include "AstroDate.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qormov/MovieFrameCards.h"
#include "qormov/SerReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSerFileType = 31;

// Joins the bytes one by one, so neither alignment nor the host's byte order matters. The bytes FE
// FF FF FF give -2.
std::int32_t ReadLe32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

}  // namespace

// Centres the frame in the client area and shrinks it if needed, but never enlarges it, as the
// scale stops at 1. A 2000x1000 frame in a 1000x600 area gets scale 0.5 and the rectangle 0, 50 to
// 1000, 550. A size of 0 or less gives the default rectangle.
SerRect FitFrameRect(int clientW, int clientH, int frameW, int frameH) {
    if (clientW <= 0 || clientH <= 0 || frameW <= 0 || frameH <= 0) return {};
    const double s = std::min({double(clientH) / frameH, double(clientW) / frameW, 1.0});
    const int w = int(frameW * s), h = int(frameH * s);
    const int left = (clientW - w) / 2, top = (clientH - h) / 2;
    return {left, top, left + w, top + h};
}

// Turns a 24-bit DIB, header included, into RGB rows from top to bottom without padding. A header
// that makes no sense or too few pixel bytes give an empty picture, not a partial one.
MoviePicture PictureFromDib24(const std::vector<std::uint8_t>& dib) {
    MoviePicture pic;
    // The 40 bytes of the basic bitmap header must be there before the fields at offsets 0, 4 and
    // 8 are read.
    if (dib.size() < 40) return pic;
    const std::int32_t w = ReadLe32(&dib[4]), hSigned = ReadLe32(&dib[8]);
    const std::int32_t headerBytes = ReadLe32(&dib[0]);
    if (w <= 0 || hSigned == 0 || hSigned == INT32_MIN || headerBytes < 40) return pic;
    const std::int64_t h = hSigned < 0 ? -std::int64_t(hSigned) : hSigned;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels in a
    // stride of 16.
    const std::int64_t stride = (std::int64_t(w) * 3 + 3) / 4 * 4;
    if (std::int64_t(dib.size()) - headerBytes < stride * h) return pic;
    pic.width = w;
    pic.height = int(h);
    pic.rgb.resize(std::size_t(w) * 3 * std::size_t(h));
    for (std::int64_t y = 0; y < h; ++y) {
        // A positive height means rows stored bottom up, so with 4 rows the picture's row 0 comes
        // from stored row 3. A negative height means they are already top down.
        const std::int64_t srcRow = hSigned > 0 ? h - 1 - y : y;
        const std::uint8_t* src = dib.data() + headerBytes + srcRow * stride;
        std::uint8_t* dst = pic.rgb.data() + y * w * 3;
        for (std::int32_t x = 0; x < w; ++x) {
            // DIB pixels are stored blue, green, red, so the first and third bytes change places.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return pic;
}

CMovieCtrl::CMovieCtrl(std::shared_ptr<CVmManager> manager) : m_pVmManager(std::move(manager)) {}

CMovieCtrl::~CMovieCtrl() { Close(); }

int CMovieCtrl::Create(OwnerNotify owner) {
    m_Owner = std::move(owner);
    return 1;
}

void CMovieCtrl::Notify(int message) const {
    if (m_Owner) m_Owner(message);
}

void CMovieCtrl::SetPicture(MoviePicture picture) {
    m_Picture = std::move(picture);
    if (onPicture) onPicture();
}

// Platform 0 chooses the reader by file type, 1 tries FFmpeg and then SER, and 2 and 3 force one
// of them. The kind is set before the reader opens because OpenLav and OpenSer call SeekFrame,
// which goes by it. After a failed open the kind can stay set with no reader behind it, so the
// other methods test the pointer as well.
int CMovieCtrl::Open() {
    if (m_strPath.empty()) return 0;
    m_nReaderKind = kMovieReaderNone;
    switch (m_nPlatform) {
        case 0:
            if (CZylImageIO::GetFileType(m_strPath) == kSerFileType) {
                m_nReaderKind = kMovieReaderSer;
                return OpenSer();
            }
            m_nReaderKind = kMovieReaderLav;
            return OpenLav();
        case 1:
            m_nReaderKind = kMovieReaderLav;
            if (OpenLav()) return 1;
            m_nReaderKind = kMovieReaderSer;
            return OpenSer();
        case 2: m_nReaderKind = kMovieReaderLav; return OpenLav();
        case 3: m_nReaderKind = kMovieReaderSer; return OpenSer();
        default: return 0;
    }
}

int CMovieCtrl::OpenLav() {
    CloseLav();
    auto lav = std::make_unique<LavReader>();
    if (!lav->Open(m_strPath)) return 0;
    // The reader is handed over only after it has opened, so a failure leaves m_pLav null.
    m_pLav = std::move(lav);
    m_nLavLastRead = -1;
    m_wCaps[1] &= ~1u;
    // What the player's "media item set" did: frame 1 shown, then the owner
    // told that the movie is ready.
    SeekFrame(1);
    Notify(WM_MOVIECTRL_UPDATE);
    return 1;
}

// Unlike OpenLav, this keeps the reader object even when the file does not open. Code that uses
// the header for sizes, counts or range checks therefore has to look at m_bIsSer first.
int CMovieCtrl::OpenSer() {
    CloseSer();
    m_pSer = std::make_unique<CSERReader>();
    m_pSer->m_pVmManager = m_pVmManager;
    // Has to be set before the reader's Open and before the first frame is shown, so that frame 1
    // already appears in the chosen byte order.
    m_pSer->m_bInvertByteOrder = m_bInvertByteOrder;
    m_pSer->m_nLastShown = -1;
    const int result = m_pSer->Open(m_strPath);
    const bool open = m_pSer->m_bIsSer != 0;
    m_wCaps[0] &= ~1u;
    m_wCaps[2] &= ~1u;
    // These tests include open, so the trailer and bit depth are not consulted for a file that
    // turned out not to be SER.
    if (!(open && m_pSer->HasTrailer())) m_wCaps[0] &= ~2u;
    if (!(open && m_pSer->m_Header.pixelDepthPerPlane > 8)) m_wCaps[1] &= ~1u;
    if (result == 1) SeekFrame(1);
    return result;
}

void CMovieCtrl::CloseLav() {
    m_pLav.reset();
    m_nLavLastRead = -1;
    // m_nShown belongs to the reader of the current kind, so closing the other one leaves it
    // alone. Open sets the kind before it gets here, which makes a reopened movie start again from
    // 0.
    if (m_nReaderKind == kMovieReaderLav) m_nShown = 0;
}

void CMovieCtrl::CloseSer() {
    if (m_pSer) m_pSer->Close();
    m_pSer.reset();
    if (m_nReaderKind == kMovieReaderSer) m_nShown = 0;
}

void CMovieCtrl::Close() {
    if (m_nReaderKind == kMovieReaderLav) CloseLav();
    if (m_nReaderKind == kMovieReaderSer) CloseSer();
}

// The index counts from 0 while m_nShown counts from 1. After a successful read m_nShown is
// therefore also the index of the next frame, and PlayNext relies on this.
int CMovieCtrl::ReadLavForDisplay(std::int64_t index) {
    if (!m_pLav || index < 0 || index >= m_pLav->Info().frameCount) return 0;
    std::vector<std::uint8_t> rgb;
    // Mode 1 decodes on when the frame follows the last one read, else seeks.
    if (!m_pLav->ReadRgb(index, 1, &rgb)) return 0;
    m_nLavLastRead = index;
    m_nShown = int(index + 1);
    // With the display off the frame has still been decoded and counted as read; only the picture
    // is not passed on.
    if (m_bDisplay) {
        MoviePicture pic;
        pic.width = m_pLav->Info().width;
        pic.height = m_pLav->Info().height;
        pic.rgb = std::move(rgb);
        SetPicture(std::move(pic));
    }
    return 1;
}

int CMovieCtrl::SeekFrame(int frame) {
    switch (m_nReaderKind) {
        case kMovieReaderLav: return ReadLavForDisplay(std::int64_t(frame) - 1);
        case kMovieReaderSer: {
            if (!m_pSer) return 0;
            // With no display there is nothing to decode for SER: a check against the header's
            // frame count is enough to move the position.
            if (!m_bDisplay) {
                const bool ok = m_pSer->m_bIsSer && frame >= 1 && frame <= m_pSer->m_Header.frameCount;
                if (ok) m_nShown = frame;
                return ok ? 1 : 0;
            }
            const int r = m_pSer->ShowFrame(frame);
            if (r == 1) {
                m_nShown = frame;
                SetPicture(PictureFromDib24(m_pSer->Picture()));
            } else if (m_pSer->Picture().empty()) {
                // Clears the display only when the reader holds no picture either. A failed seek
                // with a picture still in the reader leaves the old one on view.
                SetPicture({});
            }
            return r;
        }
        default: return 0;
    }
}

// Steps the FFmpeg reader only. A read that fails, at the end of the movie or earlier, stops play
// and tells the owner.
int CMovieCtrl::PlayNext() {
    if (m_nReaderKind != kMovieReaderLav || !m_pLav) return 0;
    if (ReadLavForDisplay(m_nShown)) return 1;
    Notify(WM_MOVIECTRL_PLAYEND);
    return 0;
}

double CMovieCtrl::GetFrameRate() const {
    switch (m_nReaderKind) {
        case kMovieReaderLav: return m_pLav ? m_pLav->Info().frameRate : 0.0;
        case kMovieReaderSer: {
            double interval = 0.0;
            if (!m_pSer) return 0.0;
            m_pSer->GetFrameInterval(&interval);
            // An interval of 0.04 s gives 25 frames a second. An interval of 0 is passed on as it
            // is, so callers must test the rate before dividing by it, as ReadFrameList does.
            return interval > 0 ? 1.0 / interval : interval;
        }
        default: return 0.0;
    }
}

void CMovieCtrl::ResetInfo() {
    m_nLavInfoCursor = 0;
    if (m_pSer) m_pSer->m_nInfoCursor = 0;
}

// Gives one line of information per call, starting over after ResetInfo. For FFmpeg movies 1 means
// a value, 0 a label whose value is unknown and -1 the end, so a loop has to run until the result
// is negative, not until it is 0. Either pointer may be null.
int CMovieCtrl::GetNextInfo(std::string* label, std::string* value) {
    std::string l, v;
    int r = -1;
    if (m_nReaderKind == kMovieReaderSer && m_pSer) {
        r = m_pSer->GetNextInfo(&l, &v);
    } else if (m_nReaderKind == kMovieReaderLav && m_pLav) {
        const LavMovieInfo& info = m_pLav->Info();
        switch (m_nLavInfoCursor++) {
            case 0:
                l = "ビット数       ";
                if (info.bitsPerPixel > 0) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%dbpp", info.bitsPerPixel);
                    v = buf;
                }
                r = info.bitsPerPixel > 0 ? 1 : 0;
                break;
            case 1:
                l = "圧縮形式       ";
                v = info.compression;
                r = v.empty() ? 0 : 1;
                break;
            case 2:
                l = "FourCC         ";
                v = info.fourCC;
                r = v.empty() ? 0 : 1;
                break;
            case 3:
                l = "音声           ";
                v = info.hasAudio ? "あり" : "なし";
                r = 1;
                break;
            default: r = -1;
        }
    }
    if (label) *label = l;
    if (value) *value = v;
    return r;
}

// Takes the file time as the start of the movie and adds the frame's offset to it. The caller must
// have an open FFmpeg reader, and the index counts from 0.
void CMovieCtrl::AddLavCards(std::int64_t index, CZylImage* image) const {
    const LavMovieInfo& info = m_pLav->Info();
    tagADATE when;
    // The tm fields count years from 1900 and months from 0: 124 and 0 become January 2024.
    when.year = info.fileTime.tm_year + 1900;
    when.month = info.fileTime.tm_mon + 1;
    when.day = info.fileTime.tm_mday;
    when.hour = info.fileTime.tm_hour;
    when.minute = info.fileTime.tm_min;
    when.second = info.fileTime.tm_sec;
    lumivex::astro::AddSeconds(when, m_pLav->FrameSeconds(index));
    AddMovieFrameCards(image, &when, info.frameRate > 0 ? 1.0 / info.frameRate : 0.0);
}

// Modes 0 and 1 fill the image with either reader. Modes 2 and 3 work with FFmpeg only and just
// move its position, decoding into a scratch buffer. Frames count from 1. The history step is
// committed only when the grab succeeded.
int CMovieCtrl::GrabFrame(int mode, int frame, double* frameTime, CZylImage* image, const std::string& name,
                          int addCards) {
    lumivex::ImageParameters params;
    params.set("frame", std::int32_t(frame));
    lumivex::ImageHistoryCommitter step(image, lumivex::ImageHistoryCommitter::Type::OpenImage, "movie_frame",
                                        std::filesystem::path(m_strPath), params, nullptr);
    // A frame is a small part of the movie: the whole file is read for the
    // digest only when the history is checked or saved.
    step.defer_open_digest();
    int result = 0;
    const std::int64_t index = std::int64_t(frame) - 1;
    switch (m_nReaderKind) {
        case kMovieReaderLav: {
            if (!m_pLav) break;
            if (mode == 0 || mode == 1) {
                if (!image || index < 0 || index >= m_pLav->Info().frameCount) break;
                // An empty box means no crop and goes to this reader as null, while the SER branch
                // passes m_Crop as it stands.
                const SerRect* crop = m_Crop.right > m_Crop.left && m_Crop.bottom > m_Crop.top ? &m_Crop : nullptr;
                if (m_pLav->ReadFrame(m_pVmManager, image, index, mode, crop) != LavReader::kDone) break;
                m_nLavLastRead = index;
                image->SetOrgFileName(name.empty() ? m_strPath : name);
                image->SetOrgFileFormat("Movie");
                if (addCards) AddLavCards(index, image);
                if (frameTime) *frameTime = m_pLav->FrameSeconds(index);
                result = 1;
            } else if (mode == 2 || mode == 3) {
                // Mode 3 ignores the frame argument and takes the one after the last read. Once
                // Open has shown frame 1, m_nLavLastRead is 0, so mode 3 reads index 1, which is
                // frame 2.
                const std::int64_t at = mode == 2 ? index : m_nLavLastRead + 1;
                std::vector<std::uint8_t> scratch;
                if (at < 0 || at >= m_pLav->Info().frameCount) break;
                if (!m_pLav->ReadRgb(at, mode == 2 ? 0 : 1, &scratch)) break;
                m_nLavLastRead = at;
                result = 1;
            }
            break;
        }
        case kMovieReaderSer:
            if (m_pSer && image && (mode == 0 || mode == 1) &&
                m_pSer->GetFrame(frame, frameTime, m_pVmManager, image, &m_Crop, name, addCards != 0))
                result = 1;
            break;
        default: break;
    }
    if (result) step.commit();
    return result;
}

std::int64_t CMovieCtrl::GetFrameCount() const {
    if (m_nReaderKind == kMovieReaderLav && m_pLav) return m_pLav->Info().frameCount;
    if (m_nReaderKind == kMovieReaderSer && m_pSer && m_pSer->m_bIsSer) return m_pSer->m_Header.frameCount;
    return 0;
}

// The known flag tells a real length from a missing one: a SER movie without a usable interval
// returns 0 with known set to false. At 0.04 s per frame, 1500 frames give 60 s.
double CMovieCtrl::GetPlayTime(bool* known) const {
    double seconds = 0.0;
    bool ok = false;
    if (m_nReaderKind == kMovieReaderLav && m_pLav) {
        seconds = m_pLav->Info().duration;
        ok = true;
    } else if (m_nReaderKind == kMovieReaderSer && m_pSer && m_pSer->m_bIsSer) {
        double interval = 0.0;
        if (m_pSer->GetFrameInterval(&interval) && interval > 0) {
            seconds = double(m_pSer->m_Header.frameCount) * interval;
            ok = true;
        }
    }
    if (known) *known = ok;
    return seconds;
}

// Reports the whole frame whatever the crop box is, and 0 by 0 when no movie is open. Either
// pointer may be null.
void CMovieCtrl::GetFrameSize(int* width, int* height) const {
    int w = 0, h = 0;
    if (m_nReaderKind == kMovieReaderLav && m_pLav) {
        w = m_pLav->Info().width;
        h = m_pLav->Info().height;
    } else if (m_nReaderKind == kMovieReaderSer && m_pSer && m_pSer->m_bIsSer) {
        w = m_pSer->m_Header.imageWidth;
        h = m_pSer->m_Header.imageHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
}
