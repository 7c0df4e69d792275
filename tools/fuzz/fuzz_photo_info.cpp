// The thumbnail browser's model on any bytes: a folder holding the input
// under a name of a FITS, TIFF or PNG type is listed, the file's header read,
// its thumbnail and a preview made, and every column formatted, both
// directly and through the worker pool. The first byte picks the name; the
// rest is the file.
#include "FuzzSupport.h"

#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"

#include <array>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    std::filesystem::create_directories(lumivex::fuzz::RunDir() / "listing");
    return 0;
}

namespace {

constexpr std::array<const char*, 6> kExtensions{"fts", "fit", "FITS", "tif", "tiff", "png"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned choice = data[0];
    const std::filesystem::path dir = lumivex::fuzz::RunDir() / "listing";
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    (void)lumivex::fuzz::WriteInput(std::string("listing/input.") + kExtensions[choice % kExtensions.size()], data + 1,
                                    size - 1);
    CPhotoInfo info(lumivex::fuzz::MakeManager(choice & 0x80));
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_nThumbWidth = 34;
    info.m_nThumbHeight = 26;
    info.m_strFolder = dir.string();
    info.EnumFiles();
    info.AllocSortOrder();
    (void)info.Sort();
    for (int i = 0; i < info.m_nCount; ++i) {
        (void)info.ReadPhotoInfo(i);
        (void)info.MakeThumbnail(i);
        CPhotoPicture preview;
        (void)info.MakePreviewBitmap(i, 20, 20, &preview);
        for (int c = 1000; c <= 2020; ++c) (void)info.GetInfoText(i, c, c & 1, c & 2, c & 4, c & 8);
    }
    if (choice & 0x40) {
        CPhotoInfo pooled(lumivex::fuzz::MakeManager(choice & 0x80));
        pooled.m_FileFilter = info.m_FileFilter;
        pooled.m_nThumbWidth = 34;
        pooled.m_nThumbHeight = 26;
        pooled.m_strFolder = dir.string();
        pooled.EnumFiles();
        CPhotoInfoLoader loader(2, 0);
        loader.NewListing(pooled);
        for (int i = 0; i < pooled.m_nCount; ++i) {
            loader.Request(pooled, i, CPhotoInfoLoader::Kind::Header);
            loader.Request(pooled, i, CPhotoInfoLoader::Kind::Thumbnail);
        }
        loader.WaitIdle();
        (void)loader.TakeResults(pooled);
    }
    return 0;
}
