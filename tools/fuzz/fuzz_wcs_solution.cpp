// The plate solution file on any bytes: read, loaded into the solver's
// model, and evaluated at the corners and the centre of its image.
#include "FuzzSupport.h"

#include "qorimp/AstrometryNetExecutor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = lumivex::fuzz::WriteInput("job.wcs", data, size);
    AstrometryNetExecutor e;
    if (!e.LoadSolution(path)) return 0;
    const auto model = ReadWcsFile(path);
    if (!model) return 0;
    double ra = 0, dec = 0;
    const double points[][2] = {{1, 1}, {model->dImageW, model->dImageH}, {model->dCrpix1, model->dCrpix2}};
    for (const auto& p : points) (void)e.PixelToSky(p[0], p[1], &ra, &dec);
    return 0;
}
