// The raw-read helper program's readers (Canon, Fujifilm, Olympus) on any
// bytes, called in process through the helper's own table: the header, the
// preview, the format test where the maker has one, and the read. The first
// byte picks the name (its remainder by the number of names) and, by its
// quotient, the delivery, the colour question's answer and the memory
// policy; the rest is the file.
#include "FuzzSupport.h"

#include "qorcim/Image.h"
#include "qoxior/RawReadHelper.h"

#include <array>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

namespace {

struct Name {
    int maker;
    const char* file;
};
constexpr std::array<Name, 6> kNames{
    {{16, "input.cr2"}, {16, "input.crw"}, {16, "input.cr3"}, {16, "input.tif"}, {17, "input.raf"}, {18, "input.orf"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const lumivex::qoxior::ReaderTable readers = lumivex::qoxior::DefaultReaders();
    const unsigned choice = data[0];
    const Name& name = kNames[choice % kNames.size()];
    const auto variant = static_cast<int>(choice / kNames.size());
    const auto path = lumivex::fuzz::WriteInput(name.file, data + 1, size - 1);
    const auto manager = lumivex::fuzz::MakeManager(variant >= 20);
    const lumivex::qoxior::MakerReaders& maker = readers.at(name.maker);

    // Every code is an answer.
    if (maker.test) (void)maker.test(path);
    CImage header;
    if (maker.header) (void)maker.header(&header, path);
    CImage preview;
    if (maker.preview) (void)maker.preview(manager, &preview, path, {}, nullptr, 0);
    CImage image;
    if (maker.read) (void)maker.read(manager, &image, path, (variant / 3) & 1, variant % 3, 0, nullptr, {}, nullptr);
    return 0;
}
