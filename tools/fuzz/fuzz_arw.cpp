// The Sony reader on any bytes: the check, both header reads, the tag scan
// and every decoder over the file's own description.
#include "FuzzSupport.h"

#include "qorarw/Arw.h"
#include "qorarw/ArwReader.h"

#include "qorimg/ZylImage.h"

#include "platform/RandomAccessFile.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumivex::arw::CArw;
    const auto path = lumivex::fuzz::WriteInput("input.arw", data, size);
    std::vector<std::uint8_t> value;
    long count = 0;
    for (int tag : {271, 272, 330, 513, 514, 50740}) (void)CArw::GetTagInfo(path, tag, value, count);
    lumivex::arw::ArwContext ctx;
    if (CArw::CheckARW(path, ctx) == 0) return 0;
    (void)CArw::ReadARWHeader(path, 1, ctx);
    if (CArw::ReadARWHeader(path, 0, ctx) != 1) return 0;
    // Small images only: the decoders' cost grows with the described size,
    // not with the input.
    lumivex::arw::Mosaic m;
    m.width = std::clamp(ctx.Width(), 0, 256);
    m.height = std::clamp(ctx.Height(), 0, 256);
    m.samples.assign(std::size_t(m.width) * std::size_t(m.height), 0.0f);
    const std::uint16_t knees[4] = {1000, 2000, 3000, 4000};
    const std::uint16_t offsets[4] = {500, 1000, 2000, 3000};
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    (void)CArw::LoadRaw6(m, file, 16, 8, std::uint32_t(size / 2));
    // The whole read, raw delivery, when the description is small.
    if (ctx.Width() <= 256 && ctx.Height() <= 256) {
        static const auto manager = lumivex::fuzz::MakeManager(false);
        CZylImage image;
        (void)lumivex::arw::CArwReader::Read(manager, &image, path, 0, RawReadType::RAW, nullptr);
        CZylImage preview;
        (void)lumivex::arw::CArwReader::ReadViewImage(manager, &preview, path);
    }
    for (int kind = 0; kind < 4; ++kind) {
        file.Seek(size / 2);
        switch (kind) {
            case 0: (void)CArw::LoadRaw(m, file); break;
            case 1: (void)CArw::LoadRaw2(m, file, ctx); break;
            case 2: (void)CArw::LoadRaw3(m, knees, offsets, file, ctx); break;
            default: (void)CArw::LoadRaw4(m, file, ctx, 14); break;
        }
    }
    return 0;
}
