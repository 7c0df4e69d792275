// The lines of the movie information dialog, without a toolkit: the file's
// name, folder, container kind, dates, size and attributes, then the
// movie's frame size, rate, count, play time and the reader's own lines, as
// fixed texts whose columns line up in a fixed-pitch font.
#pragma once

#include "qormov_core/Export.h"

#include <cstdint>
#include <string>
#include <vector>

class CMovieCtrl;

// The digits with "," between every three, counted from the right.
QORMOV_CORE_EXPORT std::string InsertComma(const std::string& digits);
// "ファイルサイズ ..." in bytes below 1024, else in KB, MB, GB or TB with
// three significant figures and the byte count grouped.
QORMOV_CORE_EXPORT std::string FileSizeLine(std::uint64_t size);
// "AVI", "MPEG-1/MPEG-2", "MPEG-4", "QuickTime", "WMV", "AVCHD", "SER";
// "不明" for any other kind.
QORMOV_CORE_EXPORT std::string ContainerKindText(int kind);
// The open movie's container kind: SER (6) for the SER reader, otherwise by
// the file's extension; −1 with no reader.
QORMOV_CORE_EXPORT int MovieContainerKind(const CMovieCtrl& ctrl);
// The dialog's lines for the control's movie (its path and open reader).
// Dates are local times; a creation time the file system does not keep
// leaves its line out.
QORMOV_CORE_EXPORT std::vector<std::string> MovieInfoLines(CMovieCtrl& ctrl);
// The copied text: every line followed by CR LF.
QORMOV_CORE_EXPORT std::string MovieInfoText(const std::vector<std::string>& lines);
