#include "qorexf/Exif.h"

int CExif::ExifRead(CImage* image, const std::filesystem::path& path, int flag) {
    (void)image;
    (void)path;
    (void)flag;
    return 0;
}
