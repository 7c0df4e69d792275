/*
 * Applies a second image, read from a file, to the target as a pixel map, optionally with a colour
 * filter pattern. Run is the centre: it has CheckMappingFile load or reuse the map, lets Pattern
 * settle the colour filter, checks the source and then calls the filter, leaving the cause of a
 * failure in reason_. The map stays in map_ between runs, together with the path it came from.
 * Open and UpdateStatus prepare the state of the controls, and the script methods carry the
 * settings to and from text.
 */
#include "qord01/PixelMappingModel.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/QorDoc.h"
#include "qordcm/Script.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <new>
#include <system_error>

namespace lumivex::dlg {

namespace {

// Writes to out only on success, so callers can preset a fallback. NONE and GMYC count as not
// detected even when the detection itself reports success.
bool Detect(const CZylImage& image, CFAPattern& out) {
    CFAPattern p = CFAPattern::NONE;
    if (!lumivex::LentImage<CImgInformation>(image)->GetAutoCFA(&p)) return false;
    if (p == CFAPattern::NONE || p == CFAPattern::GMYC) return false;
    out = p;
    return true;
}

bool Mosaic(const CZylImage& image) { return image.IsBayerImage() || image.IsHoneyCombImage(); }

// Sorts a pattern into the group that Pattern tests against the image: group 1 is refused on a
// honeycomb image and group 2 on a Bayer image. Group 0 is refused on neither.
int Family(CFAPattern p) {
    const int n = static_cast<int>(p);
    if (n >= 1 && n <= 5) return 1;
    if (n >= 11 && n <= 14) return 2;
    return 0;
}

// Takes off one quote at each end, each only if present, so a half-quoted or empty text is handled
// too. ScriptLine puts the quotes on.
std::string Unquoted(std::string text) {
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    return text;
}

}  // namespace

PixelMappingModel::PixelMappingModel() {
    // The reader is a replaceable function, and this default resolves the name and loads it as
    // 32-bit real data. It answers 1 only when ReadFile returns 1; other results count as failure.
    readFile = [](const std::string& name, CZylImage& into) {
        std::string file = name;
        CReadParam param;
        (void)CQorDoc::GetFileNameAndPrm(file, &param);
        const auto manager = into.VmManager();
        int autoLevel = 0;
        return CZylImageIO::ReadFile(manager, &into, file, &param, DataTypeReal32, &autoLevel, 1, 1) == 1 ? 1 : 0;
    };
}

void PixelMappingModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "DataFile", std::string(), path, save);
    CRegistry::UpdateReg(kSection, "CFA", 0, cfaOn, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "CFAAuto", 0, cfaMode, CRegistry::TYPE_INT, save);
    // The enum travels through an int, because the registry call works on integers, and is cast
    // back only after loading.
    int type = int(manual);
    CRegistry::UpdateReg(kSection, "CFAType", 1, type, CRegistry::TYPE_INT, save);
    if (!save) {
        manual = CFAPattern(type);
        // Pattern knows only modes 0 and 1 and refuses others, so a loaded number such as 5 is
        // brought to 1.
        cfaMode = cfaMode != 0 ? 1 : 0;
    }
}

void PixelMappingModel::Open(const CZylImage* target) {
    if (!target) {
        rows = CfaRows::All();
        return;
    }
    manual = CFAPattern::NONE;
    rows = CfaRows::Listed(target->IsBayerImage(), target->IsHoneyCombImage(), manual);
    // If index 0 is found for the unset pattern, the pattern of the first listed row is stored, so
    // that manual agrees with the list. An empty list leaves NONE.
    if (!rows.empty() && CfaRows::IndexOf(rows, manual) == 0) manual = rows.front().pattern;
    CFAPattern detected = CFAPattern::NONE;
    if (Mosaic(*target) && Detect(*target, detected)) cfaOn = 1;
}

PixelMappingModel::Status PixelMappingModel::UpdateStatus(const CZylImage* target) {
    Status s;
    // Colour images and a missing target get the default status, and the settings are not touched.
    if (!target || target->IsColor()) return s;
    s.cfaCheck = true;
    CFAPattern detected = CFAPattern::NONE;
    if (Mosaic(*target) && Detect(*target, detected)) {
        s.autoRadio = cfaOn != 0;
    } else {
        // This changes the model, not just the status: where no pattern can be detected, the mode
        // is switched to manual.
        cfaMode = 1;
        s.autoRadio = false;
    }
    s.manualRadio = cfaOn != 0;
    s.combo = cfaOn != 0 && cfaMode == 1;
    return s;
}

int PixelMappingModel::CheckMappingFile(const CZylImage& target, bool always) {
    if (path.empty()) return 0;
    std::string file = path;
    (void)CQorDoc::GetFileNameAndPrm(file, nullptr);
    std::error_code ec;
    // The map is reused only if it has planes and both paths lead to the same file. The error code
    // form makes a vanished file count as different instead of throwing.
    const bool held = map_ && map_->GetPlanes() > 0 && !loaded_.empty() &&
                      std::filesystem::equivalent(loaded_, std::filesystem::path(file), ec) && !ec;
    if (!held) {
        // The old map is dropped before reading, so a failed read leaves nothing behind and the
        // next call tries again. The size message may also appear anew for the new file.
        map_.reset();
        loaded_.clear();
        sizeShown_ = false;
        try {
            auto image = std::make_shared<CZylImage>(target.VmManager(), DataTypeReal32, 1, 1, 1, 1.0, 0.0, 1);
            ++reads_;
            if (!readFile || !readFile(path, *image) || image->GetPlanes() <= 0) return 0;
            map_ = std::move(image);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        loaded_ = file;
    }
    if (map_->GetWidth() != target.GetWidth() || map_->GetHeight() != target.GetHeight()) {
        // During previews the message is shown once per loaded map; a caller that sets always gets
        // it each time. The map stays loaded, so a target of the right size can use it without
        // another read.
        if (always || !sizeShown_) (void)ShowMessage(kOtherSize, MB_OK);
        sizeShown_ = true;
        return 0;
    }
    return 1;
}

int PixelMappingModel::Pattern(const CZylImage& target, CFAPattern& out) const {
    out = CFAPattern::NONE;
    // Colour images and a switched-off filter succeed with NONE, which differs from NoPattern,
    // where a pattern was asked for and none was set.
    if (!cfaOn || target.IsColor()) return Done;
    if (cfaMode == 0) {
        if (!Detect(target, out)) return NoDetectedPattern;
    } else if (cfaMode == 1) {
        const int family = Family(manual);
        if ((family == 1 && target.IsHoneyCombImage()) || (family == 2 && target.IsBayerImage())) return WrongFamily;
        out = manual;
    } else {
        return UnknownMode;
    }
    return out == CFAPattern::NONE ? NoPattern : Done;
}

int PixelMappingModel::Run(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                           bool checkedByOk) {
    // Set ahead of the check, so each failure in CheckMappingFile, including a wrong size, is
    // reported as NoFile.
    reason_ = NoFile;
    if (!CheckMappingFile(target, checkedByOk)) return 0;
    CFAPattern cfa = CFAPattern::NONE;
    reason_ = Pattern(target, cfa);
    if (reason_ != Done) return 0;
    if (!source || source->GetPlanes() <= 0) {
        reason_ = NoSource;
        return 0;
    }
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->PixelMapping(map_.get(), cfa, lent.Arg(source), context, final);
    return 1;
}

std::string PixelMappingModel::ScriptLine(bool colour) const {
    std::string line = std::string(kCommand) + " PixelMappingFile=\"" + path + "\" ";
    if (!colour) {
        line += std::string("IsColorFilter=") + (cfaOn ? "True" : "False") + " ";
        // The pattern is written only when the filter is on. For a colour image the whole filter
        // part is left out, and reading that line back turns the filter off.
        if (cfaOn) line += "PixelOrder=" + (cfaMode == 0 ? std::string("Auto") : CfaRows::ScriptName(manual)) + " ";
    }
    // Each part above ends in a space, so exactly one has to be removed here.
    line.pop_back();
    return line;
}

std::string PixelMappingModel::ScriptToCmd(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"PixelMappingFile", "ピクセルマッピング画像"},
                                                              {"IsColorFilter", "カラーフィルタ"},
                                                              {"True", "オン"},
                                                              {"False", "オフ"},
                                                              {"PixelOrder", "配列"},
                                                              {"Auto", "自動認識"}};
    for (const auto& p : CfaRows::ReadablePairs()) pairs.push_back(p);
    return ReplaceInOrder(script, pairs);
}

void PixelMappingModel::SetScriptParam(const std::string& params, const CZylImage* target) {
    path = Unquoted(CScript::Read(params, "PixelMappingFile"));
    if (CScript::Same(CScript::Read(params, "IsColorFilter"), "True")) {
        cfaOn = 1;
        const std::string order = CScript::Read(params, "PixelOrder");
        if (CScript::Same(order, "Auto")) {
            cfaMode = 0;
            CFAPattern detected = CFAPattern::RGGB;
            // Automatic mode also fills the manual choice with the detected pattern, or with RGGB
            // when there is no image or no detection.
            manual = target && Detect(*target, detected) ? detected : CFAPattern::RGGB;
        } else {
            cfaMode = 1;
            manual = CfaRows::FromScriptName(order);
        }
    } else {
        cfaOn = 0;
    }
}

// --- The window-less host ---

PixelMappingHost::PixelMappingHost() { model_.UpdateRegistry(0); }

void PixelMappingHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param, GetImage().get()); }

int PixelMappingHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int PixelMappingHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // No fallback to the current image here: without a filled undo image the source is null and
    // Run stops with NoSource.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    return model_.Run(*GetImage(), source, context, final, true);
}

void PixelMappingHost::ScriptToCmd(std::string& script, std::string& display) {
    display = PixelMappingModel::ScriptToCmd(script);
}

int PixelMappingHost::SetCmd() {
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
