// The program's text file on any bytes: the encoding is taken from the first
// bytes (UTF-8, UTF-8 with its mark, UTF-16 of either order, CP932 lines) and
// every line is read to the end.
#include "FuzzSupport.h"

#include "qorios/ZylFile.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = lumivex::fuzz::WriteInput("input.txt", data, size).string();
    CZylFile file;
    if (!file.Open(path, CZylFile::modeRead | CZylFile::typeBinary)) return 0;
    std::string line;
    // Each read consumes at least one byte, so the file's size bounds the loop.
    for (std::size_t n = 0; n <= size && file.ReadString(line); ++n) {
    }
    return 0;
}
