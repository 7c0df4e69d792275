// The helper's end of the image hand-over, as the tests start it:
//
//   qorcim_sharedmem_peer <request id> <with pixels 0|1> <allocation policy 0|1|2>
//
// Opens the request's objects, reads the image the program wrote into a
// store of the given policy, writes it back and exits: 0 after a complete
// hand-over, 2 when the objects cannot be opened, 3 when the read fails, 4
// when the write fails, 1 for bad arguments.
#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/SharedMem.h"
#include "qorcim/VmManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    const std::string id = argv[1];
    const int withPixels = std::atoi(argv[2]);
    const int policy = std::atoi(argv[3]);
    if (policy < 0 || policy > 2) return 1;

    const std::shared_ptr<CVmManager> manager = CVmManager::Create();
    manager->SetAllocationPolicy(static_cast<CVmManager::AllocationPolicy>(policy));
    if (CSharedMem::CreateFileMappings(withPixels, id) != 1) return 2;
    int code = 0;
    try {
        CImage image;
        if (CSharedMem::ReadSharedMemory(manager, &image, withPixels) != 1)
            code = 3;
        else if (CSharedMem::WriteSharedMemory(&image, withPixels) != 1)
            code = 4;
    } catch (const std::bad_alloc&) {
        code = 3;
    }
    CSharedMem::CloseMappingHandles();
    return code;
}
