/*
 * Asks the user for raw load options, at most once per format between two Init calls, and hands
 * the chosen dark frame to the read parameters. SettingRawParam finds the file's format and checks
 * its bit in asked_; GetLoadDcamRawParam then fills a RawLoadOptionsModel and passes it to the
 * registered runner, which shows the window. The runner and the list of open documents are
 * process-wide and guarded by one mutex. A runner must be registered first, since without one the
 * request fails as if cancelled.
 */
#include "qordio/ZylImageDscIO.h"

#include "qorcst/MessageBoxModel.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <mutex>

namespace lumivex::dio {

namespace {

// Each format has a bit of its own, because SettingRawParam collects them in one mask. The section
// is where the dialog's settings are kept in the registry.
const RawFormat kFormats[] = {
    {ImageFileType::kNef, "NEF", "Dialog\\LoadNef", 0x08},
    {ImageFileType::kCrw, "CRW/CR2/CR3", "Dialog\\LoadCrw", 0x04},
    {ImageFileType::kRaf, "RAF", "Dialog\\LoadRaf", 0x01},
    {ImageFileType::kOrf, "ORF", "Dialog\\LoadOrf", 0x10},
    {ImageFileType::kPef, "PEF", "Dialog\\LoadPef", 0x02},
    {ImageFileType::kMrw, "MRW", "Dialog\\LoadMrw", 0x20},
    {ImageFileType::kArw, "ARW", "Dialog\\LoadArw", 0x40},
    {ImageFileType::kDng, "DNG", "Dialog\\LoadDng", 0x80},
};

std::mutex g_lock;
RawLoadDialogRunner g_runner;
// Not owned: whoever registers the documents must keep them alive until another pointer, or null,
// is set.
const IDarkFrameDocuments* g_documents = nullptr;

RawLoadVariant VariantOf(int fileType, const std::string& path) {
    switch (fileType) {
        case ImageFileType::kNef: return RawLoadVariant::Nef;
        case ImageFileType::kCrw: return RawLoadVariant::Crw;
        case ImageFileType::kRaf:
            // Only the value 2 (Bayer data) takes the Bayer dialog; an
            // unreadable file gets the honeycomb one.
            return ImageReaders::RafComponentType(path) == 2 ? RawLoadVariant::RafBayer : RawLoadVariant::Raf;
        case ImageFileType::kOrf: return RawLoadVariant::Orf;
        case ImageFileType::kPef: return RawLoadVariant::Pef;
        case ImageFileType::kMrw: return RawLoadVariant::Mrw;
        case ImageFileType::kArw: return RawLoadVariant::Arw;
        default: return RawLoadVariant::Dng;
    }
}

}  // namespace

const RawFormat* RawFormatOf(int fileType) {
    for (const RawFormat& f : kFormats)
        if (f.fileType == fileType) return &f;
    return nullptr;
}

void SetRawLoadDialogRunner(RawLoadDialogRunner runner) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_runner = std::move(runner);
}

// Returns a copy, so the lock is released before the runner is called. The window calls
// GetDarkFrameDocuments while it opens, which takes the same non-recursive mutex and would
// deadlock if it were still held.
RawLoadDialogRunner GetRawLoadDialogRunner() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_runner;
}

void SetDarkFrameDocuments(const IDarkFrameDocuments* documents) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_documents = documents;
}

const IDarkFrameDocuments* GetDarkFrameDocuments() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_documents;
}

}  // namespace lumivex::dio

using namespace lumivex::dio;

CZylImageDscIO::CZylImageDscIO(const std::shared_ptr<CVmManager>& manager) : manager_(manager) {}

CZylImageDscIO::~CZylImageDscIO() = default;

void CZylImageDscIO::Init() {
    asked_ = 0;
    // Gives up the dark frames kept for earlier parameters, so their image pointers must no longer
    // be used after this.
    darks_.clear();
}

// Returns 1 to go on and 0 to stop. The bit is set only after an accepted dialog, so a cancelled
// format is asked again. After a NEF asked_ is 0x08; a CRW then asks and makes it 0x0C; the next
// NEF finds its bit and returns 1 without a window.
int CZylImageDscIO::SettingRawParam(const std::string& path, CReadParam* param, std::uint32_t background,
                                    int hideDark) {
    const int type = CZylImageIO::GetFileType(path);
    if (type == ImageFileType::kTiff) {
        // A raw file in a TIFF container shares the CRW dialog and its bit, so accepting either
        // one covers both.
        const unsigned bit = RawFormatOf(ImageFileType::kCrw)->bit;
        if (!CZylImageIO::CheckTiffRaw(path) || (asked_ & bit)) return 1;
        if (!GetLoadDcamRawParam(manager_, ImageFileType::kCrw, path, 1, param, background, hideDark, &darks_))
            return 0;
        if (param) param->SetFileType(ImageFileType::kCrw);
        asked_ |= bit;
        return 1;
    }
    const RawFormat* format = RawFormatOf(type);
    if (!format || (asked_ & format->bit)) return 1;
    if (!GetLoadDcamRawParam(manager_, type, path, 1, param, background, hideDark, &darks_)) return 0;
    asked_ |= format->bit;
    return 1;
}

int CZylImageDscIO::GetLoadDcamRawParam(const std::shared_ptr<CVmManager>& manager, int fileType,
                                        const std::string& path, int fileCount, CReadParam* param,
                                        std::uint32_t background, int hideDark, DarkFrameKeeper* keeper) {
    const RawFormat* format = RawFormatOf(fileType);
    if (!format) return 0;
    const RawLoadDialogRunner runner = GetRawLoadDialogRunner();
    if (!runner) return 0;
    RawLoadOptionsModel model(VariantOf(fileType, path), manager);
    auto& f = model.F();
    f.path = path;
    f.formatName = format->name;
    f.section = format->section;
    f.background = background;
    f.hideDark = hideDark;
    f.fileCount = fileCount;
    if (runner(model) != lumivex::IDOK) return 0;
    // Without a parameter object the dialog has still run and the accepted answer counts; only the
    // hand-over is skipped.
    if (!param) return 1;
    if (hideDark) {
        param->SetRawDarkImage(nullptr);
        param->SetRawDarkFile(1);
        param->SetRawDark(0);
        return 1;
    }
    DarkFrameImage dark = model.TakeDark();
    int darkCorrect = f.darkCorrect;
    // An owned image would die with the local model, so it must be put in the keeper to outlive
    // this call. With no keeper the dark is dropped and correction switched off, rather than
    // leaving a dangling pointer in param.
    if (dark.owned) {
        if (keeper) {
            keeper->push_back(dark.owned);
        } else {
            dark.image = nullptr;
            darkCorrect = 0;
        }
    }
    param->SetRawDarkImage(darkCorrect ? dark.image : nullptr);
    param->SetRawDarkFile(dark.fromFile);
    param->SetRawDark(darkCorrect);
    return 1;
}
