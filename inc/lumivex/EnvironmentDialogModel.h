// The environment settings dialog's rules without its window. On Linux the
// drives of the virtual memory are the mounted real file systems (the
// pseudo file systems of /proc/self/mounts left out), their free space is
// what statvfs gives the caller, and sizes are compared in 64 bits. Also
// the histogram cull ratio's slider, the spins, the undo-timing radios and
// the OK checks with their messages (numbers in the "C" locale).
#pragma once

#include "lumivex_document_core/Export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumivex {

struct MountEntry {
    std::string device;
    std::string mountPoint;  // the octal escapes of the table decoded
    std::string type;
};

// The real file systems of a mount table's text, in its order, each mount
// point once.
LUMIVEX_DOCUMENT_CORE_EXPORT std::vector<MountEntry> ParseMountTable(const std::string& text);
// The mount point among the entries that holds an absolute path: the
// longest one that is the path or a folder above it; empty when none does.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string MountPointOf(const std::string& path, const std::vector<MountEntry>& mounts);
// Whether a file-system type is a pseudo one (proc, sysfs, cgroup, ...).
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsPseudoFileSystem(const std::string& type);

// The free bytes available to the caller and whether the query worked.
struct FreeSpaceQuery {
    bool ok = false;
    std::uint64_t availableBytes = 0;
};
using FreeSpaceFunction = std::function<FreeSpaceQuery(const std::string& path)>;
// statvfs: f_bavail x f_frsize.
LUMIVEX_DOCUMENT_CORE_EXPORT FreeSpaceQuery StatvfsFreeSpace(const std::string& path);
// The free space in MiB; 0 when the query fails.
LUMIVEX_DOCUMENT_CORE_EXPORT std::uint64_t FreeSpaceMiB(const std::string& path, const FreeSpaceFunction& query);
// What the swap may take on the place: 8/10 of its free space, plus the
// swap's own use when it is the swap's place.
LUMIVEX_DOCUMENT_CORE_EXPORT std::uint64_t AvailableDiskMiB(std::uint64_t freeMiB, bool swapPlace,
                                                            std::uint64_t swapUseMiB);

// "ChannelPalette\HistogramCullRatio" and the slider (0 ... 9).
inline constexpr const char* kCullRatioSection = "ChannelPalette";
inline constexpr const char* kCullRatioValue = "HistogramCullRatio";
LUMIVEX_DOCUMENT_CORE_EXPORT int CullRatioSliderPosition(double ratio);
LUMIVEX_DOCUMENT_CORE_EXPORT double CullRatioOfSlider(int position);

// Spins: one up for a delta of 0 or less, one down otherwise, clamped.
LUMIVEX_DOCUMENT_CORE_EXPORT std::uint64_t SpinDiskSize(std::uint64_t size, int delta, std::uint64_t limit);
LUMIVEX_DOCUMENT_CORE_EXPORT int SpinCores(int cores, int delta, int processors);

// General\UndoDefault: radio 0 stores 0, radio 1 stores 2; any nonzero
// value shows radio 1.
inline int UndoTimingRadio(int stored) { return stored != 0 ? 1 : 0; }
inline int UndoTimingValue(int radio) { return radio == 1 ? 2 : 0; }

// The entered values the OK checks.
struct EnvironmentEntry {
    bool placeChecked = false;  // check box 10305
    std::string place;          // the chosen mount point, empty: none
    std::string swapPlace;      // the mount point of the swap folder
    std::uint64_t diskMiB = 0;  // edit 10309
    std::uint64_t diskLimitMiB = 0;
    std::uint64_t swapUseMiB = 0;
    int cores = 1;
    int processors = 1;
};

// The first failing check's message (1625, 1584, 1624, 1626), else empty.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string CheckEnvironment(const EnvironmentEntry& e, const FreeSpaceFunction& query);

}  // namespace lumivex
