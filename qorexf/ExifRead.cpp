#include "qorexf/ExifRead.h"

struct CExifRead::Impl {};

CExifRead::CExifRead() : impl_(std::make_unique<Impl>()) {}
CExifRead::~CExifRead() = default;

int CExifRead::SetCFilePointer(lumivex::RandomAccessFile* file, const std::filesystem::path& path) {
    (void)file;
    (void)path;
    return 0;
}

int CExifRead::OpenImage(const std::filesystem::path& path) {
    (void)path;
    return 0;
}

void CExifRead::CloseImage() {}

int CExifRead::Analyze() { return 0; }

int CExifRead::GetData(std::uint16_t slot, std::uint16_t tag, std::string* text) const {
    (void)slot;
    (void)tag;
    (void)text;
    return 0;
}
