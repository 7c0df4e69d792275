/*
 * Holds the star removal settings, carries them between the registry, script text and dialog
 * controls, and runs the removal on an image. The host parses a script into its model, and
 * ImageProc() then hands the image, its source and a title to Apply(). Apply() does the image work
 * through StarRemovalCalls, whose virtual-style seam the host can fill with its own object. In a
 * final run that also wants a star image, the new document is made first, then the stars are
 * removed, and the star image is computed last from the source and the starless result.
 */
#include "qord01/StarRemovalModel.h"

#include "qord01/ScriptText.h"

#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qordcm/Script.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

StarRemovalCalls::~StarRemovalCalls() = default;

void StarRemovalCalls::RemoveStars(CZylImage& target, int edgeDetection, int brightnessThreshold, int maskSize,
                                   int maskThreshold, double inpaintRadius, int showMask, int overlay,
                                   CZylImage* source, ImageProcExecuteContext* context, int final) {
    // The removal is a method of CImgStarRemoval while callers hold a plain CZylImage, so the
    // image is reached through this wrapper, which lives until the call has returned.
    lumivex::LentImage<CImgStarRemoval> lent(target);
    lent->RemoveStars(edgeDetection, brightnessThreshold, maskSize, maskThreshold, inpaintRadius, showMask, overlay,
                      lent.Arg(source), context, final);
}

void StarRemovalCalls::CreateStars(CZylImage& stars, int method, CZylImage* source, CZylImage* starless,
                                   ImageProcExecuteContext* context, int final) {
    lumivex::LentImage<CImgStarRemoval> lent(stars);
    lent->CreateStars(static_cast<CImgStarRemoval::StarSeparationMethod>(method), lent.Arg(source), lent.Arg(starless),
                      context, final);
}

// The same flag goes to every entry, so names, types and defaults stand in one list for both
// directions. The defaults are repeated in SetScriptParam(), and the four numeric ones in Reset();
// change them together. showMask and overlay are not stored.
void StarRemovalModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "EdgeDetection", 35, edgeDetection, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "BrightnessThreshold", 95, brightnessThreshold, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "MaskSize", 2, maskSize, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "InpaintRadius", 6.0, inpaintRadius, save);
    CRegistry::UpdateReg(kSection, "CreateStars", 0, createStars, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "CreateStarsMethod", 0, method, CRegistry::TYPE_INT, save);
}

// Brings the four numeric settings into their ranges; method and the switches are left alone.
// Spin() relies on it to stop at the ends.
void StarRemovalModel::Clamp() {
    edgeDetection = std::clamp(edgeDetection, 0, 100);
    brightnessThreshold = std::clamp(brightnessThreshold, 0, 100);
    maskSize = std::clamp(maskSize, 1, 10);
    // std::clamp would hand a NaN straight back, because its comparisons are all false, so that
    // case is tested first and becomes the lowest radius.
    inpaintRadius = std::isnan(inpaintRadius) ? 1.0 : std::clamp(inpaintRadius, 1.0, 20.0);
}

void StarRemovalModel::Spin(int which, int delta) {
    // The sign is turned round: with delta -1 an edge value of 35 becomes 36, with delta 1 it
    // becomes 34. Only the sign counts, so a delta of -5 still moves one step.
    const int step = delta < 1 ? 1 : -1;
    switch (which) {
        case kEdge: edgeDetection += step; break;
        case kThreshold: brightnessThreshold += step; break;
        case kMaskSize: maskSize += step; break;
        // The radius moves by tenths, 6.0 to 6.1, where the other settings move by whole units.
        case kRadius: inpaintRadius += 0.1 * step; break;
        // An unknown control leaves before Clamp(), so nothing changes at all.
        default: return;
    }
    Clamp();
}

// Positions are stored as they come, without Clamp(). The radius takes whole numbers here; tenths
// are reached through Spin().
void StarRemovalModel::Slide(int which, int pos) {
    switch (which) {
        case kEdge: edgeDetection = pos; break;
        case kThreshold: brightnessThreshold = pos; break;
        case kMaskSize: maskSize = pos; break;
        case kRadius: inpaintRadius = pos; break;
        default: break;
    }
}

// Restores the four numeric settings only; createStars, method, showMask and overlay keep their
// values.
void StarRemovalModel::Reset() {
    edgeDetection = 35;
    inpaintRadius = 6.0;
    brightnessThreshold = 95;
    maskSize = 2;
}

// The keys must match those SetScriptParam() reads, or a recorded line would not replay with the
// same settings.
std::string StarRemovalModel::ScriptLine() const {
    return ScriptLineBuilder(kCommand)
        .Int("EdgeDetection", edgeDetection)
        .Int("BrightnessThreshold", brightnessThreshold)
        .Int("MaskSize", maskSize)
        .Real("InpaintRadius", inpaintRadius)
        .Text("CreateStars", createStars ? "TRUE" : "FALSE")
        .Int("CreateStarsMethod", method)
        .Line(false);
}

std::string StarRemovalModel::ScriptToCmd(const std::string& script) {
    // Method and switch are matched together with their values because the value is translated
    // too: "CreateStarsMethod=1" turns into "スター画像作成方法=アンスクリーン". A method of 2 has no entry and
    // keeps its key and number. The keys must stay the ones ScriptLine() writes.
    return ReplaceInOrder(script, {{"StarRemoval", "スター分離"},
                                   {"EdgeDetection", "エッジ検出感度"},
                                   {"BrightnessThreshold", "明るさしきい値"},
                                   {"MaskSize", "マスク拡張サイズ"},
                                   {"InpaintRadius", "サンプリング半径"},
                                   {"CreateStarsMethod=0", "スター画像作成方法=減算"},
                                   {"CreateStarsMethod=1", "スター画像作成方法=アンスクリーン"},
                                   {"CreateStars=FALSE", "スター画像作成=なし"},
                                   {"CreateStars=TRUE", "スター画像作成=あり"}});
}

void StarRemovalModel::SetScriptParam(const std::string& params) {
    edgeDetection = CScript::Read(params, "EdgeDetection", 35, 0);
    brightnessThreshold = CScript::Read(params, "BrightnessThreshold", 95, 0);
    maskSize = CScript::Read(params, "MaskSize", 2, 0);
    inpaintRadius = CScript::Read(params, "InpaintRadius", 6.0);
    method = CScript::Read(params, "CreateStarsMethod", 0, 0);
    // Any nonzero result is stored as 1, so createStars holds 0 or 1 after a script.
    createStars = CScript::Read(params, "CreateStars", 0, 1) ? 1 : 0;
}

// Puts the title into the source file's folder, adding a slash only where one is lacking: "/a" and
// "/a/" with "m_stars.fts" both give "/a/m_stars.fts". Without a folder the bare title is
// returned.
std::string StarRemovalModel::StarsFileName(const std::string& sourceFile, const std::string& title) {
    const std::string folder = CZylImageIO::GetPathName(sourceFile);
    if (folder.empty()) return title;
    return folder.back() == '/' ? folder + title : folder + "/" + title;
}

// Returns 0 only when the star document could not be made, else 1. madeDoc is written only after a
// star image was computed, so the caller has to preset it to tell the cases apart.
int StarRemovalModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            const std::string& docTitle, StarRemovalCalls& calls,
                            CLumivexDocInterface** madeDoc) const {
    // A preview run, with final 0, makes no star image even when the setting is on.
    const bool stars = final != 0 && createStars != 0;
    CLumivexDocInterface* doc = nullptr;
    CQorDoc::ImagePtr starsImage;
    std::string fileName;
    if (stars) {
        const std::string title = CQorDoc::MakeTitle(docTitle, "_stars", "fts");
        fileName = StarsFileName(target.GetOrgFileName(), title);
        // Made before the removal, so that a failure here returns while the target is still
        // untouched.
        if (!CQorDoc::MakeNewDocument(target.VmManager(), target.GetBitsPixel(), target.GetWidth(), target.GetHeight(),
                                      target.GetPlanes(), QORDOC_IMAGEREAD_NORMAL, title, &doc, starsImage, 1) ||
            !doc || !starsImage)
            return 0;
    }
    // The mask is a preview aid: a final run passes 0 whatever showMask says.
    const int mask = final == 0 && showMask ? 1 : 0;
    // A script line's values arrive unclamped; below 1 the dilation and the
    // inpainting have nothing to work with.
    calls.RemoveStars(target, edgeDetection, brightnessThreshold, std::max(1, maskSize), kMaskThreshold,
                      std::isnan(inpaintRadius) ? 1.0 : std::max(1.0, inpaintRadius), mask, overlay, source, context,
                      final);
    if (!stars) return 1;
    // The target now holds the starless picture, so this must come after RemoveStars(), and source
    // has to be the image as it was before.
    calls.CreateStars(*starsImage, method, source, &target, context, final);
    doc->UpdateAllViews();
    starsImage->SetOrgFileName(fileName);
    if (madeDoc) *madeDoc = doc;
    return 1;
}

// --- The window-less host ---

CZylImage* StarRemovalHost::Source() const {
    // The undo image is preferred as the source; one without planes counts as absent, and the
    // current image is used instead. The returned pointer is borrowed and does not keep the image
    // alive.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void StarRemovalHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// The base class's result is dropped: success depends on having an image and on the replay.
int StarRemovalHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int StarRemovalHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    StarRemovalCalls real;
    // calls_ replaces the real image operations when set. The title comes from the document if
    // there is one, else from title_, and becomes the base of the star image's name.
    return model_.Apply(*GetImage(), Source(), context, final, GetDoc() ? GetDoc()->GetTitle() : title_,
                        calls_ ? *calls_ : real);
}

void StarRemovalHost::ScriptToCmd(std::string& script, std::string& display) {
    display = StarRemovalModel::ScriptToCmd(script);
}

int StarRemovalHost::SetCmd() {
    // The display text is derived from script_, so the line has to be built first.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
