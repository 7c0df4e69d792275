// The raw-read helper's request: the argument counts, the mappings of the
// request, the block memory manager, the dark frame, the reader and the
// exit code.
#include "qoxior/RawReadHelper.h"

#include "qorcim/LumivexException.h"
#include "qorcim/SharedMem.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace lumivex::qoxior {
namespace {

int Number(const std::string& text) { return std::atoi(text.c_str()); }

// Closes the mappings on every way out after they were opened.
struct MappingsOpen {
    ~MappingsOpen() { CSharedMem::CloseMappingHandles(); }
};

std::shared_ptr<CVmManager> MakeManager() {
    int policy = 1;
    (void)CRegistry::Read("VMManager", "AllocationPolicy", 1, &policy, CRegistry::TYPE_INT);
    auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    if (manager)
        manager->SetAllocationPolicy(policy != 0 ? CVmManager::AllocationPolicy(1) : CVmManager::AllocationPolicy(0));
    return manager;
}

int Written(CImage* image, int withPixels) {
    try {
        return CSharedMem::WriteSharedMemory(image, withPixels) ? 0 : 4;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const lumivex::CVmManagerException&) {
        return 4;
    }
}

}  // namespace

int rawReadHelperMain(const std::vector<std::string>& argv) { return rawReadHelperMain(argv, DefaultReaders()); }

int rawReadHelperMain(const std::vector<std::string>& argv, const ReaderTable& readers) {
    std::fputs("RAWRead Ver.1.0\n", stderr);
    if (argv.size() < 4) return 3;
    const int maker = Number(argv[1]);
    const int operation = Number(argv[2]);
    const std::filesystem::path path = argv[3];
    const auto found = readers.find(maker);
    if (found == readers.end()) return 3;
    const MakerReaders& r = found->second;
    if (operation == 4 || operation == 5) {
        if (argv.size() != 4 || r.testOperation != operation || !r.test) return 3;
        return r.test(path) ? 0 : 1;
    }
    // The fields of the operation, then the request id.
    static constexpr std::size_t kCount[] = {0, 5, 8, 11};
    if (operation < 1 || operation > 3 || argv.size() != kCount[operation]) return 3;
    if ((operation == 1 && !r.header) || (operation == 2 && !r.preview) || (operation == 3 && !r.read)) return 3;
    const int withPixels = operation == 1 ? 0 : 1;
    if (!CSharedMem::CreateFileMappings(withPixels, argv.back())) return 4;
    MappingsOpen closer;
    const auto manager = MakeManager();
    if (!manager) return 4;
    const auto caption = [&](std::size_t i) { return argv[i] == "NULL" ? nullptr : argv[i].c_str(); };
    CZylImage image;
    int rc = 0;
    if (operation == 1) {
        rc = r.header(&image, path);
        if (rc != 0) return 5;
        return Written(&image, 0);
    }
    if (operation == 2) {
        rc = r.preview(manager, &image, path, caption(5), Number(argv[6]));
        if (rc != 0) return 5;
        return Written(&image, 1);
    }
    std::unique_ptr<CZylImage> dark;
    if (argv[7] == "1") {
        dark = std::make_unique<CZylImage>();
        try {
            if (!CSharedMem::ReadSharedMemory(manager, dark.get(), 1)) return 4;
        } catch (const std::bad_alloc&) {
            return 4;
        } catch (const lumivex::CVmManagerException&) {
            return 4;
        }
    }
    rc = r.read(manager, &image, path, Number(argv[4]), Number(argv[5]), Number(argv[6]), dark.get(), caption(9));
    dark.reset();
    if (rc != 0) return rc == 26 || rc == 27 ? rc : 5;
    return Written(&image, 1);
}

}  // namespace lumivex::qoxior
