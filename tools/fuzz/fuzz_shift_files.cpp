// The object-motion shift's input files on any bytes, chosen by the first
// byte: 0 the orbital-element file (opened, every object looked up by time
// and name, reread and removed), 1 the camera list (read, every camera
// looked up by position and name).
#include "FuzzSupport.h"

#include "qordcm/Ccdlist.h"
#include "qordcm/SmallBody.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string path = lumivex::fuzz::WriteInput("input.dat", data + 1, size - 1).string();
    if (data[0] % 2 == 0) {
        CSmallBody body;
        if (!body.OpenElementFile(path)) return 0;
        char cls[8];
        for (int k = 0; k < body.GetObjectCount(); ++k) {
            const tagCOMETELM* el = body.GetElement(k, 2451545.0);
            const tagCOMETELM* first = body.GetElement(k, 2e30);
            (void)el;
            (void)body.GetElement(CSmallBody::GetObjectName(first, 1), 2e30);
            (void)body.GetMpClass(k, cls);
        }
        (void)body.AddObject();
        (void)body.ModifyObject(0);
        (void)body.DeleteObject(0);
    } else {
        CCcdlistDB db;
        if (!db.Init(path)) return 0;
        for (int v = 0; v < db.GetVendorNum(); ++v) {
            const _CAM_VENDOR vendor = db.GetVendor(v);
            for (int c = 0; c < vendor.count; ++c) {
                const _CAM_CAMERA cam = db.GetCamera(db.GetCameraIndex(v, c));
                int pv = 0, pc = 0;
                (void)db.GetListIndex(cam.maker, cam.model, &pv, &pc);
            }
        }
    }
    return 0;
}
