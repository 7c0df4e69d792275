// The calibration libraries and the PSF measurement.
#include "lumivex/CalibrationCommands.h"

#include "DocText.h"
#include "platform/CLocaleText.h"

#include <filesystem>
#include <system_error>

namespace lumivex {

ICalibrationLibrary::~ICalibrationLibrary() = default;
IPsf::~IPsf() = default;

namespace {

constexpr const char* kNoPsfPoint = "PSFの測定に使用する恒星を1つ以上指定してください。";
constexpr const char* kNoValidStar = "PSFの測定に有効な恒星が見つかりません。";
constexpr const char* kLibraryNotRead = "ライブラリを読み込めませんでした。";
constexpr const char* kNoValue = "－";
constexpr unsigned kIconInformation = 0x40;

// With ok true, 2.34567 becomes "2.346"; with ok false the value is ignored and the dash is shown.
std::string Radius(bool ok, double value) {
    if (!ok) return kNoValue;
    return text::format_c("%.3f", value);
}

}  // namespace

// True means that the dialog was accepted and the library written; a cancel and a failure both
// give false.
bool RunCalibrationLibrary(const CalibrationLibraryCommand& command, const std::string& appDataPath,
                           IDocPrompter& prompter) {
    if (!command.makeLibrary || !command.runDialog) return false;
    std::unique_ptr<ICalibrationLibrary> library = command.makeLibrary();
    if (!library) return false;
    library->SetAppDataPath(appDataPath);
    // A library without its list file yet starts empty; the dialog shows it so.
    if (!library->Read()) {
        std::error_code ec;
        // A failed Read is accepted just when the list file is known to be absent. If it exists,
        // or its state cannot be determined, the run stops, because going on would let Write
        // replace an unread library with a nearly empty one.
        if (std::filesystem::exists(library->ListFilePath(), ec) || ec) {
            (void)prompter.MessageBox(kLibraryNotRead, doc::kOk | doc::kIconWarning, 0);
            return false;
        }
    }
    // Leaving here skips Write, so changes made in a cancelled dialog go away with the library
    // object.
    if (command.runDialog(*library) != kAnswerOk) return false;
    if (library->Write()) return true;
    (void)prompter.MessageBox(library->WriteFailureText(), doc::kOk | doc::kIconWarning, 0);
    return false;
}

bool OnUpdateCalibrationLibrary(bool panelShown, bool previewDialogOpen, bool recording, bool previewing,
                                bool running) {
    return !panelShown && !previewDialogOpen && !recording && !previewing && !running;
}

bool OnCalcPsf(CLumivexDoc& doc, const std::vector<Point>& points, const PsfCommand& command) {
    IDocPrompter& prompter = *doc.Services().prompter;
    if (points.empty()) {
        (void)prompter.MessageBox(kNoPsfPoint, doc::kOk | kIconInformation, 0);
        return false;
    }
    if (!command.makePsf || !doc.m_pImage) return false;
    std::unique_ptr<IPsf> psf = command.makePsf(*doc.m_pImage);
    if (!psf) return false;
    for (const Point& p : points) psf->Add(p);
    // The count is tested and not the number of points, since Add may turn points down: three
    // points with none accepted end in this message.
    if (psf->GetCount() == 0) {
        (void)prompter.MessageBox(kNoValidStar, doc::kOk | kIconInformation, 0);
        return false;
    }
    double mean = 0.0, median = 0.0;
    // Mean and median can fail separately; the one that fails shows as a dash and the report still
    // appears.
    const bool meanOk = psf->GetMeanPSF(mean);
    const bool medianOk = psf->GetMedianPSF(median);
    PsfReport report{text::format_c("%d", psf->GetCount()), Radius(meanOk, mean), Radius(medianOk, median)};
    // The dialog is optional: without it the measurement still returns true.
    if (command.showDialog) command.showDialog(report);
    return true;
}

// Needs at least one point, no shown panel and a workflow that is neither recording, previewing
// nor running.
bool OnUpdateCalcPsf(const CLumivexDoc& doc, const std::vector<Point>& points) {
    const DocTools& tools = *doc.Services().tools;
    return !doc.Services().frame->IsPanelShown() && !points.empty() && !tools.IsWorkFlowRecording() &&
           !tools.IsWorkFlowPreviewing() && !tools.IsWorkFlowRunning();
}

}  // namespace lumivex
