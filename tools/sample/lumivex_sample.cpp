// lumivex-sample: an end-to-end run of what the libraries do today.
//
// It opens a FITS file as the program does (header, pixels in the block
// memory, display levels, an "open_fits" history step), makes it a float
// image as every document image is, measures it, saves it as FITS with its
// processing history in HISTORY cards, and opens the saved file again to show
// that the history comes back with the pixels. The median is taken with the
// vectorised sort when the processor has AVX2.
#include "qorcim/FITSHistoryGenerator.h"
#include "qorfts/Fits.h"
#include "qorcim/HashGenerator.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorsmd/QorSmd.h"
#include "qorsys/QorSys.h"
#include "qorsys/System.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "lumivex-sample: %s\n", what.c_str());
    return 1;
}

// The physical values of plane 0 of a float image.
std::vector<float> PlaneValues(const CImage& image) {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight()));
    CVmImage* store = image.GetVmImage();
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto pin = store->ScopedHandle();
        const auto* line = reinterpret_cast<const float*>(store->GetImageAdr(0, y, 0, true, true, pin));
        for (int x = 0; x < image.GetWidth(); ++x)
            values.push_back(static_cast<float>(line[x] * image.GetBscale() + image.GetBzero()));
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: lumivex-sample FILE.fits [SAVED.fits]\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    const std::filesystem::path saved =
        argc == 3 ? std::filesystem::path(argv[2])
                  : std::filesystem::temp_directory_path() / ("lumivex-sample-" + std::to_string(getpid()) + ".fits");
    if (saved.has_parent_path()) std::filesystem::create_directories(saved.parent_path());

    std::printf("processors: %d, SIMD flags: 0x%02x\n", CParallel::GetNumProcs(),
                static_cast<unsigned>(lumivex::System::SIMD()));

    auto manager = CVmManager::Create();
    CImage image;
    if (const int rc = CFits::Read(manager, &image, path, 1, 0, nullptr, CFits::Method::AUTO, 1); rc != FitsResult::kOk)
        return Fail("cannot open " + path.string() + " (result " + std::to_string(rc) + ")");
    double midJd = 0.0;
    const bool haveMid = image.GetHeader()->GetMidDateTime(&midJd) != 0;
    std::printf("%s: %d cards, %dx%d, BITPIX %d, BSCALE %g, BZERO %g", path.filename().c_str(),
                image.GetHeader()->GetCount(), image.GetWidth(), image.GetHeight(), int(image.GetBitsPixel()),
                image.GetBscale(), image.GetBzero());
    if (haveMid) std::printf(", mid-exposure JD %.6f", midJd);
    std::printf("\n");

    // Every document image is float.
    if (!image.ChangeBits(DataTypeReal32, true, ImageChangeBitsLevel::Raw))
        return Fail("the image could not be made float");
    const auto [mn, mx, mean] = image.GetMinMaxAvr(0);
    std::printf("float image: min %.1f, max %.1f, mean %.3f, stdev %.3f\n", mn, mx, mean, image.GetStdDev(0));

    std::vector<float> values = PlaneValues(image);
    const bool avx2 = (lumivex::System::SIMD() & lumivex::System::SIMD_AVX2) != 0;
    auto sorter = avx2 ? lumivex::smd::SortLibrary::NextTo(reinterpret_cast<const void*>(&CParallel::GetNumProcs))
                       : lumivex::smd::SortLibrary();
    if (sorter) {
        sorter.function()(values.data(), values.size());
    } else {
        std::sort(values.begin(), values.end());
    }
    std::printf("median %.1f (sorted with %s)\n", values[values.size() / 2], sorter ? "qsort_float_avx2" : "std::sort");

    // The history, as the saved file carries it.
    lumivex::FITSHistoryGenerator generator(lumivex::FITSHistoryGenerator::FITS_CARD);
    if (!generator.build(image.HistoryNode())) return Fail("the history could not be written");
    std::printf("history (%llu cards):\n", static_cast<unsigned long long>(generator.size()));
    for (const std::string& card : generator.histories()) std::printf("  |%s|\n", card.c_str());

    if (const int rc = CFits::Write(&image, saved, 0); rc != FitsResult::kOk)
        return Fail("cannot save " + saved.string() + " (result " + std::to_string(rc) + ")");
    CImage reopened;
    if (const int rc = CFits::Read(manager, &reopened, saved, 1, 0, nullptr, CFits::Method::AUTO, 1);
        rc != FitsResult::kOk)
        return Fail("cannot reopen " + saved.string() + " (result " + std::to_string(rc) + ")");
    const auto before = image.HistoryNode();
    const auto after = reopened.HistoryNode();
    const bool same = before && after && before->uuid() == after->uuid();
    std::printf("saved %s (sha256:%s)\nreopened: BITPIX %d, history %s\n", saved.filename().c_str(),
                lumivex::crypto::CachedFileDigestSha256(saved).c_str(), int(reopened.GetBitsPixel()),
                same ? "restored with the same head id" : "NOT restored");
    if (argc == 2) std::filesystem::remove(saved);
    return same ? 0 : 1;
}
