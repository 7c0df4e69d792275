/*
 * Holds the state behind the options for opening a raw file. Start fills `f_` from the file's
 * header, the registry and the dark frame list; the handlers then work on `f_`, and OnOK checks
 * the dark frame and stores the settings before it accepts. The path, section and file count in
 * `f_` have to be set before Start. What differs between the variants is left to `rules_`, which
 * is asked about control states and before OK. The development settings live in the registry,
 * where their dialog stores them, and are read back for the summary. That dialog comes from a
 * factory shared by the whole process behind a lock.
 */
#include "qordio/RawLoadOptionsModel.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <new>

namespace lumivex::dio {

namespace {

// Guards `g_factory`, which may be replaced while another thread reads it.
std::mutex g_factoryLock;
RawDevelopSettingsFactory g_factory;

RawDevelopSettingsFactory Factory() {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    // Returns a copy, made while the lock is still held. Callers run it after the lock is gone, so
    // a factory may itself call the setter without a deadlock.
    return g_factory;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extension without its full stop.
std::string ExtensionOf(const std::string& path) {
    std::string ext = CZylImageIO::GetExtension(path);
    // Drops one leading stop, so that the result compares with bare names such as "nef".
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return ext;
}

// The development settings the summary shows, as the development-settings
// dialog stores them below the format's section.
tagImgRawToRgb_InterfaceDevParam ReadDevelopSettings(const std::string& section) {
    // Zeroes the whole structure first, so that fields not read below have a defined value.
    tagImgRawToRgb_InterfaceDevParam p{};
    p.Monochrome = 0;
    p.DynamicRange = 0;
    p.NoiseReduction = 0xD000;
    // The starting values equal the defaults passed to each Read, and the two have to be changed
    // together. This is why the results of the reads can be ignored.
    int wbGain = 1, method = 1, value = 0, subMin = 3, gamma = 0, thumb = 0, dispose = 0, roundUp = 2;
    double curve = 1.78, r = 1.0, g = 1.0, b = 1.0, gammaValue = 1.0, ratio = 2.6;
    const std::string key = section + "\\BayerToRgbCorrect";
    (void)CRegistry::Read(key, "WBGain", 1, &wbGain, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(key, "WBGainMethod", 1, &method, CRegistry::TYPE_INT);
    (void)CRegistry::Read(key, "WBGainMethodCurve", 1.78, &curve);
    (void)CRegistry::Read(key, "WBGainValue", 0, &value, CRegistry::TYPE_INT);
    (void)CRegistry::Read(key, "WBGainValueR", 1.0, &r);
    (void)CRegistry::Read(key, "WBGainValueG", 1.0, &g);
    (void)CRegistry::Read(key, "WBGainValueB", 1.0, &b);
    (void)CRegistry::Read(key, "SubMinCountMethod", 3, &subMin, CRegistry::TYPE_INT);
    (void)CRegistry::Read(key, "Gamma", 0, &gamma, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(key, "GammaValue", 1.0, &gammaValue);
    (void)CRegistry::Read(key, "ThumbnailAdjust", 0, &thumb, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(key, "DisposeMethod", 0, &dispose, CRegistry::TYPE_INT);
    (void)CRegistry::Read(key, "RoundUpMethod", 2, &roundUp, CRegistry::TYPE_INT);
    (void)CRegistry::Read(key, "SubMinCountStdRatio", 2.6, &ratio);
    p.WBGain = wbGain;
    p.WBGainMethod = static_cast<eIMGRAWTORGB_WBGAIN_METHOD>(method);
    p.WBGainMethodCurve = curve;
    p.WBGainValue = static_cast<eIMGRAWTORGB_WBGAIN_VALUE>(value);
    p.WBGainValueR = r;
    p.WBGainValueG = g;
    p.WBGainValueB = b;
    p.SubMinCountMethod = static_cast<eIMGRAWTORGB_SUBMINCOUNT_METHOD>(subMin);
    p.SubMinCountStdRatio = ratio;
    p.Gamma = gamma;
    p.GammaValue = gammaValue;
    p.DisposeMethod = static_cast<eBAYER_DISPOSEMETHOD>(dispose);
    p.RoundUpMethod = static_cast<eBAYER_ROUNDUPGMETHOD>(roundUp);
    p.ThumbnailAdjust = thumb;
    return p;
}

// The position of an entry is the index DynamicRangeIndexOf gives, and the first entry is also its
// answer for unknown values, so the order matters.
const std::array<DynamicRangeEntry, 7> kRanges{
    {{0, "撮影時の設定"}, {100, "100%"}, {130, "130%"}, {170, "170%"}, {230, "230%"}, {300, "300%"}, {400, "400%"}}};

// The first two numbers of each row are control ids. CommonControlStates lists the same ids by
// number, so a change here has to be made there too.
const std::array<SummaryRow, 6> kSummaryRows{{{12030, 12031, 1, "ホワイトバランス調整："},
                                              {12032, 12033, 2, "方式："},
                                              {12034, 12035, 3, "ホワイトバランス値："},
                                              {12036, 12037, 5, "最小値減算："},
                                              {12038, 12039, 4, "ガンマ調整："},
                                              {12040, 12041, 7, "サムネイル色調："}}};

}  // namespace

const std::array<SummaryRow, 6>& SummaryRows() { return kSummaryRows; }

IRawDevelopSettingsDialog::~IRawDevelopSettingsDialog() = default;

void SetRawDevelopSettingsFactory(RawDevelopSettingsFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

bool HasRawDevelopSettingsFactory() { return static_cast<bool>(Factory()); }

const std::array<DynamicRangeEntry, 7>& DynamicRangeList() { return kRanges; }

int DynamicRangeIndexOf(int value) {
    // Index 0 doubles as the answer for a value not in the table: 170 gives 3, but 175 gives 0.
    int index = 0;
    for (std::size_t i = 0; i < kRanges.size(); ++i)
        if (kRanges[i].value == value) index = static_cast<int>(i);
    return index;
}

int DynamicRangeValueOf(const std::string& text, int fallback) {
    // The text must match an entry exactly: "230%" gives 230, while "230" gives the fallback.
    for (const DynamicRangeEntry& e : kRanges)
        if (text == e.text) return e.value;
    return fallback;
}

// `manager` is copied into `manager_` and moved into `darks_` last. Members are initialised in the
// order of their declaration, so `darks_` has to be declared after `manager_`, or the copy would
// be taken from an emptied pointer.
RawLoadOptionsModel::RawLoadOptionsModel(RawLoadVariant variant, std::shared_ptr<CVmManager> manager)
    : variant_(variant), manager_(manager), rules_(MakeRawLoadRules(variant)), darks_(std::move(manager)) {}

RawLoadOptionsModel::~RawLoadOptionsModel() = default;

void RawLoadOptionsModel::Start(const IDarkFrameDocuments* documents) {
    f_.fileName = CZylImageIO::GetFileName(f_.path);
    // The header of the file to open.
    try {
        CImgInformation info;
        CReadParam param;
        param.SetFileType(CZylImageIO::GetFileType(f_.path));
        // When the header cannot be read, the facts in `f_` stay as they were and the rest of
        // Start still runs.
        if (CZylImageIO::ReadHeader(&info, f_.path, &param, 0)) {
            if (const CHeader* header = info.GetHeader()) {
                f_.cameraModel = header->GetCameraModel();
                header->GetExposureShutterSpeed(f_.exposure);
            }
            f_.width = info.GetOrgWidth();
            f_.height = info.GetOrgHeight();
            std::string kind;
            f_.reducedRaw = info.GetRawType(kind) > CImgInformation::RAWTYPE_NORMAL ? 1 : 0;
        }
    } catch (const std::bad_alloc&) {
        // As an unreadable header: the dialog works on without its facts.
    }
    // With several files the thumbnail colour option is taken as available without looking; a
    // single file is asked.
    f_.thumbnailColor = f_.fileCount > 1 ? 1 : CZylImageIO::IsReadViewImage(f_.path, 1);
    darks_.SetRegKey(f_.section);
    darks_.CollectImage(documents, nullptr);
    // Has to come before the dark frame facts are fetched: loading puts the stored files in front
    // of the documents and selects the first row, and those facts describe the selected row.
    UpdateLoadSettings(0);
    darks_.GetSelectedInfo(f_.darkPath, f_.darkModel, f_.darkExposure, f_.darkWidth, f_.darkHeight);
    UpdateDevelopSettingsText();
    // Comes last, as the states depend on the settings and the thumbnail flag found above.
    UpdateControlStates();
}

std::string RawLoadOptionsModel::Title() const {
    std::string title = lumivex::text::format_c(strings::kTitle, f_.formatName.c_str(), f_.fileName.c_str());
    if (f_.fileCount > 1) title += lumivex::text::format_c(strings::kTitleMore, f_.fileCount);
    return title;
}

bool RawLoadOptionsModel::IsEnabled(int id) const {
    const auto it = enabled_.find(id);
    // An id that was never recorded counts as enabled, so only controls that the rules touch need
    // an entry.
    return it == enabled_.end() || it->second;
}

// The variant's rules decide here; CommonControlStates is the part they can share.
void RawLoadOptionsModel::UpdateControlStates() { rules_->UpdateControlStates(*this); }

void RawLoadOptionsModel::CommonControlStates() {
    // The states build on each other: the development controls need image mode 1, and the manual
    // ones need colour adjustment 1 as well.
    const bool develop = f_.imageMode == 1;
    const bool manual = develop && f_.colorAdjust == 1;
    // Runs over all ids from the first to the last, so these constants must stay consecutive and
    // no unrelated control may get an id between them.
    for (int id = ctl::kDevelopGroup; id <= ctl::kManual; ++id) Enable(id, develop);
    // Without the development-settings dialog the button has nothing to open.
    Enable(ctl::kSettings, manual && HasRawDevelopSettingsFactory());
    for (int id : {12030, 12031, 12032, 12033, 12034, 12035, 12038, 12039, 12036, 12037}) Enable(id, manual);
    // The thumbnail row has one more condition, as without thumbnail colours there is nothing to
    // adjust.
    for (int id : {12040, 12041}) Enable(id, manual && f_.thumbnailColor != 0);
    Enable(ctl::kAutoStretch, develop && f_.colorMode == 0 && f_.colorAdjust == 1);
    for (int id : {ctl::kDarkFileLabel, ctl::kDarkList, ctl::kDarkBrowse, ctl::kDarkModel, ctl::kDarkModelLabel,
                   ctl::kDarkExposure, ctl::kDarkExposureLabel})
        Enable(id, f_.darkCorrect != 0);
}

// One list of names and defaults serves both directions: `save` nonzero writes `f_` to the
// registry, zero fills `f_` from it. A setting added here is therefore both loaded and stored.
void RawLoadOptionsModel::UpdateLoadSettings(int save) {
    const std::string& s = f_.section;
    darks_.UpdateReg(s, "DarkFile", save);
    (void)CRegistry::UpdateReg(s, "Dark", 0, f_.darkCorrect, CRegistry::TYPE_BOOL, save);
    (void)CRegistry::UpdateReg(s, "ImageType", 0, f_.imageMode, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(s, "Color", 0, f_.colorMode, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(s, "ColorCorrect", 0, f_.colorAdjust, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(s, "AutoColor", 0, f_.autoStretch, CRegistry::TYPE_BOOL, save);
    // The direction and dynamic range below exist only for the honeycomb variants; for others they
    // are neither read nor written.
    if (!IsHoneycomb()) return;
    (void)CRegistry::UpdateReg(s, "Direct", 2, f_.direction, CRegistry::TYPE_INT, save);
    // The stored direction counts from 0 and this value from 1: the default 2 gives 3. It is
    // derived only on loading, so OnDevelopSettings computes it again.
    if (!save) f_.honeycombDirect = static_cast<std::uint8_t>(f_.direction + 1);
    (void)CRegistry::UpdateReg(s, "DynamicRange", 0, f_.dynamicRange, CRegistry::TYPE_INT, save);
}

void RawLoadOptionsModel::UpdateDevelopSettingsText() {
    // Read anew from the registry on each call, so this has to run again after the development
    // dialog has closed.
    const tagImgRawToRgb_InterfaceDevParam p = ReadDevelopSettings(f_.section);
    CImgRawToRgbBase::GetStringState(&p, &f_.summary);
}

bool RawLoadOptionsModel::IsDarkFileMatched() const {
    const std::string dark = Lower(ExtensionOf(f_.darkPath));
    const std::string file = Lower(ExtensionOf(f_.path));
    // Frames of the same extension, compared without case, must agree in camera model and in both
    // dimensions.
    if (dark == file) return f_.cameraModel == f_.darkModel && f_.width == f_.darkWidth && f_.height == f_.darkHeight;
    // Only a raw file of another camera format is refused; any other frame
    // (FITS, TIFF, or a raw kind not in this list) is taken without a check.
    static const char* const kRawKinds[] = {"nef", "crw", "pef", "raf", "orf", "mrw", "arw", "dng"};
    // Reached only when the extensions differ: for a "dng" file a "nef" dark is refused, while a
    // "fits" one passes.
    return std::none_of(std::begin(kRawKinds), std::end(kRawKinds), [&](const char* k) { return dark == k; });
}

void RawLoadOptionsModel::OnDarkSelected() {
    // IsDarkFileMatched looks at these copies in `f_` and not at the list, so this has to run
    // after each change of the selection.
    darks_.GetSelectedInfo(f_.darkPath, f_.darkModel, f_.darkExposure, f_.darkWidth, f_.darkHeight);
}

// Returns false only when no dialog could be made. How the user closed it does not matter to the
// caller.
bool RawLoadOptionsModel::OnDevelopSettings() {
    const RawDevelopSettingsFactory factory = Factory();
    if (!factory) return false;
    // The user may have changed the direction since the settings were loaded.
    if (IsHoneycomb()) f_.honeycombDirect = static_cast<std::uint8_t>(f_.direction + 1);
    std::unique_ptr<IRawDevelopSettingsDialog> dialog = factory(manager_);
    if (!dialog) return false;
    dialog->SetPreviewFile(1);
    dialog->SetPreviewPath(f_.path);
    dialog->SetPreviewBackGroundColor(f_.background);
    dialog->SetIsUseThumbnailColor(f_.thumbnailColor);
    dialog->SetRegKey(f_.section);
    dialog->SetCFA(0, 1);
    dialog->SetBrightness(f_.colorMode == 1 ? 1 : 0);
    dialog->SetHoneyCombDirect(f_.honeycombDirect);
    dialog->SetDarkCorrect(f_.darkCorrect);
    if (f_.darkCorrect && IsDarkFileMatched()) {
        // A file frame lives for this question only; a document's stays its own.
        DarkFrameImage dark = darks_.GetImage();
        if (dark.image) {
            // The dialog gets a plain pointer, while `dark`, which may own the pixels, ends with
            // this block. DoModal is therefore called inside it.
            dialog->SetDarkCorrectImagePtr(dark.image);
        } else {
            // Turns the correction off for the dialog only; the option in `f_` keeps its value.
            dialog->SetDarkCorrect(0);
        }
        (void)dialog->DoModal();
    } else {
        (void)dialog->DoModal();
    }
    UpdateDevelopSettingsText();
    return true;
}

RawLoadOptionsModel::OkResult RawLoadOptionsModel::OnOK() {
    // The variant's rules can keep the dialog open before any common check runs, and nothing has
    // been stored by then.
    if (!rules_->BeforeOk(*this)) return OkResult::Stay;
    return CommonOk();
}

RawLoadOptionsModel::OkResult RawLoadOptionsModel::CommonOk() {
    // When the dark controls are hidden, both the match test and the loading are skipped, whatever
    // `darkCorrect` says.
    const bool darkShown = f_.hideDark == 0;
    if (darkShown && f_.darkCorrect && !IsDarkFileMatched()) {
        (void)ShowMessage(lumivex::text::format_c(strings::kDarkMismatch, f_.fileName.c_str()), MB_OK);
        // The paths that stay in the dialog leave before UpdateLoadSettings, so a refused OK does
        // not change the stored settings.
        return OkResult::Stay;
    }
    if (darkShown && f_.darkCorrect) {
        // Kept in a member, since the frame is needed after this call returns; for a file row it
        // also holds the pixels.
        dark_ = darks_.GetImage();
        if (!dark_.image) {
            // Any answer other than Yes returns to the dialog, where another frame can be chosen.
            if (ShowMessage(strings::kDarkUnreadable, MB_YESNO) != IDYES) return OkResult::Stay;
            // The stored choice stays on; only this opening goes without it.
            UpdateLoadSettings(1);
            f_.darkCorrect = 0;
            return OkResult::Accept;
        }
    }
    UpdateLoadSettings(1);
    return OkResult::Accept;
}

}  // namespace lumivex::dio
