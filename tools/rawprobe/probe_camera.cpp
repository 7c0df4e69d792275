// rawprobe's camera mode: every reader on the camera-raw core run on files,
// one line per entry ("name: code ..."), for looking at real camera files and
// damaged ones without the program.
//
//   rawprobe camera [--type COLOR|GRAY|RAW] [--color-info]
//                   [--layout TYPE,W,H,PLANES,SKIP,BIGENDIAN,SIGNED] FILE...
//
// Every file goes through the general decoder (mosaic, raw size, whole raw
// area) and through the reader of its extension (.dng, .pef, .mrw, .orf, .arw, .nef:
// readability, header, preview, read); with --layout, also through the
// pixel-dump reader. The exit status is 0 when every read succeeded.
#include "qorarw/ArwReader.h"
#include "qornef/Nef.h"
#include "qordng/Dng.h"
#include "qormrw/Mrw.h"
#include "qorpef/Pef.h"
#include "qorraw/RawDecoder.h"
#include "qorraw/RawImage.h"
#include "qoxorf/Orf.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs each file through a fixed series of raw readers and prints one line per result. Make wraps
// a reader class's static functions in a Reader, so ProbeCamera can keep unrelated classes in one
// table and pick among them by file extension. Describe prints the outcome of the image-producing
// calls. A failing read is counted and the run goes on, so a damaged file does not hide the
// results of those after it.
struct Reader {
    const char* extension;
    std::function<int(const std::filesystem::path&)> readable;
    std::function<int(CImage*, const std::filesystem::path&)> header;
    std::function<int(const CDng::ManagerPtr&, CImage*, const std::filesystem::path&)> view;
    std::function<int(const CDng::ManagerPtr&, CImage*, const std::filesystem::path&, int, RawReadType)> read;
};

// R needs no common base, only static IsReadable, ReadHeader, ReadViewImage and Read that accept
// these arguments. The extension pointer is kept without copying its text, so it must outlive the
// Reader; string literals do.
template <class R>
Reader Make(const char* ext) {
    return {
        ext, [](const std::filesystem::path& p) { return R::IsReadable(p); },
        [](CImage* i, const std::filesystem::path& p) { return R::ReadHeader(i, p); },
        [](const CDng::ManagerPtr& m, CImage* i, const std::filesystem::path& p) { return R::ReadViewImage(m, i, p); },
        [](const CDng::ManagerPtr& m, CImage* i, const std::filesystem::path& p, int c, RawReadType t) {
            return R::Read(m, i, p, c, t, nullptr);
        }};
}

// Code 0 means success, and the image is looked at only then: a failed read prints just its name
// and code.
void Describe(const char* what, int rc, const CImage& image) {
    std::printf("%s: %d", what, rc);
    if (rc == 0) {
        std::printf(" %dx%dx%d bits %d source %d", image.GetWidth(), image.GetHeight(), image.GetPlanes(),
                    int(image.GetBitsPixel()), int(image.GetSourceType()));
        if (const CHeader* h = image.GetHeader()) {
            // The pattern is optional: both an absent value and NONE leave the word out of the
            // line.
            if (const auto p = h->GetCFAPattern(); p && *p != CFAPattern::NONE)
                std::printf(" pattern %s", std::string(lumivex::CFAPatternName(*p)).c_str());
            if (!h->GetCameraMaker().empty())
                std::printf(" camera \"%s\" \"%s\"", h->GetCameraMaker().c_str(), h->GetCameraModel().c_str());
            if (h->IsWBShootingGain())
                std::printf(" gains %.4f %.4f %.4f %.4f", h->GetWBShootingGainBayer(0), h->GetWBShootingGainBayer(1),
                            h->GetWBShootingGainBayer(2), h->GetWBShootingGainBayer(3));
        }
        if (const auto node = image.HistoryNode()) std::printf(" record %s", node->name().c_str());
    }
    std::printf("\n");
}

}  // namespace

// The arguments after "camera"; 0 when every read succeeded, 1 when one
// failed, 2 for a usage error.
int ProbeCamera(int argc, char** argv) {
    RawReadType type = RawReadType::COLOR;
    int colorInfo = 0;
    bool haveLayout = false;
    RAWIMAGE layout;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--type" && i + 1 < argc) {
            const std::string t = argv[++i];
            // The match is exact and case-sensitive, so "raw" or any unknown word selects COLOR.
            type = t == "RAW" ? RawReadType::RAW : t == "GRAY" ? RawReadType::GRAY : RawReadType::COLOR;
        } else if (a == "--color-info") {
            colorInfo = 1;
        } else if (a == "--layout" && i + 1 < argc) {
            // sscanf returns how many numbers it converted, so "1,640,480,1,0,0" gives 6 and ends
            // the run with status 2 before any file is read.
            haveLayout = std::sscanf(argv[++i], "%d,%d,%d,%d,%d,%d,%d", &layout.type, &layout.width, &layout.height,
                                     &layout.planes, &layout.skip, &layout.bigEndian, &layout.isSigned) == 7;
            if (!haveLayout) {
                std::fprintf(stderr, "rawprobe: a layout is seven numbers\n");
                return 2;
            }
        } else {
            // Whatever matched no branch above is a file name, including an option given last
            // without its value.
            files.emplace_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: rawprobe camera [--type COLOR|GRAY|RAW] [--color-info] [--layout ...] FILE...\n");
        return 2;
    }
    auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    manager->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
    // Extensions are lower case with their dot, the form the file's own extension is brought to
    // before the comparison.
    const Reader readers[] = {Make<CDng>(".dng"),
                              Make<CPef>(".pef"),
                              Make<CMrw>(".mrw"),
                              Make<COrf>(".orf"),
                              Make<lumivex::arw::CArwReader>(".arw"),
                              Make<lumivex::nef::CNef>(".nef")};
    int failures = 0;
    for (const auto& file : files) {
        std::printf("%s\n", file.c_str());
        {
            int w = 0, h = 0;
            // No manager or image is passed, as only the code and the two sizes are wanted here.
            const int rc = CDcRawImage::Read(nullptr, nullptr, file, {}, nullptr, 1, &w, &h);
            std::printf("raw size: %d %dx%d\n", rc, w, h);
            failures += rc != 0;
        }
        {
            // Each read gets a fresh image, so no result can carry over from the reader before it.
            CZylImage image;
            const int rc = CDcRawImage::Read(manager, &image, file);
            Describe("mosaic", rc, image);
            failures += rc != 0;
        }
        {
            CZylImage image;
            const int rc = CLibRawImage::Read(manager, &image, file);
            Describe("whole raw area", rc, image);
            failures += rc != 0;
        }
        std::string ext = file.extension().string();
        // The unsigned char parameter matters: tolower is undefined for negative values other than
        // EOF, which a plain char may hold. "A.NEF" thus finds the ".nef" reader.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        for (const auto& r : readers) {
            // A file whose extension has no entry gets only the general decoder's lines, which is
            // not a failure in itself.
            if (ext != r.extension) continue;
            std::printf("readable: %d\n", r.readable(file));
            CZylImage header, preview, image;
            const int h = r.header(&header, file);
            Describe("header", h, header);
            // Describe takes the image by reference and its arguments are evaluated before its
            // body runs, so it sees the filled preview. The preview's code is printed but not
            // counted, like the readability answer.
            Describe("preview", r.view(manager, &preview, file), preview);
            const int rc = r.read(manager, &image, file, colorInfo, type);
            Describe("read", rc, image);
            // The || is evaluated before the +=, so a header and a read that both fail add 1, not
            // 2.
            failures += h != 0 || rc != 0;
        }
        // The one layout applies to every file, whatever its extension.
        if (haveLayout) {
            CZylImage image;
            const int rc = CRawImage::Read(manager, &image, file, &layout);
            Describe("pixel dump", rc, image);
            failures += rc != 0;
        }
    }
    // The count is reduced to 0 or 1: 2 is kept for usage errors, and a raw count of 256 would
    // look like success where only the low eight bits of the status survive.
    return failures ? 1 : 0;
}
