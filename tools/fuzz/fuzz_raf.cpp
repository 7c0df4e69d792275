// The Fujifilm reader on any bytes: the check, the component type, the
// container walk with every raw tag, the whole read of a small described
// mosaic, the honeycomb read, the previews and the helper's TIFF read.
#include "FuzzSupport.h"

#include "qorraf/Raf.h"
#include "qorraf/RafContainer.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    // No development helper runs here: its start fails at once.
    (void)CRegistry::Write("Dialog\\LoadRaf", "HelperPath", std::string("/nonexistent/qorrax"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.raf", data, size);
    static const auto manager = lumivex::fuzz::MakeManager(false);
    int klass = 0;
    (void)CRaf::CheckRAF(path, &klass);
    (void)CRaf::GetComponentType(path);
    if (auto file = fujifilm::RAFFile::Open(path)) {
        (void)file->ReadPlayback();
        if (auto region = file->ReadRawRegion()) {
            std::uint32_t w = 0, h = 0;
            for (std::uint16_t tag = 0xF001; tag <= 0xF009; ++tag) {
                const auto [found, value] = region->Find(tag);
                if (found && tag == 0xF001) w = value;
                if (found && tag == 0xF002) h = value;
            }
            // Small images only: the read's cost grows with the described
            // size, not with the input.
            if (w <= 4096 && h <= 4096 && std::uint64_t(w) * h <= 1u << 20) {
                CZylImage image;
                (void)CRaf::Read(manager, &image, path, 0, RawReadType::RAW, 0, nullptr);
            }
        }
    }
    CZylImage preview;
    (void)CRaf::ReadViewImage(manager, &preview, path);
    if (CRaf::CheckRAF(path) && CRaf::LastModelClass() == CRaf::CLASS_S2PRO) {
        CZylImage honeycomb;
        (void)CRaf::ReadRafImage(manager, &honeycomb, path, 1, RawReadType::COLOR, 0, nullptr);
    }
    CZylImage tiff;
    (void)CRaf::ReadTiff(manager, &tiff, path, RawReadType::COLOR);
    return 0;
}
