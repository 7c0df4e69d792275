// Camera metadata from a file's Exif into an image's FITS header (library
// qorexf, over exiv2).
//
// CExif::ExifRead picks the container by the file's extension, compared
// without regard to case: ".JPG", ".JPEG", ".TIF", ".TIFF", ".DNG", ".NEF",
// ".PEF", ".ARW", ".CR2", ".ORF", ".MRW", ".RAF" and ".CR3". ".CRW" (CIFF,
// which has no Exif) and every other extension give 0 and no cards.
//
// On success (the container parsed and its first image directory was found)
// it appends these cards, each 80 characters, in this order; a card whose
// value the file lacks is left out:
//   SIMPLE, BITPIX, NAXIS, NAXIS1, NAXIS2  the image as it stands now
//   DATE-OBS, UT, TIMESYS                  DateTimeOriginal (with
//                                          SubSecTimeOriginal) read as the
//                                          camera's local time and turned
//                                          into UTC by the process's zone
//   EXPTIME                                ExposureTime in seconds
//   INSTRUME                               Model
//   F-RATIO                                FNumber
//   FOC-LEN                                FocalLength in millimetres
// and sets the header's camera maker and model, shutter speed (1 over n
// below one second, else t over 1), F-number and focal length (value over 1)
// and ISO speed from the tags the file has; a missing tag leaves its member
// as it was. A date that forms no valid time (a zero date, blanks, a year
// before 1970) writes no date cards, and the read still succeeds.
//
// The image's size, pixel type and pixels are never changed: a header-only
// read calls this before it sets any size. Nothing that exiv2 throws or logs
// leaves this call; a damaged file gives 0 and no cards.
#pragma once

#include "qorexf/Export.h"

#include "qorcim/Image.h"

#include <filesystem>

class QOREXF_EXPORT CExif {
public:
    // Non-zero on success. `flag` is accepted for the callers' sake: every
    // value reads as 0 does.
    [[nodiscard]] static int ExifRead(CImage* image, const std::filesystem::path& path, int flag);
    // The Orientation tag (1 to 8) of the file's first image directory, by
    // the same containers; 0 when the file has none, or another value.
    [[nodiscard]] static int ExifOrientation(const std::filesystem::path& path);
};
