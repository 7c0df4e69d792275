// A stand-in for the raw helper program that drives the exchange from the
// other side. What it does comes from the environment:
//   LUMIVEX_PEER_LOG   file that receives its arguments, one per line
//   LUMIVEX_PEER_EXIT  exit with this code at once
//   LUMIVEX_PEER_HANG  never end
// Otherwise it answers its operation: 1 the header of a 6 x 4 three-plane
// image, 2 a 3 x 2 preview, 3 a 6 x 4 image whose values are 1000 minus the
// dark frame it was sent (1000 without one); 5 exits 0.
#include "qorcim/Image.h"
#include "qorcim/SharedMem.h"
#include "qorcim/VmManager.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("LUMIVEX_PEER_LOG")) {
        std::ofstream out(log);
        for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
    }
    if (const char* code = std::getenv("LUMIVEX_PEER_EXIT")) return std::atoi(code);
    if (std::getenv("LUMIVEX_PEER_HANG")) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (argc < 4) return 3;
    const int operation = std::atoi(argv[2]);
    if (operation == 5) return 0;
    const std::string id = argv[argc - 1];
    const int withPixels = operation == 1 ? 0 : 1;
    if (!CSharedMem::CreateFileMappings(withPixels, id)) return 4;
    auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    const bool withDark = operation == 3 && argc >= 11 && std::string(argv[7]) == "1";
    CImage dark;
    if (withDark && !CSharedMem::ReadSharedMemory(manager, &dark, 1)) return 4;
    const int w = operation == 2 ? 3 : 6, h = operation == 2 ? 2 : 4;
    CImage image(manager, DataTypeReal32, w, h, 3, 1.0, 0.0, true);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < w; ++x) {
                line[x] = 1000.0f - (withDark ? static_cast<float>(dark.GetPixel(x, y, p)) : 0.0f);
            }
        }
    }
    image.AllocLevel();
    image.GetHeader()->SetCameraModel("PEER-1");
    const int ok = CSharedMem::WriteSharedMemory(&image, withPixels);
    CSharedMem::CloseMappingHandles();
    return ok ? 0 : 4;
}
