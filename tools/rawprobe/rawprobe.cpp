// rawprobe: the raw readers without the program. Reads a file through one
// reader, prints the result code, the image's attributes, its header cards
// and its history, and writes the pixels as FITS.
//
//   rawprobe cr3 FILE [--tree]
//       the Canon kind, the CR3 box tree (with --tree its text) and what the
//       reader locates in it
//   rawprobe mosaic FILE.fts [--color-info N] [--raw-type COLOR|GRAY|RAW]
//                    [--dark DARK.fts] [--reader canon|fujifilm|nikon|sony]
//                    [--out OUT.fts]
//       a one-plane FITS mosaic (its CFA pattern from the header or the
//       BAYERPAT card) through the mosaic development step with the
//       reader's settings section
//   rawprobe fujifilm [--type COLOR|GRAY|RAW] [--color-info] [--helper] FILE...
//       the Fujifilm reader (probe_fujifilm.cpp)
//
// Exit status: the reader's result code (2 for a usage error).
#include "platform/RandomAccessFile.h"
#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/VmManager.h"
#include "qorcrw/CR3Container.h"
#include "qorcrw/Crw.h"
#include "qorfts/Fits.h"
#include "qorraw/RawDevelop.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: rawprobe cr3 FILE [--tree]\n"
                 "       rawprobe mosaic FILE.fts [--color-info N] [--raw-type COLOR|GRAY|RAW] [--dark F.fts]\n"
                 "                [--reader canon|fujifilm|nikon|sony] [--out OUT.fts]\n"
                 "       rawprobe fujifilm [--type COLOR|GRAY|RAW] [--color-info] [--helper] FILE...\n");
    return 2;
}

// Runs after a failed development too, so the parts that may be missing (levels, header, history)
// are each tested before they are printed.
void PrintImage(const CImage& image) {
    std::printf("image: %dx%dx%d, BITPIX %d, source type %d, bayer %d, original bayer %d, own levels %d\n",
                image.GetWidth(), image.GetHeight(), image.GetPlanes(), int(image.GetBitsPixel()),
                int(image.GetSourceType()), int(image.IsBayerImage()), int(image.IsOrgBayerImage()),
                int(image.HasOwnLevel()));
    // The second bound keeps the index inside the list of minimum levels, which may be shorter
    // than the plane count; an empty list prints no level lines.
    for (int p = 0; p < image.GetPlanes() && p < int(image.GetLevelMin().size()); ++p)
        std::printf("level %d: %.6g .. %.6g\n", p, image.GetLevelMin(p), image.GetLevelMax(p));
    if (const CHeader* h = image.GetHeader()) {
        std::printf("header (%d cards):\n", h->GetCount());
        for (int i = 0; i < h->GetCount(); ++i) std::printf("  %s\n", h->GetAt(i).c_str());
    }
    lumivex::FITSHistoryGenerator history(lumivex::FITSHistoryGenerator::FITS_CARD);
    if (image.HistoryNode() && history.build(image.HistoryNode())) {
        std::printf("history:\n");
        for (const std::string& card : history.histories()) std::printf("  %s\n", card.c_str());
    }
}

// Returns 3 when the file does not open, 7 when Analyze reports 0, and 0 otherwise. After a failed
// analysis the rest is still printed, showing what the object holds for a damaged file.
int ProbeCr3(const std::filesystem::path& path, bool tree) {
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) {
        std::printf("result 3\n");
        return 3;
    }
    const int kind = CCrw::GetCanonRAWType(file);
    std::printf("kind %d (%s)\n", kind, CCrw::LoadText(CCrw::TEXT_FORMAT, CCrw::GetCrwExtension(path)).c_str());
    CCR3ReadImage image;
    // The container gets a bare pointer to file. Since file is declared first it is destroyed
    // last, which keeps the pointer valid for the container's whole life.
    image.SetCFilePointer(&file, path);
    const int analyzed = image.Analyze();
    const int result = analyzed ? 0 : 7;
    std::printf("result %d\nmodel \"%s\"\n", result, image.GetModel().c_str());
    // Each label's position is the index given to GetDataOffset and GetDataSize, so the order here
    // must follow theirs: index 2 is printed as jpeg.
    static const char* const kinds[] = {"raw", "small raw", "jpeg", "thumbnail", "preview"};
    for (int k = 0; k < 5; ++k)
        std::printf("%s: offset %llu size %u\n", kinds[k], static_cast<unsigned long long>(image.GetDataOffset(k)),
                    image.GetDataSize(k));
    const auto size = image.GetImageSize(), crop = image.GetCropSize();
    std::printf("image size %dx%d, crop size %dx%d\n", size.cx, size.cy, crop.cx, crop.cy);
    if (tree) std::fputs(image.GetTreeText().c_str(), stdout);
    return result;
}

// A reader hands the development physical sample values: the file's scale
// and offset are applied here and reset.
bool ReadFloat(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::filesystem::path& path, int* rc) {
    *rc = CFits::Read(manager, image, path, 1, 0, nullptr, CFits::Method::AUTO, 0);
    if (*rc != 0) return false;
    // The row loop below writes through a float pointer, so the conversion must come first; a
    // failed one is reported as 6.
    if (!image->ChangeBits(DataTypeReal32, true, ImageChangeBitsLevel::Raw)) {
        *rc = 6;
        return false;
    }
    // With scale 1 and zero 32768, a sample of -32768 becomes 0 and one of 100 becomes 32868. The
    // sum is taken in double and narrowed to float once.
    const double scale = image->GetBscale(), zero = image->GetBzero();
    CVmImage* v = image->GetVmImage();
    for (int p = 0; v && p < image->GetPlanes(); ++p) {
        for (int y = 0; y < image->GetHeight(); ++y) {
            // The handle is made anew for each row and destroyed at the end of the iteration, so
            // row must not be used beyond it.
            CVmImage::AutoReleaseHandle pin(v);
            auto* row = reinterpret_cast<float*>(v->GetImageAdr(0, y, p, false, true, pin));
            for (int x = 0; x < image->GetWidth(); ++x) row[x] = float(row[x] * scale + zero);
        }
    }
    // Scale 1 and offset 0 now describe the samples as they stand; with the old pair left in
    // place, a later user would apply it a second time.
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    return true;
}

// The mosaic is developed in place: the same image is read, passed to DevelopMosaic, printed and
// written. A failed read of the mosaic or the dark ends the run with the code ReadFloat stored.
int ProbeMosaic(const std::filesystem::path& path, const std::map<std::string, std::string>& opt) {
    namespace raw = lumivex::raw;
    auto manager = CVmManager::Create();
    CImage image;
    int rc = 0;
    if (!ReadFloat(manager, &image, path, &rc)) {
        std::printf("result %d\n", rc);
        return rc;
    }
    // Declared outside the block that fills it because in.dark keeps its address until
    // DevelopMosaic has run.
    CImage dark;
    raw::MosaicDevelopInput in;
    in.image = &image;
    in.path = path;
    if (auto it = opt.find("--dark"); it != opt.end()) {
        if (!ReadFloat(manager, &dark, it->second, &rc)) {
            std::printf("dark: result %d\n", rc);
            return rc;
        }
        dark.SetBayerImage(dark.GetPlanes() == 1);
        in.dark = &dark;
    }
    in.colorInfo = opt.count("--color-info") ? std::atoi(opt.at("--color-info").c_str()) : 0;
    const std::string type = opt.count("--raw-type") ? opt.at("--raw-type") : "COLOR";
    in.rawType = type == "GRAY" ? RawReadType::GRAY : type == "RAW" ? RawReadType::RAW : RawReadType::COLOR;
    const std::string reader = opt.count("--reader") ? opt.at("--reader") : "canon";
    raw::SettingsSection section;
    if (reader == "canon") {
        in.reader = raw::MosaicReader::Canon, section = {"Dialog\\LoadCrw", false};
        in.darkCaption = CCrw::LoadText(CCrw::TEXT_DARK_SUBTRACTING, "FTS");
    } else if (reader == "fujifilm") {
        in.reader = raw::MosaicReader::Fujifilm, section = {"Dialog\\LoadRaf", true};
        in.darkCaption = "FUJIFILM RAF ダーク補正中...";
    } else if (reader == "sony") {
        in.reader = raw::MosaicReader::Sony, section = {"Dialog\\LoadArw", false};
        in.darkCaption = "SONY ARW ダーク補正中...";
    } else if (reader == "nikon") {
        in.reader = raw::MosaicReader::Nikon, section = {"Dialog\\LoadNef", false};
        in.darkCaption = "Nikon NEF ダーク補正中...";
    } else {
        return Usage();
    }
    in.updateRegistry = [section](int save, tagImgRawToRgb_InterfaceDevParam* p) {
        raw::UpdateRegistry(section, save, p);
    };
    if (image.GetSourceType() == SourceTypeNone) image.SetSourceType(SourceTypeInt16);
    const int result = raw::DevelopMosaic(in);
    std::printf("result %d\n", result);
    PrintImage(image);
    // Without --out the result lands beside the input: night.fts gives night.out.fts.
    const std::filesystem::path out = opt.count("--out") ? std::filesystem::path(opt.at("--out"))
                                                         : std::filesystem::path(path).replace_extension(".out.fts");
    if (result == 0) {
        // Only a successful development is written. When writing fails, the writer's own code is
        // printed and the exit status becomes 4.
        if ((rc = CFits::Write(&image, out, 0)) != 0) {
            std::printf("cannot write %s (%d)\n", out.c_str(), rc);
            return 4;
        }
        std::printf("written %s\n", out.c_str());
    }
    return result;
}

}  // namespace

// Declared outside the unnamed namespace: inside it these would be separate functions, local to
// this file, and would not link to the real definitions.
int ProbeCamera(int argc, char** argv);    // probe_camera.cpp
int ProbeCanon(int argc, char** argv);     // probe_canon.cpp
int ProbeFujifilm(int argc, char** argv);  // probe_fujifilm.cpp

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    // These modes parse their own arguments, so they are taken before the count check and get what
    // follows the mode name; for "canon a.cr2" that is one argument.
    if (argc >= 2 && std::strcmp(argv[1], "camera") == 0) return ProbeCamera(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "canon") == 0) return ProbeCanon(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "fujifilm") == 0) return ProbeFujifilm(argc - 2, argv + 2);
    if (argc < 3) return Usage();
    const std::string reader = argv[1];
    const std::filesystem::path path = argv[2];
    std::map<std::string, std::string> opt;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // These switches take no value; the stored "1" only marks them as present.
        if (a == "--tree" || a == "--header" || a == "--preview") {
            opt[a].assign(1, '1');
        } else if (i + 1 < argc && a.rfind("--", 0) == 0) {
            // The next word is taken as the value whatever it looks like, and a repeated option
            // keeps its last value. A name with nothing after it ends in the usage text.
            opt[a] = argv[++i];
        } else {
            return Usage();
        }
    }
    if (reader == "cr3") return ProbeCr3(path, opt.count("--tree") != 0);
    if (reader == "mosaic") return ProbeMosaic(path, opt);
    return Usage();
}
