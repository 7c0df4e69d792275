// rawprobe's Canon mode: the Canon reader run on files, one line per entry
// ("name: code ..."), for looking at real camera files and damaged ones
// without the program.
//
//   rawprobe canon [--type COLOR|GRAY|RAW] [--color-info] FILE...
//
// Every file: its kind, the header (its cards and camera), the as-shot
// gains, the preview check and preview, and the read. The exit status is 0
// when every read succeeded.
#include "qorcrw/Crw.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/Image.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImgBayerToRgb.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Describe(const char* what, int rc, const CImage& image) {
    std::printf("%s: %d", what, rc);
    if (rc == 0) {
        std::printf(" %dx%dx%d bits %d source %d original %dx%d", image.GetWidth(), image.GetHeight(),
                    image.GetPlanes(), int(image.GetBitsPixel()), int(image.GetSourceType()), image.GetOrgWidth(),
                    image.GetOrgHeight());
        if (const CHeader* h = image.GetHeader()) {
            std::printf(" cards %d", h->GetCount());
            if (!h->GetCameraModel().empty()) std::printf(" camera \"%s\"", h->GetCameraModel().c_str());
        }
        if (const auto node = image.HistoryNode()) std::printf(" record %s", node->name().c_str());
    }
    std::printf("\n");
}

}  // namespace

int ProbeCanon(int argc, char** argv) {
    RawReadType type = RawReadType::COLOR;
    int colorInfo = 0;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--color-info") {
            colorInfo = 1;
        } else if (a == "--type" && i + 1 < argc) {
            const std::string t = argv[++i];
            if (t == "COLOR")
                type = RawReadType::COLOR;
            else if (t == "GRAY")
                type = RawReadType::GRAY;
            else if (t == "RAW")
                type = RawReadType::RAW;
            else
                return 2;
        } else if (a.rfind("--", 0) == 0) {
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return 2;
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    const auto vm = CVmManager::Create(std::move(config));
    int status = 0;
    for (const auto& path : files) {
        std::printf("%s\n", path.string().c_str());
        std::printf("kind: %d\n", CCrw::GetCanonRAWType(path));
        CImage header;
        Describe("header", CCrw::ReadHeader(&header, path, {}, nullptr, 1), header);
        double g[4];
        const int found = CCrw::GetWBGainFile(path, BayerCFA::RGGB, g);
        std::printf("gains: %d %.4f %.4f %.4f %.4f\n", found, g[0], g[1], g[2], g[3]);
        std::printf("preview check: %d\n", CCrw::IsReadViewImage(path, 0));
        CImage view;
        Describe("preview", CCrw::ReadViewImage(vm, &view, path, {}, nullptr, 0), view);
        CImage image;
        const int rc = CCrw::Read(vm, &image, path, colorInfo, type, nullptr, {}, nullptr);
        Describe("read", rc, image);
        if (rc != 0) status = 1;
    }
    return status;
}
