/*
 * Calibrates the images of a batch list by subtracting a dark frame and dividing by a flat, which
 * may first have its own dark subtracted. The frames come from three choosers or from the dark
 * library, as the check boxes say. Run passes frame_ two callbacks: Prepare builds darkFrame_ and
 * flatWork_, and Calibrate applies them to one image. Both frames are held only for the length of
 * a run. CheckValue and Enabling serve the dialog before that, and Capture limits which of the
 * frames Prepare will fetch.
 */
#include "qordbt/CommonDarkFlatBatch.h"

#include "qordbt/BatchText.h"

#include "qorcst/MessageBoxModel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <new>

namespace lumivex::bt {

namespace {

// The chooser's selected file without its read tag; empty for a document.
std::string ChosenFile(const CComboImageModel& chooser) {
    std::string path;
    if (!chooser.GetImageFile(path)) return {};
    // Edits path in place, so the caller gets a name that can be used as a plain file path.
    CQorDoc::GetFileNameAndPrm(path, nullptr);
    return path;
}

}  // namespace

CommonDarkFlatBatch::CommonDarkFlatBatch(std::shared_ptr<CVmManager> manager)
    : manager_(manager),
      frame_(manager),
      ownDark_(manager),
      ownFlat_(manager),
      ownDarkOfFlat_(manager),
      library_(manager) {
    frame_.Targets().SetRegKey(kComboSection);
    frame_.Targets().SetRegKeyFolderExpand("FolderExpand_AddFile");
    // The object's own choosers serve until a caller binds others, so the three pointers are set
    // from the start.
    BindChoosers(ownDark_, ownFlat_, ownDarkOfFlat_);
}

// Keeps plain pointers, so choosers passed in must outlive this object. Each gets its own folder
// key within the shared section, which keeps the remembered folder states apart.
void CommonDarkFlatBatch::BindChoosers(CComboImageModel& dark, CComboImageModel& flat, CComboImageModel& darkOfFlat) {
    dark_ = &dark;
    flat_ = &flat;
    darkOfFlat_ = &darkOfFlat;
    dark_->SetRegKey(kComboSection);
    dark_->SetRegKeyFolderExpand("FolderExpand_Dark");
    flat_->SetRegKey(kComboSection);
    flat_->SetRegKeyFolderExpand("FolderExpand_Flat");
    darkOfFlat_->SetRegKey(kComboSection);
    darkOfFlat_->SetRegKeyFolderExpand("FolderExpand_DarkOfFlat");
}

CommonDarkFlatBatch::~CommonDarkFlatBatch() = default;

bool CommonDarkFlatBatch::ReadLibrary(const std::string& appDataPath) {
    std::string folder = appDataPath;
    // The separator is added only to a nonempty path; adding it to an empty one would turn it into
    // the root folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    library_.SetAppDataPath(folder);
    return library_.Read() != 0;
}

int CommonDarkFlatBatch::Show(int id, const std::string& a, const std::string& b, unsigned type) const {
    // A type of 0 stands for the usual warning box with an OK button.
    return frame_.Ask(id, a, type ? type : MB_OK | MB_ICONWARNING, b);
}

std::map<int, bool> CommonDarkFlatBatch::Enabling() const {
    std::map<int, bool> on;
    // The flat's dark depends on the flat, so turning the flat off disables its controls even
    // while its own box stays checked.
    const bool dark = bDark, flat = bFlat, flatDark = flat && bDarkOfFlat;
    const bool darkChooser = dark && !bDarkLibrary;
    const bool flatDarkChooser = flatDark && !bDarkOfFlatLibrary;
    on[kChkDarkLibrary] = dark;
    for (int id : {1509, 1510, 1511, 1513, 1514, 1515, 1516}) on[id] = darkChooser;
    // These two also need a nonempty third info text, so they stay disabled until the chosen dark
    // supplies one.
    for (int id : {1517, 1518}) on[id] = darkChooser && !darkInfo[2].empty();
    on[kChkDarkProtect] = dark;
    for (int id : {1522, 1523, 1524}) on[id] = flat;
    for (int id = 1538; id <= 1546; ++id) on[id] = flat;
    on[kChkDarkOfFlat] = flat;
    on[kChkDarkOfFlatLibrary] = flatDark;
    for (int id : {1527, 1528, 1529, 1531, 1532, 1533, 1534}) on[id] = flatDarkChooser;
    for (int id : {1535, 1536}) on[id] = flatDarkChooser && !darkOfFlatInfo[2].empty();
    on[kChkDarkOfFlatProtect] = flat && (bDarkOfFlat || bDarkOfFlatLibrary);
    // Follows the library boxes alone, whether or not the dark or flat they belong to is switched
    // on.
    on[kChkShowLibrary] = on[kBtnLibrary] = bDarkLibrary || bDarkOfFlatLibrary;
    return on;
}

bool CommonDarkFlatBatch::CheckValue() {
    // Outside a run the dark check box is always enabled and the flat's dark
    // one exactly when the flat is on.
    const bool darkFromLibrary = bDark && bDarkLibrary;
    // All three boxes must be on. A library box left checked under a disabled flat must not demand
    // a filled library.
    const bool flatDarkFromLibrary = bFlat && bDarkOfFlat && bDarkOfFlatLibrary;
    if ((darkFromLibrary || flatDarkFromLibrary) && library_.GetSize() == 0) {
        Show(IDS_LIBRARY_EMPTY);
        return false;
    }
    if (bShowLibrary) {
        const unsigned info = MB_OK | MB_ICONINFORMATION;
        // Only the first target is looked up, matching Prepare, which picks one library dark for
        // the whole run from that same image.
        if (darkFromLibrary && frame_.Targets().GetCount() > 0) {
            if (auto header = frame_.Targets().GetImageHeader(0)) {
                std::string just, under, over;
                if (!library_.GetFileName(header.get(), just, under, over)) {
                    Show(IDS_LIBRARY_NO_DARK);
                    return false;
                }
                // The library answers with one name or with a pair. When just one of the pair is
                // filled, no message appears and the check goes on.
                if (!just.empty())
                    Show(IDS_LIBRARY_DARK, just, {}, info);
                else if (!under.empty() && !over.empty())
                    Show(IDS_LIBRARY_DARK_PAIR, under, over, info);
            }
        }
        if (flatDarkFromLibrary) {
            if (auto header = flat_->GetImageHeader()) {
                std::string just, under, over;
                if (!library_.GetFileName(header.get(), just, under, over)) {
                    Show(IDS_LIBRARY_NO_FLAT_DARK);
                    return false;
                }
                if (!just.empty())
                    Show(IDS_LIBRARY_FLAT_DARK, just, {}, info);
                else if (!under.empty() && !over.empty())
                    Show(IDS_LIBRARY_FLAT_DARK_PAIR, under, over, info);
            }
        }
    }
    return frame_.CheckValue();
}

// Prepare fetches a frame only when both its captured value and its check box are on, so these
// values must be set before Run.
void CommonDarkFlatBatch::Capture(bool dark, bool flat, bool darkOfFlat) {
    capturedDark_ = dark;
    capturedFlat_ = flat;
    capturedDarkOfFlat_ = darkOfFlat;
}

// Planes are not compared; DoDark copes with differing plane counts itself.
bool CommonDarkFlatBatch::IsSameSize(const CZylImage& a, const CZylImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// After subtracting the dark, lowers the display levels by the dark's mean so the picture keeps
// its look: levels 1000 to 5000 with a mean of 200 become 800 to 4800.
void CommonDarkFlatBatch::DoDark(CZylImage& image, CZylImage& dark, int protect) {
    image.DarkClbrtn(&dark, protect, 1);
    const int darkPlanes = dark.GetPlanes();
    if (darkPlanes <= 0) return;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        // When the dark has fewer planes than the image, its last plane serves for the rest, so a
        // single-plane dark covers all three planes of a colour image.
        const double mean = dark.GetAvrGrayRaw(std::min(p, darkPlanes - 1));
        (void)image.SetLevel(p, image.GetLevelMin(p) - mean, image.GetLevelMax(p) - mean);
    }
}

bool CommonDarkFlatBatch::ConfirmChooser(CComboImageModel& chooser) {
    const std::string file = ChosenFile(chooser);
    // An empty name means the chooser holds a document or nothing, so there is no file whose raw
    // settings need confirming.
    return file.empty() || frame_.ConfirmRaw(file);
}

// Returns false when a confirmation is refused or memory runs out. A frame that cannot be found
// does not stop the run: that step is simply left out.
bool CommonDarkFlatBatch::Prepare() {
    darkFrame_.reset();
    flatWork_.reset();
    CListTargetModel& targets = frame_.Targets();
    if (capturedDark_ && bDark) {
        if (bDarkLibrary) {
            if (targets.GetCount() > 0) {
                // A raw file among the targets must have its settings confirmed before it is
                // loaded as the sample for the library search.
                if (targets.IsFile(0) && !frame_.ConfirmRaw(targets.GetPathName(0))) return false;
                if (auto first = targets.GetImage(0, 0)) darkFrame_ = library_.GetImage(first, 0);
            }
            if (!darkFrame_) Show(IDS_LIBRARY_NO_DARK);
        } else if (dark_->GetCurSel() >= 0) {
            if (!ConfirmChooser(*dark_)) return false;
            darkFrame_ = dark_->GetImage();
        }
    }
    if (capturedFlat_ && bFlat && flat_->GetCurSel() >= 0) {
        if (!ConfirmChooser(*flat_)) return false;
        if (auto flat = flat_->GetImage()) {
            try {
                // The flat's dark is subtracted from this copy, so the chooser's image keeps its
                // pixels and a later run does not subtract twice.
                auto work = std::make_shared<CZylImage>();
                // A copy that reports failure is turned into bad_alloc so that both ways of
                // running out share one handler.
                if (!work->CopyImage(*flat, CZylImage::ProgressTarget{}, nullptr)) throw std::bad_alloc();
                flatWork_ = std::move(work);
            } catch (const std::bad_alloc&) {
                Show(IDS_OUT_OF_MEMORY);
                // Dropping the dark as well leaves no half-prepared set behind when Prepare gives
                // up.
                darkFrame_.reset();
                return false;
            }
            std::shared_ptr<CZylImage> flatDark;
            if (capturedDarkOfFlat_ && bDarkOfFlat) {
                if (bDarkOfFlatLibrary) {
                    flatDark = library_.GetImage(flatWork_, 1);
                    if (!flatDark) Show(IDS_LIBRARY_NO_FLAT_DARK);
                } else if (darkOfFlat_->GetCurSel() >= 0) {
                    if (!ConfirmChooser(*darkOfFlat_)) {
                        flatWork_.reset();
                        darkFrame_.reset();
                        return false;
                    }
                    flatDark = darkOfFlat_->GetImage();
                }
            }
            // On a size mismatch the flat stays in use without its dark, and m_bError records that
            // something was left out.
            if (flatDark && !m_bError) {
                if (IsSameSize(*flatDark, *flatWork_)) {
                    DoDark(*flatWork_, *flatDark, bDarkOfFlatProtect);
                } else {
                    m_bError = 1;
                    Show(IDS_DARK_SIZE_DIFFERS);
                }
            }
        }
    }
    return true;
}

bool CommonDarkFlatBatch::Calibrate(CZylImage& image) {
    // The dark goes first: the flat scales the signal, and a dark offset still present would be
    // scaled with it.
    if (darkFrame_) {
        if (IsSameSize(image, *darkFrame_)) {
            DoDark(image, *darkFrame_, bDarkProtect);
        } else {
            // A mismatched frame is skipped for this image only. The method still returns true, so
            // a single odd size does not end the batch.
            m_bError = 1;
            Show(IDS_DARK_SIZE_DIFFERS);
        }
    }
    if (flatWork_) {
        if (IsSameSize(image, *flatWork_)) {
            // dOffset is in percent. With 25 the offset is 0.25, and display levels 1000 to 5000
            // become 800 to 4000, following the division of the pixels.
            const double offset = dOffset / 100.0;
            image.FlatClbrtn(flatWork_.get(), float(offset), dGamma, 1);
            if (offset != 0.0)
                for (int p = 0; p < image.GetPlanes(); ++p)
                    (void)image.SetLevel(p, image.GetLevelMin(p) / (1.0 + offset),
                                         image.GetLevelMax(p) / (1.0 + offset));
        } else {
            m_bError = 1;
            Show(IDS_FLAT_SIZE_DIFFERS);
        }
    }
    return true;
}

bool CommonDarkFlatBatch::Run() {
    // Cleared before ImageProc because both callbacks may set it, so afterwards it speaks for this
    // run alone.
    m_bError = 0;
    const bool done =
        frame_.ImageProc([this](int, CZylImage& image) { return Calibrate(image); }, [this] { return Prepare(); });
    // Released whether or not the run completed, so large frames do not stay in memory between
    // runs.
    darkFrame_.reset();
    flatWork_.reset();
    return done;
}

// The choosers store their files through their own UpdateReg under the section bound earlier, so
// BindChoosers must come first. Offset and gamma live in a separate section from the check boxes.
void CommonDarkFlatBatch::UpdateRegistry(int save) {
    using R = CRegistry;
    const auto flag = R::TYPE_BOOL;
    dark_->UpdateReg("DarkFile", save);
    flat_->UpdateReg("FlatFile", save);
    darkOfFlat_->UpdateReg("DarkFileForFlat", save);
    frame_.m_folders.UpdateReg(kSection, "Directory", save);
    (void)R::UpdateReg(kSection, "DarkFileCheck", 1, bDark, flag, save);
    (void)R::UpdateReg(kSection, "FlatFileCheck", 1, bFlat, flag, save);
    (void)R::UpdateReg(kSection, "DarkFileForFlatCheck", 0, bDarkOfFlat, flag, save);
    (void)R::UpdateReg(kSection, "Result", 0, frame_.m_nOutput, R::TYPE_INT, save);
    (void)R::UpdateReg(kSection, "DarkProtectedMinusCount", 1, bDarkProtect, flag, save);
    (void)R::UpdateReg(kSection, "DarkOfFlatProtectedMinusCount", 1, bDarkOfFlatProtect, flag, save);
    (void)R::UpdateReg(kSection, "DarkLibrary", 0, bDarkLibrary, flag, save);
    (void)R::UpdateReg(kSection, "DarkOfFlatLibrary", 0, bDarkOfFlatLibrary, flag, save);
    (void)R::UpdateReg(kSection, "DarkLibraryMsg", 0, bShowLibrary, flag, save);
    (void)R::UpdateReg(kValueSection, "FlatOffset", 0.0, dOffset, save);
    (void)R::UpdateReg(kValueSection, "FlatGamma", 1.0, dGamma, save);
}

}  // namespace lumivex::bt
