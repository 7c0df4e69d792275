// The readers the helper hosts.
#include "qoxior/RawReadHelper.h"

#include "qorcrw/Crw.h"
#include "qorraf/Raf.h"
#include "qoxorf/Orf.h"

namespace lumivex::qoxior {

// Ties a maker's number to the functions that read its files; the helper looks the number up from
// the first request argument. The entries adapt three reader classes to one set of signatures and
// drop the arguments their reader does not take. A reader's result goes back unchanged, and the
// helper turns it into its exit code.
ReaderTable DefaultReaders() {
    ReaderTable t;
    MakerReaders canon;
    canon.header = [](CImage* image, const std::filesystem::path& path) {
        return CCrw::ReadHeader(image, path, {}, nullptr, 1);
    };
    canon.preview = [](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                       msg::WindowHandle bar, const char* caption,
                       int option) { return CCrw::ReadViewImage(vm, image, path, bar, caption, option); };
    canon.read = [](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                    int colorInfo, int rawType, int, CImage* dark, msg::WindowHandle bar, const char* caption) {
        // The number comes straight from the request and is converted without a check of its own,
        // so it is held to 0 to 2 first. A 3 ends here with 5, the code the helper also gives for
        // a reader failure other than 26 or 27.
        if (rawType < 0 || rawType > 2) return 5;
        return CCrw::Read(vm, image, path, colorInfo, RawReadType(rawType), dark, bar, caption);
    };
    canon.test = [](const std::filesystem::path& path) { return CCrw::CheckTiffRaw(path); };
    // The helper runs the test only when the request names this very operation; asking this maker
    // for 5 ends with 3.
    canon.testOperation = 4;
    t[16] = canon;

    MakerReaders fuji;
    fuji.header = [](CImage* image, const std::filesystem::path& path) { return CRaf::ReadHeader(image, path); };
    fuji.preview = [](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                      msg::WindowHandle bar, const char* caption,
                      int) { return CRaf::ReadViewImage(vm, image, path, bar, caption); };
    fuji.read = [](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                   int colorInfo, int rawType, int direction, CImage* dark, msg::WindowHandle bar,
                   const char* caption) {
        if (rawType < 0 || rawType > 2) return 5;
        return CRaf::ReadAnyBody(vm, image, path, colorInfo, RawReadType(rawType), direction, dark, bar, caption);
    };
    fuji.test = [](const std::filesystem::path& path) { return CRaf::IsReadable(path); };
    fuji.testOperation = 5;
    t[17] = fuji;

    MakerReaders olympus;
    olympus.header = [](CImage* image, const std::filesystem::path& path) { return COrf::ReadHeader(image, path); };
    olympus.preview = [](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                         msg::WindowHandle bar, const char* caption,
                         int) { return COrf::ReadViewImage(vm, image, path, bar, caption); };
    olympus.read = [](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                      int colorInfo, int rawType, int, CImage* dark, msg::WindowHandle bar, const char* caption) {
        if (rawType < 0 || rawType > 2) return 5;
        return COrf::Read(vm, image, path, colorInfo, RawReadType(rawType), dark, bar, caption);
    };
    // No test is set for this maker, so operations 4 and 5 end with 3 before the file is looked
    // at.
    t[18] = olympus;
    return t;
}

}  // namespace lumivex::qoxior
