// rawprobe's Fujifilm mode: the RAF reader run on files, one line per
// entry ("name: code ..."), for real camera files and damaged ones.
//
//   rawprobe fujifilm [--type COLOR|GRAY|RAW] [--color-info] [--helper] FILE...
//
// Every file: the model class, the component type, the header, the preview
// and the read (with --helper the raw-read helper's read, which takes the
// honeycomb and development-helper bodies too). The exit status is 0 when
// every read succeeded.
#include "qorraf/Raf.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/VmManager.h"

#include <cstdio>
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
            if (!h->GetCameraModel().empty()) std::printf(" camera \"%s\"", h->GetCameraModel().c_str());
            if (const auto p = h->GetCFAPattern()) std::printf(" pattern %d", int(*p));
        }
        if (const auto node = image.HistoryNode()) std::printf(" record %s", node->name().c_str());
    }
    std::printf("\n");
}

}  // namespace

int ProbeFujifilm(int argc, char** argv) {
    RawReadType type = RawReadType::COLOR;
    int colorInfo = 0;
    bool helper = false;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--color-info") {
            colorInfo = 1;
        } else if (a == "--helper") {
            helper = true;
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
    const auto vm = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    int status = 0;
    for (const auto& path : files) {
        std::printf("%s\n", path.string().c_str());
        int klass = 0;
        const int accepted = CRaf::CheckRAF(path, &klass);
        std::printf("class: %d 0x%X\n", accepted, unsigned(klass));
        std::printf("component: %d\n", int(CRaf::GetComponentType(path)));
        CImage header;
        Describe("header", CRaf::ReadHeader(&header, path), header);
        CImage view;
        Describe("preview", CRaf::ReadViewImage(vm, &view, path), view);
        CImage image;
        const int rc = helper ? CRaf::ReadAnyBody(vm, &image, path, colorInfo, type, 0, nullptr)
                              : CRaf::Read(vm, &image, path, colorInfo, type, 0, nullptr);
        Describe("read", rc, image);
        if (rc != 0) status = 1;
    }
    return status;
}
