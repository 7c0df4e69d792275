// Movies other than SER (AVI, MPEG, MP4, MOV, ...) through FFmpeg's
// libraries: the best video stream, decoded and converted to RGB24 with the
// stream's colour space and range, as three float planes 0..255.
//
// Frame n is frame n. At open a demux-only pass over the video packets
// builds the index of presentation time stamps; the frame count is its
// size, so every index from 0 to count - 1 can be read, whatever the
// container claims and whether the rate is constant or not. A read seeks to
// the key frame at or before the frame and decodes forward to the frame
// whose stamp is the index's, taking no frame the decoder gives before its
// first key frame since the seek; where the seek lands past the frame (an
// MPEG program or transport stream's seeks go by decode stamps) it seeks to
// the key frame's decode stamp, then further back, to the first key frame;
// in mode 1 a read of the frame after the last one read decodes on without
// seeking. An AVI, which stamps its packets in decode order only, of a codec
// that shows frames in another order (MPEG-4 with B-frames, H.264): frame n
// is the decoder's n-th frame, as the ffmpeg program decodes the file. So
// too in an MPEG program or transport stream whose decode stamps start
// again (recordings joined end to end) or whose first packet is no key frame
// (a recording cut inside a group): the open decodes the whole movie once,
// counting the frames that decode and noting each one's packet, and a read
// seeks to the file position of a key packet before that packet and takes
// the frame that packet codes, else decodes from the start. Where
// an AVI without its index, or one of MS RLE or MS Video 1 whose index does,
// flags every frame key though the codec codes frames from earlier ones,
// the first frame is the only key frame. A frame the file does not hold
// whole (a recording stopped inside it) is counted but not read.
#pragma once

#include "qormov_core/Export.h"

#include "qormov/Ser.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CVmManager;

struct LavMovieInfo {
    int width = 0, height = 0;
    int aspectX = 0, aspectY = 0;  // the display aspect ratio, reduced
    double frameRate = 0.0;        // frames per second, 0 when unknown
    std::int64_t frameCount = 0;
    double duration = 0.0;      // seconds
    double startSeconds = 0.0;  // the container time of frame 0
    std::tm fileTime{};         // modification time, UTC
    int bitsPerPixel = 0;
    std::string compression;  // the codec's long name
    std::string fourCC;       // the container's codec tag, blanks when none
    bool hasAudio = false;
};

class QORMOV_CORE_EXPORT LavReader {
public:
    enum Result { kDone = 0, kBad = 4, kNoMemory = 6 };

    LavReader();
    ~LavReader();
    LavReader(const LavReader&) = delete;
    LavReader& operator=(const LavReader&) = delete;

    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const;
    const LavMovieInfo& Info() const;

    // Frame `index` (0-based, presentation order) as RGB24 rows, width × 3
    // bytes each. Mode 0 always seeks; mode 1 decodes on from the last read
    // when `index` follows it.
    bool ReadRgb(std::int64_t index, int mode, std::vector<std::uint8_t>* rgb);
    // Seconds from the first frame to frame `index`; 0 outside the frames.
    double FrameSeconds(std::int64_t index) const;
    // The frames the decoder has given since the movie opened: what the
    // reads have cost.
    std::int64_t DecodedFrames() const;
    // The same as a three-plane float image (emptied first), cut to `rect`
    // when one is given; 0, 4 for a bad index, rectangle or decode, 6 when
    // the image cannot be allocated.
    int ReadFrame(const std::shared_ptr<CVmManager>& manager, CImage* image, std::int64_t index, int mode,
                  const SerRect* rect = nullptr);

private:
    struct State;
    std::unique_ptr<State> m;
};
