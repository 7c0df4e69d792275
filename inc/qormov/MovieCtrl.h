// The movie control: the one object through which the movie dialogs, the
// information dialog, the stackers and single-frame sampling read a movie.
// It opens the file with the SER reader or the FFmpeg reader, shows frames,
// grabs them as float images with their card block and a "movie_frame"
// history step, and answers the movie's facts and information lines.
//
// It makes no window. What the owner window received as messages arrives
// through the owner callback with the same numbers (WM_MOVIECTRL_UPDATE
// once the FFmpeg movie shows frame 1, WM_MOVIECTRL_PLAYEND when playing
// runs past the last frame). Seeking is synchronous. The frame shown is
// kept as an RGB picture for whoever draws it; `onPicture` tells when it
// changed.
//
// Frames are counted from 1 here and in the history; the readers count
// from 0. "Platform" keeps its values: 0 SER for SER files, else the FFmpeg
// reader; 1 the FFmpeg reader, then SER when it fails; 2 the FFmpeg reader
// only; 3 SER only. The FFmpeg reader reports reader kind 2.
#pragma once

#include "qormov_core/Export.h"

#include "qormov/LavReader.h"
#include "qormov/Ser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVmManager;
class CZylImage;
class CSERReader;

enum MovieReaderKind : std::int32_t {
    kMovieReaderNone = -1,
    kMovieReaderDirectShow = 1,  // kept for the settings' sake; never reported
    kMovieReaderLav = 2,
    kMovieReaderSer = 3,
};

// A frame as drawn: packed RGB24 rows, top row first.
struct MoviePicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool empty() const noexcept { return rgb.empty(); }
};

// Where a frame of frameW × frameH is drawn in a client area of clientW ×
// clientH: scaled down to fit (never up), centred with integer halves.
QORMOV_CORE_EXPORT SerRect FitFrameRect(int clientW, int clientH, int frameW, int frameH);

// The 24-bit display bitmap of CZylImage::GetDib (40-byte header, rows
// bottom-up, blue green red, rows padded to 4 bytes) as a picture; empty
// for a bitmap too short for its header.
QORMOV_CORE_EXPORT MoviePicture PictureFromDib24(const std::vector<std::uint8_t>& dib);

class QORMOV_CORE_EXPORT CMovieCtrl {
public:
    static constexpr int WM_MOVIECTRL_UPDATE = 0x800A;
    static constexpr int WM_MOVIECTRL_PLAYEND = 0x800B;
    using OwnerNotify = std::function<void(int message)>;

    explicit CMovieCtrl(std::shared_ptr<CVmManager> manager);
    ~CMovieCtrl();
    CMovieCtrl(const CMovieCtrl&) = delete;
    CMovieCtrl& operator=(const CMovieCtrl&) = delete;

    // Keeps the owner's callback (may be empty); makes no window. 1.
    int Create(OwnerNotify owner);
    // Opens m_strPath by the platform value: 1 when a reader opened, 0 for
    // an empty path, a platform value outside 0 to 3 or no reader opening.
    int Open();
    int OpenLav();
    int OpenSer();
    void CloseLav();
    void CloseSer();
    // Closes the active reader by its kind.
    void Close();

    // Shows frame n; nonzero when it was shown.
    int SeekFrame(int frame);
    // Shows the frame after the one shown (FFmpeg reader only): 1 when it
    // was shown; past the last frame, WM_MOVIECTRL_PLAYEND goes to the
    // owner and the result is 0.
    int PlayNext();
    double GetFrameRate() const;
    // The next information line of the active reader: 1 to show, 0 to
    // skip, -1 after the last (and at once with no reader). ResetInfo sets
    // the reader's line counter back to the first line.
    int GetNextInfo(std::string* label, std::string* value);
    void ResetInfo();
    // Mode 0 seeks and reads, 1 reads on (the numbered frame whatever the
    // reader), 2 positions the FFmpeg reader at the frame, 3 reads and
    // discards its next frame. A success on an image records one
    // "movie_frame" open step with "frame" the number passed. Nonzero on
    // success.
    int GrabFrame(int mode, int frame, double* frameTime, CZylImage* image, const std::string& name, int addCards);

    // The movie's facts by reader kind (0 with none open).
    std::int64_t GetFrameCount() const;
    // Seconds; `known` (may be null) says whether the movie gives them.
    double GetPlayTime(bool* known = nullptr) const;
    void GetFrameSize(int* width, int* height) const;
    // The frame shown (0 with none) and its picture.
    int GetShownFrame() const noexcept { return m_nShown; }
    const MoviePicture& Picture() const noexcept { return m_Picture; }
    const CSERReader* SerReader() const noexcept { return m_pSer.get(); }
    const LavReader* Lav() const noexcept { return m_pLav.get(); }

    std::shared_ptr<CVmManager> m_pVmManager;
    std::int32_t m_nPlatform = 0;
    std::int32_t m_nReaderKind = kMovieReaderNone;
    std::string m_strPath;
    // Frames are drawn into the picture only while this is set (sampling
    // without any display clears it).
    bool m_bDisplay = true;
    // Frame pixel coordinates, right and bottom exclusive. Empty: the whole
    // frame for the FFmpeg reader, nothing for SER.
    SerRect m_Crop;
    std::int32_t m_bInvertByteOrder = 0;
    // The capability words, every bit set until the opening reader clears
    // some: [0] bit 0 a constant, known frame rate, bit 1 a known play
    // time; [1] bit 0 the byte-order option applies; [2] bit 0 playable.
    std::uint16_t m_wCaps[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    int m_nLavInfoCursor = 0;
    std::function<void()> onPicture;

private:
    void Notify(int message) const;
    void SetPicture(MoviePicture picture);
    int ReadLavForDisplay(std::int64_t index);
    void AddLavCards(std::int64_t index, CZylImage* image) const;

    OwnerNotify m_Owner;
    std::unique_ptr<CSERReader> m_pSer;
    std::unique_ptr<LavReader> m_pLav;
    std::int64_t m_nLavLastRead = -1;  // 0-based index of the last frame decoded
    int m_nShown = 0;
    MoviePicture m_Picture;
};
