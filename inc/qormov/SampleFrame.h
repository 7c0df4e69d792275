// One frame of a movie file as a new image, without any window: the
// catalogue's "movie_frame" opening and every replay of it read frames
// through here.
//
// The reader follows "Platform" of "Dialog\Movie" (0: SER for SER files,
// else the FFmpeg reader; 1: the FFmpeg reader, then SER when it fails; 2:
// the FFmpeg reader only; 3: SER only), and "InvImageEndian" (on by
// default) inverts the meaning of the SER byte-order flag. The settings are
// only read. The frame becomes a three-plane float image (a one-plane
// image for mono SER frames) with the movie-frame cards; every file opened
// is closed on return. Failures show "動画ファイル：\n\n%s\n\nを開けません。"
// or "grab failed." through the program's message hook and give null.
#pragma once

#include "qormov_core/Export.h"

#include "platform/WinTypes.h"

#include <filesystem>
#include <memory>

class CVmManager;
class CZylImage;

// Frame `frame` (counted from 1) cut to `crop` when that has an area.
QORMOV_CORE_EXPORT std::shared_ptr<CZylImage> SampleFrame(const std::shared_ptr<CVmManager>& manager,
                                                          const std::filesystem::path& path, int frame,
                                                          lumivex::Rect crop);
