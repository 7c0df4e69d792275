/*
 * Turns the choices of the save window into output paths and writes the aligned frames there.
 * BatchStackSaveModel loads, corrects, checks and stores the choices; MakeSavePathName then works
 * out one path per item of the set and refuses collisions before a frame is written.
 * SaveAlignedImages takes those paths by item index, places each readable frame on the reference's
 * grid through Aligned and hands it to the writer. A return of 0 means the step was refused,
 * stopped or failed.
 */
#include "qordbt/BatchStackSave.h"

#include "qordbt/BatchFrame.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorcim/Header.h"
#include "qorcim/PlateSolution.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include "platform/FileSystemName.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace lumivex::bt {

namespace {

// The buffer has room for the format and one copy of the value, so the format must hold a single
// %s and no other conversion.
std::string Format(const std::string& format, const std::string& value) {
    std::vector<char> text(format.size() + value.size() + 16);
    std::snprintf(text.data(), text.size(), format.c_str(), value.c_str());
    return text.data();
}

bool HasForbidden(const std::string& text) {
    return text.find_first_of(BatchStackSaveModel::kForbidden) != std::string::npos;
}

// The list is built from kForbidden, the same set HasForbidden searches, so the message and the
// check stay in step.
std::string ForbiddenMessage() {
    std::string list;
    for (const char* c = BatchStackSaveModel::kForbidden; *c; ++c) {
        if (!list.empty()) list += ' ';
        list += *c;
    }
    return "保存ファイル名の文字列には次の文字は使用できません。\n         " + list;
}

int Inform(const std::string& text) {
    (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
    return 0;
}

// The file a path leads to, as the other batches compare their outputs
// with the files they read, also for paths that do not exist yet.
std::string Canonical(const std::string& path) { return lumivex::platform::FileSystemName(path); }

// Section IO's "SaveRegFileFormat" on for the writers, put back as it was
// (absent stays absent) on every way out.
class StoredFormatScope {
public:
    StoredFormatScope() {
        std::string text;
        // Reading the value as text tells an absent entry from a stored 0, which the typed read
        // with its default of 0 can't do. The destructor needs the difference to choose between
        // writing old_ back and deleting the entry.
        had_ = CRegistry::Read("IO", "SaveRegFileFormat", std::string(), text) && !text.empty();
        (void)CRegistry::Read("IO", "SaveRegFileFormat", 0, &old_, CRegistry::TYPE_BOOL);
        (void)CRegistry::Write("IO", "SaveRegFileFormat", 1, CRegistry::TYPE_BOOL);
    }
    ~StoredFormatScope() {
        if (had_)
            (void)CRegistry::Write("IO", "SaveRegFileFormat", old_ ? 1 : 0, CRegistry::TYPE_BOOL);
        else
            (void)CRegistry::DeleteValue("IO", "SaveRegFileFormat");
    }
    StoredFormatScope(const StoredFormatScope&) = delete;
    StoredFormatScope& operator=(const StoredFormatScope&) = delete;

private:
    bool had_ = false;
    int old_ = 0;
};

}  // namespace

// --- The save window's choices ---

void BatchStackSaveModel::Load() {
    const std::string section = kBatchStackSaveSection;
    BatchStackSaveOptions& o = options;
    (void)CRegistry::Read(section, "SaveTo", 0, &o.saveTo, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "FileName", 2, &o.nameRule, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "StartNum", 1, &o.startNum, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "Interp", 1, &o.interpolation, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "Size", 0, &o.commonSize, CRegistry::TYPE_INT);
    // Stored values outside their range fall back to a usable choice: the source folder, serial
    // names, interpolation 1. The start number is taken as it stands, and CheckValue tests it when
    // serial names are chosen.
    o.saveTo = o.saveTo == kSaveToOtherFolder ? kSaveToOtherFolder : kSaveToSourceFolder;
    if (o.nameRule < kNameKeep || o.nameRule > kNameSerial) o.nameRule = kNameSerial;
    if (o.interpolation < 0 || o.interpolation > 4) o.interpolation = 1;
    o.commonSize = o.commonSize ? 1 : 0;
}

int BatchStackSaveModel::Save() const {
    const std::string section = kBatchStackSaveSection;
    const BatchStackSaveOptions& o = options;
    int ok = 1;
    // With &= the call on the right runs whatever ok holds, so one failed write doesn't keep the
    // later ones from being tried; the result is 1 only if they all succeed.
    ok &= CRegistry::Write(section, "SaveTo", o.saveTo, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "FileName", o.nameRule, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "StartNum", o.startNum, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "Interp", o.interpolation, CRegistry::TYPE_INT) ? 1 : 0;
    ok &= CRegistry::Write(section, "Size", o.commonSize, CRegistry::TYPE_INT) ? 1 : 0;
    return ok;
}

std::string BatchStackSaveModel::TimeText(const char* format, std::time_t now) {
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return n ? std::string(text, n) : std::string();
}

void BatchStackSaveModel::InitStrings(std::time_t now) {
    options.suffix = TimeText("_%y%m%d_%H%M%S", now);
    options.prefix = TimeText("%y%m%d_%H%M%S_", now);
}

BatchStackSaveModel::Enabling BatchStackSaveModel::GetEnabling() const {
    Enabling e;
    // Keeping the file's own name is offered for another folder only; in the source folder it
    // could lead back to the source file.
    e.folder = e.keepName = options.saveTo == kSaveToOtherFolder;
    e.suffix = options.nameRule == kNameSuffix;
    e.prefix = options.nameRule == kNameSerial;
    e.size = options.commonSize != 0;
    return e;
}

void BatchStackSaveModel::SetSaveTo(int saveTo) {
    // The rule used with the source folder is remembered on the way out. Example: suffix names in
    // the source folder, then another folder with kept names; going back finds kNameKeep and
    // restores the suffix rule. A rule other than kNameKeep carries over unchanged.
    if (options.saveTo == kSaveToSourceFolder) sourceRule_ = options.nameRule;
    options.saveTo = saveTo == kSaveToOtherFolder ? kSaveToOtherFolder : kSaveToSourceFolder;
    if (options.saveTo == kSaveToSourceFolder && options.nameRule == kNameKeep) options.nameRule = sourceRule_;
}

int BatchStackSaveModel::SpinStep(int value, int delta) {
    // A delta of 0 or less counts up, a positive one down: 5 with -1 becomes 6, and 1 with +1
    // stays at 1.
    return std::clamp(delta <= 0 ? value + 1 : value - 1, 1, 99999);
}

int BatchStackSaveModel::CheckValue() const {
    const BatchStackSaveOptions& o = options;
    if (o.saveTo == kSaveToOtherFolder) {
        if (o.folder.empty()) return Inform(LoadString(IDS_NO_SAVE_FOLDER));
        std::error_code ec;
        if (!fs::is_directory(fs::path(o.folder), ec)) {
            if (ShowMessage(Format(LoadString(IDS_CREATE_SAVE_FOLDER), o.folder), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return 0;
            // One level, as asked; a failure is said and refuses the save.
            std::error_code made;
            if (!fs::create_directory(fs::path(o.folder), made) || made)
                return Inform(Format("保存先フォルダを作成できませんでした。\n\n%s", o.folder));
        }
    }
    if (o.nameRule == kNameSuffix) {
        if (o.suffix.empty()) return Inform(LoadString(IDS_NO_NAME_STRING));
        if (HasForbidden(o.suffix)) return Inform(ForbiddenMessage());
    }
    if (o.nameRule == kNameSerial) {
        if (o.prefix.empty()) return Inform(LoadString(IDS_NO_NAME_STRING));
        if (HasForbidden(o.prefix)) return Inform(ForbiddenMessage());
        if (o.startNum < 0 || o.startNum > 999999) return Inform(LoadString(IDS_SERIAL_RANGE));
    }
    if (o.commonSize && (o.width < 1 || o.width > 99999 || o.height < 1 || o.height > 99999))
        return Inform(LoadString(IDS_SIZE_RANGE));
    return 1;
}

// --- Paths and writing ---

int BatchStackSaver::MakeSavePathName(const BatchStackSaveOptions& o, std::vector<std::string>& paths) const {
    // On success paths has one entry per item, in set order, because SaveAlignedImages looks them
    // up by item index; on refusal it is left empty.
    paths.clear();
    // Every source file, to refuse writing over one.
    std::vector<std::string> sources;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        std::string source;
        if (item.pDoc) {
            if (const auto image = CImageSet::GetDocumentImage(item.pDoc)) source = image->GetOrgFileName();
        } else {
            source = item.strName;
            CReadParam param;
            (void)CQorDoc::GetFileNameAndPrm(source, &param);
        }
        sources.push_back(source.empty() ? std::string() : Canonical(source));
    }
    std::vector<std::string> made;
    bool overwrite = false;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        std::string own = item.strName;
        if (!item.pDoc) {
            CReadParam param;
            (void)CQorDoc::GetFileNameAndPrm(own, &param);
        }
        const fs::path ownPath(own);
        std::string name;
        if (o.nameRule == kNameSerial) {
            char number[16];
            // The number follows the item index: start 7 gives 000007 for the first item and
            // 000008 for the second, and a frame skipped later as unreadable leaves a gap. Six
            // digits are the minimum width, so larger numbers just grow longer.
            std::snprintf(number, sizeof number, "%06d", o.startNum + i);
            name = o.prefix + number;
        } else {
            name = ownPath.stem().string();
            if (o.nameRule == kNameSuffix) name += o.suffix;
        }
        fs::path folder;
        if (o.saveTo == kSaveToOtherFolder) {
            folder = fs::path(o.folder);
        } else if (item.pDoc) {
            const auto image = CImageSet::GetDocumentImage(item.pDoc);
            const std::string original = image ? image->GetOrgFileName() : std::string();
            // A document never saved has no folder.
            if (!original.empty() && fs::path(original).has_parent_path()) folder = fs::path(original).parent_path();
        } else {
            folder = ownPath.parent_path();
        }
        // The comma operator runs the message and the clearing in turn and returns its last
        // operand, 0.
        if (folder.empty()) return Inform("保存先のフォルダ名が不明です。"), paths.clear(), 0;
        if (name.empty()) return Inform("保存先のファイル名が不明です。"), paths.clear(), 0;
        if (o.extension.empty()) return Inform("保存ファイル名の拡張子が不明です。"), paths.clear(), 0;
        const std::string path = (folder / (name + "." + o.extension)).string();
        const std::string canonical = Canonical(path);
        // Frames are read one at a time during the save, so an output is compared with the sources
        // of the whole set, not just its own: writing over a later source would replace a frame
        // not yet read. The second search catches outputs that meet, such as a/x.fit and b/x.fit
        // both kept as x in one folder.
        if (std::find(sources.begin(), sources.end(), canonical) != sources.end() ||
            std::find(made.begin(), made.end(), canonical) != made.end())
            return Inform(Format(kSaveOverSourceText, path)), paths.clear(), 0;
        std::error_code ec;
        // One yes covers the rest of the run: once overwrite is set, later paths aren't tested for
        // existing files.
        if (!overwrite && fs::exists(fs::path(path), ec)) {
            // Return keeps the files, as the file dialog's question does.
            if (ShowMessage(LoadString(IDS_OVERWRITE), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
                paths.clear();
                return 0;
            }
            overwrite = true;
        }
        made.push_back(canonical);
        paths.push_back(path);
    }
    return 1;
}

// Gives the frame as it lies on the reference's grid, or null when an image can't be made. The
// reference is only cloned, since its placement is the grid itself; another frame is added to an
// empty canvas with its shift and rotation. With commonSize set, the result is then cut or
// extended to width by height; otherwise those two are ignored.
std::shared_ptr<CZylImage> BatchStackSaver::Aligned(CZylImage& frame, double dX, double dY, double dRot,
                                                    int alignMethod, CInterp::Method interpolation, bool isReference,
                                                    int commonSize, int width, int height, const char* header) {
    std::shared_ptr<CZylImage> aligned;
    if (isReference) {
        aligned = frame.Clone();
    } else {
        auto zero = frame.CloneWithoutImage();
        auto work = std::make_shared<CImgComposit>();
        if (!zero || !work->Create(frame)) return nullptr;
        work->CopyProperties(frame);
        // The zero canvas stands for the reference's grid, not for the
        // frame: with the frame's solution it would hand the composite that
        // solution unmoved. Without one, the composite gives the aligned
        // frame the frame's solution moved by its placement.
        if (CHeader* canvas = zero->GetHeader()) lumivex::wcs::TakeSolution(*canvas, CHeader());
        if (header) work->ShowProgressSetHeader(header);
        work->Do(zero.get(), &frame, dX, dY, dRot, alignMethod != CAlignment::AUTO ? 1 : 0, CImgComposit::ADD,
                 interpolation, 0.5, 0, 0, 0.95, 0, nullptr, 0, -1);
        if (header) work->ShowProgressClearHeader();
        for (int p = 0; p < frame.GetPlanes(); ++p) (void)work->SetLevel(p, frame.GetLevelMin(p), frame.GetLevelMax(p));
        aligned = work;
    }
    if (!aligned || !commonSize) return aligned;
    auto canvas = std::make_shared<CImgResize>();
    if (!canvas->CopyImage(*aligned, {}, nullptr)) return nullptr;
    std::vector<float> outside(std::size_t(aligned->GetPlanes()));
    for (int p = 0; p < aligned->GetPlanes(); ++p) {
        // Zero is expressed on a scale where the level range spans 255: a minimum of 100 and a
        // range of 510 give -100 * 255 / 510 = -50. A range of 0 can't be divided by, so that
        // plane gets 0.
        const double range = aligned->GetLevelRange(p);
        outside[std::size_t(p)] = range != 0 ? float(-aligned->GetLevelMin(p) * 255.0 / range) : 0.0f;
    }
    if (!canvas->Do(width, height, CImgResize::LEFT_TOP, outside.data(), aligned.get(), 0)) return nullptr;
    // The area the frame does not cover is exactly 0, whatever the levels.
    const int w = std::min(width, aligned->GetWidth()), h = std::min(height, aligned->GetHeight());
    for (int p = 0; p < canvas->GetPlanes(); ++p)
        for (int y = 0; y < height; ++y) {
            float* row = canvas->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            if (!row) continue;
            // The frame sits at the top left. A 3000 x 2000 frame on a 4000 x 2500 canvas clears
            // columns 3000 to 3999 in rows 0 to 1999 and whole rows from 2000 on; where the frame
            // is at least as wide as the canvas, w equals width and nothing is filled in the rows
            // it covers.
            std::fill(row + (y < h ? w : 0), row + width, 0.0f);
        }
    return canvas;
}

int BatchStackSaver::SaveAlignedImages(const std::vector<std::string>& paths, int alignMethod,
                                       CInterp::Method interpolation, int commonSize, int width, int height) {
    // Paths are found by item index, so a list of another length would pair frames with the wrong
    // names.
    if (paths.size() != std::size_t(set_.GetSize())) return 0;
    const StoredFormatScope stored;
    // What a frame's type loses is asked about once a run for each kind of
    // loss, the first frame's conversion question among them.
    const CZylImageIO::OneValueLossQuestion lossAsked;
    Writer write = writer_ ? writer_ : [](CZylImage& image, const std::string& path, int first) {
        return CZylImageIO::WriteImageFile(&image, path, first);
    };
    int first = 1;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const auto frame = set_.GetImage(i, 0, nullptr, nullptr, 0);
        if (!frame) continue;  // unreadable: skipped
        // The stop is asked for between frames, so files written before it remain.
        if (state_.ShouldStop(kRunSave)) return 0;
        const SImageSetItem& item = set_.GetAt(i);
        char header[128];
        std::snprintf(header, sizeof header, LoadString(IDS_SAVE_PROGRESS).c_str(), i + 1, set_.GetSize());
        const auto out = Aligned(*frame, item.dX, item.dY, item.dRot, alignMethod, interpolation, i == set_.GetRefIdx(),
                                 commonSize, width, height, header);
        if (!out) {
            (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
            return 0;
        }
        if (!write(*out, paths[std::size_t(i)], first)) {
            // After the user's No to a loss its question named, the box says
            // which frames the run leaves unwritten: this one and the rest.
            if (CZylImageIO::OneValueLossQuestion::Refused())
                (void)ShowMessage(TargetsNotSavedText({paths.begin() + i, paths.end()}), MB_OK | MB_ICONWARNING);
            return 0;
        }
        // Cleared after a successful write, not once per turn: skipped frames leave it at 1 for
        // the first file that is written.
        first = 0;
    }
    return 1;
}

}  // namespace lumivex::bt
