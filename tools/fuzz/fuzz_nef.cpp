// The Nikon reader on any bytes: the format check, the preview directory
// choice, the header cards from the file's metadata, the previews and, for
// small images, both reads.
#include "FuzzSupport.h"

#include "qornef/Nef.h"

#include "qorraw/RawDecoder.h"

#include "qorimg/ZylImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumivex::nef::CNef;
    const auto path = lumivex::fuzz::WriteInput("input.nef", data, size);
    (void)CNef::CheckNef(path);
    (void)CNef::PreviewDirectory(path);
    {
        auto items = lumivex::nef::MakeExifItemSource();
        if (items->Open(path) == 0) {
            if (const auto ids = items->Items())
                for (const auto id : *ids)
                    if (const auto v = items->Value(id)) (void)lumivex::nef::ItemText(id, *v);
            items->Close();
        }
    }
    static const auto manager = lumivex::fuzz::MakeManager(false);
    {
        CZylImage header, preview, sub;
        (void)CNef::ReadHeader(&header, path);
        (void)CNef::ReadViewImage(manager, &preview, path);
        (void)CNef::ReadPreviewImage(manager, &sub, path);
    }
    // The reads' cost grows with the described size, not with the input.
    lumivex::raw::RawFacts facts;
    if (lumivex::raw::ProbeRawFile(path, &facts) != 0 || facts.rawWidth > 512 || facts.rawHeight > 512) return 0;
    CZylImage raw, colour;
    (void)CNef::Read(manager, &raw, path, 0, RawReadType::RAW, nullptr);
    (void)CNef::Read(manager, &colour, path, 1, RawReadType::COLOR, nullptr);
    return 0;
}
