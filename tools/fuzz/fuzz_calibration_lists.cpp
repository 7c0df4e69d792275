// The calibration library lists ("darklib.txt", "Flatlib.txt",
// "PixelMappinglib.txt") on any bytes: the list is read (entries whose file
// is missing dropped and the list rewritten), every entry formatted, the dark
// search run over the entries, and the list written and read once more. The
// first byte picks the library; "@/" in the rest stands for the folder of the
// run, where "a.fts" and "b.fts" exist, so that entries can survive the read.
#include "FuzzSupport.h"

#include "qorcst/Services.h"
#include "qorthm/DarkLibrary.h"
#include "qorthm/PrcLibrary.h"

#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    const auto& dir = lumivex::fuzz::RunDir();
    std::ofstream(dir / "a.fts") << "a";
    std::ofstream(dir / "b.fts") << "b";
    // The message naming the missing files has no one to read it.
    lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    return 0;
}

namespace {

std::string Expand(const std::uint8_t* data, std::size_t size) {
    const std::string folder = lumivex::fuzz::RunDir().string() + "/";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '@' && i + 1 < size && data[i + 1] == '/') {
            text += folder;
            ++i;
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    return text;
}

void Exercise(CPrcLibrary& library) {
    if (!library.Read()) return;
    for (std::int64_t i = 0; i < library.GetSize(); ++i) {
        (void)library.GetLineString(i);
        (void)library.GetFilePath(i);
    }
    if (library.Write()) (void)library.Read();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string folder = lumivex::fuzz::RunDir().string() + "/";
    const std::string text = Expand(data + 1, size - 1);
    const auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    switch (data[0] % 3) {
        case 0: {
            (void)lumivex::fuzz::WriteInput("darklib.txt", bytes, text.size());
            CPrcDarkLibrary dark(nullptr);
            dark.SetAppDataPath(folder);
            if (!dark.Read()) return 0;
            for (std::int64_t i = 0; i < dark.GetSize(); ++i) (void)dark.GetLineString(i);
            // The search over whatever the entries hold.
            dark.ClearSearchScore();
            if (dark.GetSize() > 0) {
                const CDarkItem first = dark.GetAt(0);
                std::string path;
                (void)dark.SetSearchScore(first.strModel, first.nWidth, first.nHeight, first.nPlanes);
                (void)dark.GetJustFileName(first.strModel, first.nWidth, first.nHeight, first.nPlanes, first.fExpTime,
                                           first.fCoolTemp, path, 1);
                (void)dark.GetUnderSearchScoreIdx(first.fExpTime, first.fCoolTemp);
                (void)dark.GetOverSearchScoreIdx(first.fExpTime, first.fCoolTemp);
            }
            if (dark.Write()) (void)dark.Read();
            break;
        }
        case 1: {
            (void)lumivex::fuzz::WriteInput("Flatlib.txt", bytes, text.size());
            CPrcFlatLibrary flat(nullptr);
            flat.SetAppDataPath(folder);
            Exercise(flat);
            break;
        }
        default: {
            (void)lumivex::fuzz::WriteInput("PixelMappinglib.txt", bytes, text.size());
            CPrcPixelMappingLibrary mapping(nullptr);
            mapping.SetAppDataPath(folder);
            Exercise(mapping);
            break;
        }
    }
    return 0;
}
