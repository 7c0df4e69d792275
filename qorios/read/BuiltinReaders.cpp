// The readers the front brings itself: FITS (signed and unsigned), and the
// TIFF and PNG readers of the platform layer.
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorfts/Fits.h"
#include "qorpng/Png.h"
#include "qortif/Tiff.h"
#include "qorreg/Registry.h"

#include <map>

namespace lumivex {

namespace {

// The registry setting can only switch bottom-up on: a parameter that asks for it wins, and one
// that does not still gets it when the setting is true.
int FitsBottomUp(const CReadParam& param) {
    if (param.IsBottomUp()) return 1;
    int value = 0;
    (void)CRegistry::Read("IO", "FitsBottomUp", 0, &value, CRegistry::TYPE_BOOL);
    return value ? 1 : 0;
}

// A method chosen in the parameters wins over the registry. The stored number is cast only when it
// is 1 or 2; a 5, say, falls back to AUTO.
CFits::Method FitsMethod(const CReadParam& param) {
    if (param.GetFitsOnePlaneImageTypeMethod() != CFits::Method::AUTO) return param.GetFitsOnePlaneImageTypeMethod();
    int value = 0;
    (void)CRegistry::Read("IO", "FitsOnePlaneImageTypeMethod", 0, &value, CRegistry::TYPE_INT);
    return value == 1 || value == 2 ? static_cast<CFits::Method>(value) : CFits::Method::AUTO;
}

// When set, FITS and TIFF previews go through the full reader instead of the reduced one.
bool ViewImageMainRead() {
    int value = 0;
    (void)CRegistry::Read("IO", "ViewImageMainRead", 0, &value, CRegistry::TYPE_BOOL);
    return value != 0;
}

int ReadFits(const ImageReadRequest& r) {
    // Both FITS types share these functions, so the request's type alone decides the sign.
    // Unsigned reads also pass 0 for the history.
    const bool isSigned = r.type != ImageFileType::kFitsUnsigned;
    const lumivex::Rect rect = r.param->GetPartRect();
    return CFits::Read(r.manager, r.image, r.path, isSigned ? 1 : 0, FitsBottomUp(*r.param), &rect,
                       FitsMethod(*r.param), isSigned ? r.withHistory : 0, r.window, r.caption);
}

int ReadFitsHeader(const ImageReadRequest& r) {
    return CFits::ReadHeader(r.image, r.path, FitsMethod(*r.param), r.window, r.caption);
}

// Unsigned files take the full read whatever the setting; signed ones do so only when it is on,
// and otherwise are culled by the ratio and standard width of the parameters. No route passes the
// part rectangle or asks for history.
int ReadFitsView(const ImageReadRequest& r) {
    if (r.type == ImageFileType::kFitsUnsigned) {
        return CFits::Read(r.manager, r.image, r.path, 0, FitsBottomUp(*r.param), nullptr, FitsMethod(*r.param), 0,
                           r.window, r.caption);
    }
    if (ViewImageMainRead()) {
        return CFits::Read(r.manager, r.image, r.path, 1, FitsBottomUp(*r.param), nullptr, FitsMethod(*r.param), 0,
                           r.window, r.caption);
    }
    return CFits::ReadViewImage(r.manager, r.image, r.path, 1, FitsBottomUp(*r.param), FitsMethod(*r.param),
                                r.param->GetCullRatio(), r.param->GetCullStdWidth(), r.window, r.caption);
}

int ReadTiff(const ImageReadRequest& r) { return CTiff::Read(r.manager, r.image, r.path, r.window, r.caption); }
int ReadTiffHeader(const ImageReadRequest& r) { return CTiff::ReadHeader(r.image, r.path, r.window, r.caption); }
int ReadTiffView(const ImageReadRequest& r) {
    if (ViewImageMainRead()) return ReadTiff(r);
    return CTiff::ReadViewImage(r.manager, r.image, r.path, r.param->GetCullRatio(), r.param->GetCullStdWidth(),
                                r.window, r.caption);
}
int ReadPng(const ImageReadRequest& r) { return CPng::Read(r.manager, r.image, r.path, r.window, r.caption); }
int ReadPngHeader(const ImageReadRequest& r) { return CPng::ReadHeader(r.image, r.path, r.window, r.caption); }

}  // namespace

// Runs under the registry's lock, through EnsureBuiltins, so it must fill the map it is given and
// not call ImageReaders, whose methods take that same non-recursive mutex. Entries already present
// for these types are replaced.
void RegisterBuiltinReaders(std::map<int, ImageFormatReader>& readers) {
    const ImageFormatReader fits{ReadFits, ReadFitsHeader, ReadFitsView, {}};
    readers[ImageFileType::kFits] = fits;
    readers[ImageFileType::kFitsUnsigned] = fits;
    readers[ImageFileType::kTiff] = {ReadTiff, ReadTiffHeader, ReadTiffView, {}};
    // PNG has no reduced reader here, so its preview is the full read.
    readers[ImageFileType::kPng] = {ReadPng, ReadPngHeader, ReadPng, {}};
}

}  // namespace lumivex
