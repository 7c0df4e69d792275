/*
 * Corrects an image with a dark frame, a flat frame and an optional dark for the flat, taken from
 * files, open documents or the dark library. DarkFlatModel holds the settings and carries them to
 * and from script lines and the registry; DarkFlatFrames works on a reference to that model and
 * loads, checks and applies the frames; DarkFlatHost drives both. A pass runs in a fixed order:
 * set the target, read the parameters and the library, DoCheckValues, AdjustLevel, Apply,
 * PassEnded, DeleteImages. DoCheckValues chooses the frames and measures the flat that the later
 * steps rely on.
 */
#include "qord02/DarkFlatModel.h"

#include "qord01/ScriptText.h"
#include "qorcim/VmImage.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qordcm/Script.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qordio/ZylImageDscIO.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"
#include "qorthm/ComboImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

namespace lumivex::dlg {

// An unknown id gives an empty string. Texts with "%s" go through Fill; 9163 and 9166 need two
// names, the frames below and above an interpolated dark.
std::string DarkFlatText(int id) {
    switch (id) {
        case 9160:
            return "ダークライブラリに画像がありません。\n\n[画像]-[ダークライブラリ] "
                   "を開いてダーク画像を登録してください。";
        case 9161: return "ダークライブラリからダークフレームを取得できませんでした。";
        case 9162: return "ダークフレーム：\n\n%s\n\nでダーク補正を行います。";
        case 9163: return "ダークフレーム：\n\n%s\n\nとダークフレーム:\n\n%s\n\nで補間してダーク補正を行います。";
        case 9164: return "ダークライブラリからフラットのダークフレームを取得できませんでした。";
        case 9165: return "ダークフレーム：\n\n%s\n\nでフラットのダーク補正を行います。";
        case 9166:
            return "ダークフレーム：\n\n%s\n\nとダークフレーム:\n\n%s\n\nで補間してフラットのダーク補正を行います。";
        case 9169: return "指定したダークファイルの画像サイズがアクティブ画像と異なります。";
        case 9170: return "指定したフラットファイルの画像サイズがアクティブ画像と異なります。";
        case 9173: return "フラットの画像データまたは画像ファイルがありません。";
        case 9174: return "ダークの画像データまたは画像ファイルがありません。";
        case 9175: return "フラットのダーク画像データまたは画像ファイルがありません。";
        case 9176: return "ダーク画像にはアクティブ画像以外を指定してください。";
        case 9177: return "フラット画像にはアクティブ画像以外を指定してください。";
        case 9178: return "フラットのダーク画像にはアクティブ画像以外を指定してください。";
        default: return {};
    }
}

namespace {

void Inform(int id) { (void)ShowMessage(DarkFlatText(id), MB_OK | MB_ICONINFORMATION); }

// Each "%s" of the text in turn by the arguments.
std::string Fill(std::string text, const std::vector<std::string>& args) {
    std::size_t at = 0;
    for (const std::string& a : args) {
        at = text.find("%s", at);
        // Surplus arguments are dropped; with too few, the remaining "%s" stays in the text.
        if (at == std::string::npos) break;
        text.replace(at, 2, a);
        // Searching resumes behind the inserted text, so a file name that itself contains "%s" is
        // not filled by the next argument.
        at += a.size();
    }
    return text;
}

const char* Flag(int b) { return b ? "True" : "False"; }

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Removes a surrounding pair of quotes, or a lone opening one: "a b" in quotes becomes a b, and a
// single quote character becomes empty.
std::string Unquote(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    return s;
}

// Compares width and height only; frames may differ in plane count, which SubtractDark and
// AdjustLevel handle by reusing the dark's last plane.
bool SameSize(const CZylImage& a, const CZylImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// The name is taken by value because the call edits it in place, leaving the path without its read
// parameters.
std::string PathOf(std::string name) {
    CReadParam param;
    (void)CQorDoc::GetFileNameAndPrm(name, &param);
    return name;
}

}  // namespace

// --- DarkFlatModel ---

double DarkFlatModel::LimitOffset(double offset) {
    // std::clamp would hand a NaN straight through, since its comparisons are all false, so NaN
    // becomes "no offset" first.
    if (std::isnan(offset)) return 0.0;
    return std::clamp(offset, kOffsetMin, kOffsetMax);
}

double DarkFlatModel::LimitGamma(double gamma) {
    // NaN falls back to 1, the same default SetScriptParam uses when the key is absent.
    if (std::isnan(gamma)) return 1.0;
    return std::clamp(gamma, kGammaMin, kGammaMax);
}

// Builds the line with its keys in a fixed order. It returns an empty string as soon as a frame in
// use is rejected by isSaved, so no line names an image that cannot be found again; without
// isSaved every name is accepted.
std::string DarkFlatModel::ScriptLine(const Names& names,
                                      const std::function<bool(const std::string&)>& isSaved) const {
    std::string line = std::string(kCommand) + " ";
    auto part = [&line](const std::string& text) { line += text + " "; };
    auto chosen = [&isSaved](const std::string& name) { return !isSaved || isSaved(name); };
    if (bDark) {
        if (bDarkLibrary) {
            part(std::string("DarkFile=\"") + kUseLib + "\"");
        } else {
            if (!chosen(names.dark)) return {};
            part("DarkFile=\"" + names.dark + "\"");
        }
        // In magnification mode the two protection keys are neither written here nor read by
        // SetScriptParam or UpdateRegistry, and Apply passes protection as off.
        if (!magnification) part(std::string("DarkProtectedMinusCountCheck=") + Flag(bDarkProtectedMinusCount));
    }
    if (bFlat) {
        if (!chosen(names.flat)) return {};
        part("FlatFile=\"" + names.flat + "\"");
        part("FlatGamma=" + FormatReal("%g", dFlatGamma));
        part("FlatOffset=" + FormatReal("%g", dFlatOffset));
        if (bDarkOfFlat) {
            if (bDarkOfFlatLibrary) {
                part(std::string("DarkForFlatFile=\"") + kUseLib + "\"");
            } else {
                if (!chosen(names.darkOfFlat)) return {};
                part("DarkForFlatFile=\"" + names.darkOfFlat + "\"");
            }
            if (!magnification)
                part(std::string("DarkOfFlatProtectedMinusCountCheck=") + Flag(bDarkOfFlatProtectedMinusCount));
        }
    }
    if (bDarkLibrary || bDarkOfFlatLibrary) part(std::string("ShowDarkLibFileName=") + Flag(bShowDarkLibFileName));
    // Each part ends in a blank as separator, so the last one is cut off here.
    return TrimRight(line);
}

std::string DarkFlatModel::ScriptToCmd(const std::string& line) const {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"DarkFlat", "ダーク/フラット補正"},
        {"DarkProtectedMinusCountCheck", "マイナス輝度値を保護"},
        {"DarkFile", "ダーク画像"},
        {"DarkForFlatFile", "フラット画像用ダーク画像"},
        {"UseLib", "ダークライブラリ使用"},
        {"DarkOfFlatProtectedMinusCountCheck", "フラット用ダーク補正のマイナス輝度値を保護"},
        {"FlatFile", "フラット画像"},
        {"FlatGamma", "フラットガンマ"},
        {"FlatOffset", "フラットオフセット"},
        {"ShowDarkLibFileName", "ダークライブラリのファイル名"},
        {"True", "表示する"},
        {"False", "表示しない"},
    };
    // The higher index must go first. Erasing index 1 first would move the flat's protection entry
    // to 4, and erasing index 5 would then remove FlatFile.
    if (magnification) {
        pairs.erase(pairs.begin() + 5);
        pairs.erase(pairs.begin() + 1);
    }
    return ReplaceInOrder(line, pairs);
}

// Takes over a replayed line. A frame is switched on by the presence of its file key alone; there
// is no separate on/off key.
void DarkFlatModel::SetScriptParam(const std::string& params) {
    if (!magnification) {
        bDarkProtectedMinusCount = CScript::Read(params, "DarkProtectedMinusCountCheck", 0, 1) ? 1 : 0;
        bDarkOfFlatProtectedMinusCount = CScript::Read(params, "DarkOfFlatProtectedMinusCountCheck", 0, 1) ? 1 : 0;
    }
    // Shared rule for the three frames. A missing or empty value switches the frame off but leaves
    // its file name and library flag as they were, so a library flag means something only together
    // with its frame's own flag.
    auto frame = [&params](const char* key, int& on, int* library, std::string& file) {
        const std::string v = Unquote(CScript::Read(params, key));
        if (v.empty()) {
            on = 0;
            return;
        }
        on = 1;
        // The library word is recognised only where a library flag is passed; for the flat, which
        // passes null, it would be an ordinary file name.
        if (library && CScript::Same(v, kUseLib)) {
            *library = 1;
            return;
        }
        if (library) *library = 0;
        file = v;
    };
    frame("DarkFile", bDark, &bDarkLibrary, strDarkFile);
    frame("FlatFile", bFlat, nullptr, strFlatFile);
    dFlatGamma = CScript::Read(params, "FlatGamma", 1.0);
    dFlatOffset = LimitOffset(CScript::Read(params, "FlatOffset", 0.0));
    frame("DarkForFlatFile", bDarkOfFlat, &bDarkOfFlatLibrary, strDarkOfFlatFile);
    bShowDarkLibFileName = CScript::Read(params, "ShowDarkLibFileName", 0, 1) ? 1 : 0;
}

// One routine for both directions, so keys and defaults cannot drift apart: with save set the
// members are stored, otherwise they are loaded. The frame file names are not kept here.
void DarkFlatModel::UpdateRegistry(int save) {
    using R = CRegistry;
    const auto b = R::TYPE_INT;
    (void)R::UpdateReg(kSection, "DarkFileCheck", 1, bDark, b, save);
    if (!magnification)
        (void)R::UpdateReg(kSection, "DarkProtectedMinusCountCheck", 1, bDarkProtectedMinusCount, b, save);
    (void)R::UpdateReg(kSection, "FlatFileCheck", 1, bFlat, b, save);
    (void)R::UpdateReg(kSection, "DarkFileForFlatCheck", 0, bDarkOfFlat, b, save);
    if (!magnification)
        (void)R::UpdateReg(kSection, "DarkOfFlatProtectedMinusCountCheck", 1, bDarkOfFlatProtectedMinusCount, b, save);
    (void)R::UpdateReg(kSection, "DarkLibrary", 0, bDarkLibrary, b, save);
    (void)R::UpdateReg(kSection, "DarkOfFlatLibrary", 0, bDarkOfFlatLibrary, b, save);
    (void)R::UpdateReg(kSection, "DarkLibraryMsg", 0, bShowDarkLibFileName, b, save);
    (void)R::UpdateReg(kSection, "FlatOffset", 0.0, dFlatOffset, save);
    (void)R::UpdateReg(kSection, "FlatGamma", 1.0, dFlatGamma, save);
    // A stored offset may lie outside the permitted range, so it is limited after loading.
    if (!save) dFlatOffset = LimitOffset(dFlatOffset);
}

// --- DarkFlatFrames ---

DarkFlatFrames::DarkFlatFrames(DarkFlatModel& model, std::shared_ptr<CVmManager> manager)
    : model_(model), manager_(manager), library_(manager), dscIO_(std::make_unique<CZylImageDscIO>(manager)) {
    // The slots point at the model's own strings, so a name Obtain takes from a chooser shows up
    // in the model and its script line. The model must therefore outlive this object and stay in
    // place.
    dark_.name = &model_.strDarkFile;
    flat_.name = &model_.strFlatFile;
    darkOfFlat_.name = &model_.strDarkOfFlatFile;
    // Default way to read a frame: 1 on success, 0 on failure. It captures this, so the object
    // must not be moved while the reader is in use.
    reader_ = [this](const std::string& nameWithTag, CZylImage& image) {
        std::string path = nameWithTag;
        CReadParam param;
        (void)CQorDoc::GetFileNameAndPrm(path, &param);
        // Each frame file is a run of its own: its format is asked about
        // again, so a dark and a flat of one camera may be developed
        // differently. The frame is never dark-corrected as it is read.
        dscIO_->Init();
        if (!dscIO_->SettingRawParam(path, &param, previewBackground_, 1)) return 0;
        int autoLevel = 0;
        // Frames are requested as 32-bit float because SubtractDark walks their rows as float.
        if (CZylImageIO::ReadFile(manager_, &image, path, &param, DataTypeReal32, &autoLevel, 1, 1) != 1) return 0;
        // Levels are computed only if the reader asks for it and the file brought none of its own.
        if (autoLevel && !image.HasOwnLevel()) CPrcAutoLevel::Do(&image, nullptr, nullptr);
        return 1;
    };
}

DarkFlatFrames::~DarkFlatFrames() = default;

// Apply reads from source and writes to target. Both may be the same image, which is what
// ScriptProc passes when there is no filled undo image.
void DarkFlatFrames::SetTarget(ImagePtr target, ImagePtr source) {
    target_ = std::move(target);
    source_ = std::move(source);
}

// The choosers are borrowed and may be null; Obtain then works from the names in the model alone.
void DarkFlatFrames::SetChoosers(CComboImageModel* dark, CComboImageModel* flat, CComboImageModel* darkOfFlat) {
    cmbDark_ = dark;
    cmbFlat_ = flat;
    cmbDarkOfFlat_ = darkOfFlat;
}

bool DarkFlatFrames::ReadLibrary(const std::string& appDataPath) {
    library_.SetAppDataPath(appDataPath);
    return library_.Read() != 0;
}

// Remembers the target's levels from before the correction. AdjustLevel starts from these and not
// from the current ones, so this must run before it. At most three planes are kept.
void DarkFlatFrames::SaveLevels() {
    if (!target_) return;
    for (int p = 0; p < std::min(3, target_->GetPlanes()); ++p) {
        levelMin_[p] = target_->GetLevelMin(p);
        levelMax_[p] = target_->GetLevelMax(p);
    }
}

// Drops only an image this object read from a file; one taken from an open document stays in the
// slot.
void DarkFlatFrames::Release(Slot& slot) {
    if (slot.loadedFromFile) slot.image.reset();
    slot.loadedFromFile = 0;
    slot.loaded.clear();
}

// The output is emptied first and filled only after a complete read, so a failure never leaves a
// partly read frame behind.
int DarkFlatFrames::DoCreateImage(const std::string& name, ImagePtr& out) {
    out.reset();
    ImagePtr image;
    try {
        image = std::make_shared<CZylImage>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!reader_ || !reader_(name, *image)) return 0;
    out = std::move(image);
    return 1;
}

// Fills a slot from an open document or a file. A result of 1 does not promise an image: a missing
// or unreadable file also returns 1, so CreateImages tests slot.image itself. Only a chosen
// document without an image returns 0.
int DarkFlatFrames::Obtain(Slot& slot, CComboImageModel* chooser, int scriptMode) {
    std::string& name = *slot.name;
    if (name.empty()) {
        Release(slot);
        return 1;
    }
    bool document = false;
    if (!scriptMode && chooser) {
        std::string file;
        // The chooser's file is written through to the model, so a later script-mode call finds it
        // without the chooser.
        if (chooser->GetImageFile(file) && !file.empty()) name = file;
        document = chooser->GetDocument() != nullptr;
    }
    if (document) {
        Release(slot);
        slot.image = chooser->GetImage();
        if (!slot.image) {
            failed = 1;
            return 0;
        }
        return 1;
    }
    const std::string path = PathOf(name);
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    // A frame already read from this same file is kept, which saves reading it again on each call.
    if (slot.image && slot.loadedFromFile && SameFile(name, slot.loaded)) return 1;
    if (scriptMode && !exists) return 1;
    Release(slot);
    // Release leaves a document's image in place, so it is dropped here; otherwise a failed read
    // would go on using the previous document.
    slot.image.reset();
    if (exists && DoCreateImage(name, slot.image)) {
        slot.loadedFromFile = 1;
        slot.loaded = name;
    }
    return 1;
}

// Gets the frames the model switches on, in the order dark, flat, dark for the flat. The first
// failure ends it with 0, and bImagesReady is set only when all are there. Sizes are left to
// DoCheckValues.
int DarkFlatFrames::CreateImages(int scriptMode) {
    if (!target_) return 0;
    if (model_.bDark) {
        if (model_.bDarkLibrary) {
            // An empty library and a library without a fitting dark get different messages, so the
            // size is tested before the lookup.
            if (library_.GetSize() == 0) {
                Inform(9160);
                return 0;
            }
            pDarkLibImage_ = library_.GetImage(target_, 0);
            if (!pDarkLibImage_) {
                Inform(9161);
                return 0;
            }
        } else {
            pDarkLibImage_.reset();
            if (!Obtain(dark_, cmbDark_, scriptMode)) return 0;
        }
        if (!(model_.bDarkLibrary ? pDarkLibImage_ : dark_.image)) {
            failed = 1;
            Inform(9174);
            return 0;
        }
    }
    if (model_.bFlat) {
        if (!Obtain(flat_, cmbFlat_, scriptMode)) return 0;
        if (!flat_.image) {
            failed = 1;
            Inform(9173);
            return 0;
        }
    }
    if (flat_.image && model_.bFlat && model_.bDarkOfFlat) {
        if (model_.bDarkOfFlatLibrary) {
            if (library_.GetSize() == 0) {
                Inform(9160);
                return 0;
            }
            // The lookup is made for the flat, not the target, because this dark is subtracted
            // from the flat.
            pDarkOfFlatLibImage_ = library_.GetImage(flat_.image, 1);
            if (!pDarkOfFlatLibImage_) {
                Inform(9164);
                return 0;
            }
        } else {
            pDarkOfFlatLibImage_.reset();
            if (!Obtain(darkOfFlat_, cmbDarkOfFlat_, scriptMode)) return 0;
            if (!darkOfFlat_.image) {
                failed = 1;
                Inform(9175);
                return 0;
            }
        }
        // The dark-subtracted flat gets an image of its own, shaped like the flat. The loaded
        // flat, possibly an open document's image, thus keeps its pixels.
        pFlatImageSub_.reset();
        auto sub = std::make_shared<CZylImage>();
        if (!sub->Create(*flat_.image)) {
            failed = 1;
            Inform(9175);
            return 0;
        }
        pFlatImageSub_ = std::move(sub);
    }
    // A replay has no dialog to save the levels beforehand, and AdjustLevel needs them.
    if (scriptMode) SaveLevels();
    bImagesReady = 1;
    return 1;
}

// Compares the files themselves, not the spelling, so a relative path or a link to the same file
// matches. An empty name or a file system error counts as different, so an image without a path
// never matches.
bool DarkFlatFrames::SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(PathOf(a), PathOf(b), ec);
    return !ec && same;
}

// Writes max(flat - dark, 0) into out. The shape checks come before the first write, so a false
// result leaves out untouched.
bool DarkFlatFrames::SubtractDark(CZylImage& flat, CZylImage& dark, CZylImage& out) {
    if (!SameSize(flat, dark) || !SameSize(flat, out) || out.GetPlanes() != flat.GetPlanes()) return false;
    const int w = flat.GetWidth(), h = flat.GetHeight(), planes = flat.GetPlanes();
    const int darkPlanes = dark.GetPlanes();
    if (darkPlanes < 1) return false;
    for (int p = 0; p < planes; ++p) {
        // A dark with fewer planes repeats its last one: a one-plane dark serves planes 0, 1 and 2
        // of a colour flat.
        const int dp = std::min(p, darkPlanes - 1);
        // One thread: the pass is bound by memory, and threads that lock
        // lines of the same blocks wait for each other (6000 x 4000 x 3:
        // 60 ms on one thread, 190 ms on fifteen).
        for (int y = 0; y < h; ++y) {
            // The handles live for one row, so the rows they lock are given back before the next
            // row is locked.
            CVmImage::AutoReleaseHandle pf = flat.ScopedHandle();
            CVmImage::AutoReleaseHandle pd = dark.ScopedHandle();
            CVmImage::AutoReleaseHandle po = out.ScopedHandle();
            const float* f = flat.GetImageAdr(0, y, p, CZylImage::ModeReadLock, pf);
            const float* d = dark.GetImageAdr(0, y, dp, CZylImage::ModeReadLock, pd);
            float* o = out.GetImageAdr(0, y, p, CZylImage::ModeLock, po);
            for (int x = 0; x < w; ++x) {
                const float v = f[x] - d[x];
                // 100 - 130 gives 0 instead of -30; a NaN difference also becomes 0, because the
                // comparison is false.
                o[x] = v > 0.0f ? v : 0.0f;
            }
        }
    }
    return true;
}

// Checks the frames and prepares a pass: on 1, pDarkUse_ and pFlatUse_ hold what Apply will use
// and the flat's statistics are filled. Script mode goes through CreateImages each time; otherwise
// frames already marked ready are reused.
int DarkFlatFrames::DoCheckValues(int scriptMode) {
    if (scriptMode) {
        if (!CreateImages(1)) return 0;
    } else if (!bImagesReady && !CreateImages(0)) {
        return 0;
    }
    // CreateImages makes this test too, but it is skipped when the images are already there, and
    // the library may have been emptied since.
    if (((model_.bDark && model_.bDarkLibrary) || (model_.bFlat && model_.bDarkOfFlat && model_.bDarkOfFlatLibrary)) &&
        library_.GetSize() == 0) {
        Inform(9160);
        return 0;
    }
    const ImagePtr dark = model_.bDarkLibrary ? pDarkLibImage_ : dark_.image;
    const ImagePtr darkOfFlat = model_.bDarkOfFlatLibrary ? pDarkOfFlatLibImage_ : darkOfFlat_.image;
    const bool useDarkOfFlat = model_.bFlat && model_.bDarkOfFlat;
    if (model_.bDark && (!dark || !SameSize(*dark, *target_))) {
        Inform(9169);
        return 0;
    }
    if (model_.bFlat) {
        if (!flat_.image || !SameSize(*flat_.image, *target_)) {
            Inform(9170);
            return 0;
        }
        // The flat has just been matched to the target, so passing this test gives all frames in
        // use one common size.
        if (useDarkOfFlat && (!darkOfFlat || !SameSize(*darkOfFlat, *flat_.image))) {
            Inform(9169);
            return 0;
        }
    }
    // Each by the path its name had when it was read: a script may have
    // changed the working folder between the reads.
    const std::string& own = target_->GetOrgFilePath();
    // A target must not be corrected by itself. The size test above has already ensured that dark
    // is not null here.
    if (model_.bDark && SameFile(own, dark->GetOrgFilePath())) {
        Inform(9176);
        return 0;
    }
    if (model_.bFlat && SameFile(own, flat_.image->GetOrgFilePath())) {
        Inform(9177);
        return 0;
    }
    if (useDarkOfFlat && SameFile(own, darkOfFlat->GetOrgFilePath())) {
        Inform(9178);
        return 0;
    }
    if (model_.bShowDarkLibFileName) {
        std::string just, under, over;
        if (model_.bDark && model_.bDarkLibrary) {
            if (!library_.GetFileName(target_.get(), just, under, over)) {
                Inform(9161);
                return 0;
            }
            // An exact match names one frame; otherwise the neighbours below and above are shown
            // as the pair used for interpolation.
            if (!just.empty())
                (void)ShowMessage(Fill(DarkFlatText(9162), {just}), MB_OK | MB_ICONINFORMATION);
            else if (!under.empty() && !over.empty())
                (void)ShowMessage(Fill(DarkFlatText(9163), {under, over}), MB_OK | MB_ICONINFORMATION);
        }
        if (useDarkOfFlat && model_.bDarkOfFlatLibrary) {
            // The library is asked about the flat's header, from the chooser if there is one and
            // else from the loaded flat.
            ImagePtr header = cmbFlat_ ? cmbFlat_->GetImageHeader() : flat_.image;
            if (header) {
                just.clear(), under.clear(), over.clear();
                if (!library_.GetFileName(header.get(), just, under, over)) {
                    Inform(9164);
                    return 0;
                }
                if (!just.empty())
                    (void)ShowMessage(Fill(DarkFlatText(9165), {just}), MB_OK | MB_ICONINFORMATION);
                else if (!under.empty() && !over.empty())
                    (void)ShowMessage(Fill(DarkFlatText(9166), {under, over}), MB_OK | MB_ICONINFORMATION);
            }
        }
    }
    pDarkUse_ = model_.bDark ? dark : nullptr;
    pFlatUse_ = model_.bFlat ? flat_.image : nullptr;
    const ImagePtr d = useDarkOfFlat ? darkOfFlat : nullptr;
    if (pFlatUse_ && d) {
        // The flag holds until PassEnded, so repeated checks within one pass do not subtract
        // again. The input is the untouched flat each time, so subtractions never add up.
        if (!bFlatSubDone_) {
            if (!pFlatImageSub_) {
                (void)ShowMessage("m_pFlatImageSub not found.", MB_OK);
                return 0;
            }
            bFlatSubDone_ = 1;
            if (!SubtractDark(*pFlatUse_, *d, *pFlatImageSub_)) {
                bFlatSubDone_ = 0;
                Inform(9169);
                return 0;
            }
        }
        // From here the corrected flat replaces the loaded one, so the statistics below describe
        // the pixels that Apply passes on.
        pFlatUse_ = pFlatImageSub_;
    }
    if (pFlatUse_) {
        pFlatUse_->CalcMinMax();
        const int planes = std::min(3, pFlatUse_->GetPlanes());
        for (int p = 0; p < planes; ++p) {
            flatAvg[p] = pFlatUse_->GetAvrGrayRaw(p);
            flatMin[p] = pFlatUse_->GetMinPixel(p);
            flatMax[p] = pFlatUse_->GetMaxPixel(p);
        }
    }
    return 1;
}

// Moves the display levels along with the pixel values. Saved levels 1000 and 5000 with a dark
// mean of 200 become 800 and 4800; an offset that LimitOffset leaves at 25 divides by 1.25, giving
// 640 and 3840. Starting from the saved levels, repeated calls give the same result.
void DarkFlatFrames::AdjustLevel() {
    if (!target_) return;
    for (int p = 0; p < std::min(3, target_->GetPlanes()); ++p) {
        double low = levelMin_[p], high = levelMax_[p];
        if (pDarkUse_ && pDarkUse_->GetPlanes() > 0) {
            const double mean = pDarkUse_->GetAvrGrayRaw(std::min(p, pDarkUse_->GetPlanes() - 1));
            low -= mean;
            high -= mean;
        }
        if (pFlatUse_ && model_.dFlatOffset != 0.0) {
            const double div = 1.0 + DarkFlatModel::LimitOffset(model_.dFlatOffset) / 100.0;
            low /= div;
            high /= div;
        }
        (void)target_->SetLevel(p, low, high);
    }
}

int DarkFlatFrames::Apply(ImageProcExecuteContext* context, int final) {
    if (!target_ || !source_) return 0;
    // Nothing to correct with: no change and no step.
    if (!pDarkUse_ && !pFlatUse_) return 1;
    // Protection has no setting in magnification mode, so a value left in the model must not reach
    // the correction.
    const int protect = model_.magnification ? 0 : model_.bDarkProtectedMinusCount;
    // The setting is a percentage, while the correction takes a fraction: 25 becomes 0.25.
    const float offset = float(DarkFlatModel::LimitOffset(model_.dFlatOffset) / 100.0);
    const int rc = target_->DarkFlat(source_.get(), pDarkUse_.get(), protect, pFlatUse_.get(), flatMin, flatMax,
                                     flatAvg, offset, model_.dFlatGamma, context, final);
    return rc != 0 ? 1 : 0;
}

// Clears the mark so the next pass subtracts the flat's dark anew, perhaps with other frames. It
// also lets go of the corrected flat, so DoCheckValues has to run again before another Apply, or
// the flat would be left out.
void DarkFlatFrames::PassEnded() {
    if (bFlatSubDone_) {
        pFlatUse_.reset();
        bFlatSubDone_ = 0;
    }
}

// Frees what was read from files and the flat's work image. Clearing bImagesReady makes the next
// DoCheckValues fetch the frames again.
void DarkFlatFrames::DeleteImages() {
    Release(dark_);
    Release(flat_);
    Release(darkOfFlat_);
    pFlatImageSub_.reset();
    bFlatSubDone_ = 0;
    bImagesReady = 0;
}

// The first call consults the choosers and stores their files in the model; the check then runs in
// script mode, which reads the names from there. If either fails, the magnification keeps its old
// value.
void DarkFlatFrames::CalcDarkMag() {
    if (!CreateImages(0)) return;
    if (!DoCheckValues(1)) return;
    if (pDarkUse_ && target_) model_.dDarkMag = target_->CalcOptimaDarkMag(pDarkUse_.get(), 2.0, 0.5, 6, 0);
    PassEnded();
}

// --- DarkFlatHost ---

DarkFlatHost::DarkFlatHost(std::shared_ptr<CVmManager> manager) : frames_(model_, std::move(manager)) {}

DarkFlatHost::~DarkFlatHost() = default;

void DarkFlatHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// Replays one script line without a dialog. The parameters and the library must be in place before
// DoCheckValues, which loads the frames accordingly; each path past that check ends in
// DeleteImages, so no file frame outlives the replay.
int DarkFlatHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // An undo image without planes is only an empty shell, so the image itself is then the source.
    const ImagePtr source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage();
    frames_.SetTarget(GetImage(), source);
    frames_.SetChoosers(nullptr, nullptr, nullptr);
    model_.SetScriptParam(param);
    (void)frames_.ReadLibrary(appDataPath_);
    if (!frames_.DoCheckValues(1)) {
        frames_.DeleteImages();
        return 0;
    }
    frames_.AdjustLevel();
    const int rc = ReplayImageProc(param);
    frames_.PassEnded();
    frames_.DeleteImages();
    return rc;
}

// ScriptProc may already have set these levels; setting them again is harmless because AdjustLevel
// starts from the saved ones.
int DarkFlatHost::PreImageProc(Context*, int) {
    frames_.AdjustLevel();
    return 1;
}

int DarkFlatHost::ImageProc(Context* context, int final) { return frames_.Apply(context, final); }

void DarkFlatHost::ScriptToCmd(std::string& script, std::string& display) { display = model_.ScriptToCmd(script); }

}  // namespace lumivex::dlg
