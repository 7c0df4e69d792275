// SER movie files: the 178-byte header, uncompressed frames of one or three
// planes with 1 to 16 bits per sample, and the optional trailer of per-frame
// UTC time stamps (100-ns ticks since 0001-01-01).
//
// The header is outside input. Open accepts any file that starts with the
// identifier and keeps its header for the information lines; the frame
// geometry is checked once, in 64 bits, at open: a width or height of zero
// or less, a bit count outside 1 to 16, an unknown colour id or a frame size
// that overflows leaves the file without a readable frame, and every frame
// read then gives 4 before anything is allocated. A frame whose bytes lie
// beyond the end of the file gives 4 (earlier frames of a file cut short
// still read). Reads go through pread at 64-bit offsets, so the trailer
// and frame reads share no file position.
//
// Frame indices count from 0. ReadFrame fills a 32-bit float image with
// the sample values (one-byte samples shifted right by 8 - bits, two-byte
// samples unshifted, byte order by the little-endian flag, inverted when
// the invert flag is set) and sets the levels of every plane to 0 and
// 2^bits - 1. Pixels are written line by line through the image memory, so
// every allocation policy gives the same image. With the develop flag a
// Bayer frame (ids 8 to 11) becomes three planes through the Bayer
// development: a cropped region is read with the development margin on
// every side and cut back to exactly the requested rectangle; ids 16 to 19
// have no layout to develop and give 4.
#pragma once

#include "qormov_core/Export.h"

#include "qorcim/CFAPattern.h"
#include "qorcim/Image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class CVmManager;

// A SER tick count as calendar fields (UTC or local, as the stamp is).
struct SerCalendarTime {
    int year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    std::int32_t remainder = 0;  // ticks below the second, 0 to 9,999,999
};

// Ticks since 0001-01-01 00:00 as calendar fields; false for a negative
// count.
QORMOV_CORE_EXPORT bool SerTicksToCalendar(std::int64_t ticks, SerCalendarTime* out);

// A pixel rectangle, right and bottom exclusive.
struct SerRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct SerHeader {
    char fileId[15] = {};
    std::int32_t luId = 0;
    std::int32_t colorId = 0;
    std::int32_t littleEndian = 0;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::int32_t pixelDepthPerPlane = 0;
    std::int32_t frameCount = 0;
    char observer[41] = {};
    char instrument[41] = {};
    char telescope[41] = {};
    std::int64_t dateTime = 0;
    std::int64_t dateTimeUtc = 0;
};

class QORMOV_CORE_EXPORT CSer {
public:
    static constexpr std::int64_t kHeaderBytes = 178;
    enum Result { kDone = 0, kNotOpen = 3, kBad = 4, kNoMemory = 6 };

    CSer() = default;
    CSer(const CSer&) = delete;
    CSer& operator=(const CSer&) = delete;
    ~CSer();

    // 1 when the file opened and starts with "LUCAM-RECORDER", else 0.
    int Open(const std::filesystem::path& path);
    void Close();

    // 1 or 3 by colour id; -1 for an unknown id or with no SER file open.
    int GetPlaneCount() const;
    // 1 for a Bayer id (8 to 11 write their pattern, 16 to 19 NONE), 0 for
    // other ids, -1 with no SER file open.
    int GetBayerPattern(CFAPattern* pattern = nullptr) const;
    // The frame size in bytes; 0 with no SER file open or a frame that
    // cannot be read.
    std::int64_t GetFrameSize() const;
    int HasTrailer() const { return m_bTrailer; }
    // Whether frames can be read at all (the geometry checks passed).
    bool IsReadable() const { return m_bReadable; }

    // 1 when the frame's trailer stamp was read.
    int GetFrameTime(int index, std::int64_t* ticks, SerCalendarTime* time) const;
    // The mean interval between frames in seconds (0 when not known); 1
    // when it was worked out.
    int GetFrameInterval(double* seconds) const;

    // The frame into `image` (emptied first; pixel memory of the same shape
    // in the same manager is kept and written over). `rect` clips the region;
    // `frameSeconds` receives the frame's stamp less the UTC start time
    // (signed), 0 without a trailer. The image records `orgName` as its
    // source file (the SER path when empty); with `addCards` it gets the
    // frame's cards.
    int ReadFrame(const std::shared_ptr<CVmManager>& manager, CImage* image, int index, bool develop,
                  double* frameSeconds = nullptr, const SerRect* rect = nullptr, const std::string& orgName = {},
                  bool addCards = false) const;

    // Appends the movie-frame cards of frame `index` (its trailer stamp, or
    // the UTC start time) and the instrument, telescope and observer cards;
    // 0, or 4 for a missing image or an index outside the frames.
    int AddFrameCards(CImage* image, int index) const;

    // The information line at `cursor`: 1 to show, 0 to skip, -1 past the
    // last.
    int GetInfoLine(int cursor, std::string* label, std::string* value) const;

    const std::filesystem::path& Path() const noexcept { return m_Path; }

    // Fields the movie control reads and sets directly.
    int m_bIsSer = 0;
    SerHeader m_Header;
    int m_bInvertByteOrder = 0;
    int m_bTrailer = 0;
    int m_bTrailerKnown = 0;
    int m_nDevelopMargin = 3;

private:
    int ReadRegion(CImage* image, int index, const SerRect& r) const;

    std::filesystem::path m_Path;
    int m_Fd = -1;
    std::int64_t m_FileBytes = 0;
    std::int64_t m_FrameBytes = 0;  // 64-bit, checked; 0 when unreadable
    bool m_bReadable = false;
};
