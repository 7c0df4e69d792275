// The FITS reader on any bytes: the header alone, the whole file (with the
// stored history restored and verified), a part of it, the reduced preview
// and the measure of the HDUs after the primary that a save back carries.
// Each read ends in a result code.
#include "FuzzSupport.h"

#include "qorfts/Fits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("input.fts", data, size);
    // The last byte picks the variations, so the seeds' own bytes stay whole.
    const unsigned choice = size ? data[size - 1] : 0;
    const auto method = static_cast<CFits::Method>(choice % 3);
    const auto manager = lumivex::fuzz::MakeManager(choice & 4);

    CImage header;
    (void)CFits::ReadHeader(&header, path, method);  // every code is an answer

    CImage whole;
    (void)CFits::Read(manager, &whole, path, (choice >> 3) & 1, (choice >> 4) & 1, nullptr, method, 1);

    const lumivex::Rect part{1, 1, 1 + int(choice % 7), 1 + int((choice >> 2) % 5)};
    CImage piece;
    (void)CFits::Read(manager, &piece, path, 1, 0, &part, method, 0);

    CImage preview;
    (void)CFits::ReadViewImage(manager, &preview, path, 1, 0, method, (choice >> 5) & 1, (choice & 32) ? 0.5 : 3.0);

    CFits::Extensions extensions;
    if (CFits::ReadExtensions(path, extensions) == 0 &&
        (extensions.offset < 0 || extensions.bytes < 0 || extensions.offset + extensions.bytes > std::int64_t(size) ||
         extensions.unread < 0 || extensions.unread > extensions.bytes))
        __builtin_trap();  // a measure outside the file
    return 0;
}
