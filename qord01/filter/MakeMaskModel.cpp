/*
 * Builds a mask image from a picture in a new document and, on request, attaches it to the source
 * document. MakeMaskSwap::Begin creates the document and exchanges the host's document, image and
 * undo references for the new ones, so the normal processing path works on the mask; End puts the
 * saved references back and can apply the mask. The host therefore needs the order PreDo,
 * ImageProc, PostDo, or for scripts PreScriptProc, ScriptProc, AfterScriptProc. MakeMaskModel
 * holds the settings and converts them for the filter call.
 */
#include "qord01/MakeMaskModel.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qordcm/Script.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// To the main window: the MDI client's activation (the next window; the
// frame of a document, given by the document), and a document whose mask
// changed (its views recompute their geometry).
constexpr std::uint32_t kMdiActivate = 0x0222;
constexpr std::uint32_t kMdiNext = 0x0224;
constexpr std::uint32_t kFitViewFrames = 1157;

constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";

// NaN falls to the lower bound, since std::clamp would let it through.
double Bounded(double v, double low, double high) { return std::isnan(v) ? low : std::clamp(v, low, high); }

// The fallback is 1.0 for whichever key is asked for, the same figure UpdateRegistry uses for
// these three settings.
double ReadBounded(const std::string& params, const char* key, double low, double high) {
    return Bounded(CScript::Read(params, key, 1.0), low, high);
}

}  // namespace

MakeMaskCalls::~MakeMaskCalls() = default;

void MakeMaskCalls::StaryMask(CZylImage& target, double radius, double multiplier, double threshold, int blend,
                              CZylImage* source, ImageProcExecuteContext* context, int final) {
    lumivex::LentImage<CImgFilterSpecial> lent(target);
    lent->StaryMask(radius, multiplier, threshold, blend, lent.Arg(source), context, final);
}

void MakeMaskModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Blur", 1.0, blur, save);
    CRegistry::UpdateReg(kSection, "Threshold", 1.0, threshold, save);
    CRegistry::UpdateReg(kSection, "Brightness", 1.0, brightness, save);
    CRegistry::UpdateReg(kSection, "ShowOrg", 0, showOrg, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "UseNow", 1, useNow, CRegistry::TYPE_BOOL, save);
}

// Blur is bounded as it is typed; brightness and threshold are kept exactly as entered.
void MakeMaskModel::Type(int which, double value) {
    switch (which) {
        case kBrightness: brightness = value; break;
        case kBlur: blur = Bounded(value, 0.0, 5.0); break;
        case kThreshold: threshold = value; break;
        default: break;
    }
}

// Only the sign of delta matters: 0 or less raises the value, above 0 lowers it.
void MakeMaskModel::Spin(int which, int delta, bool shift, bool ctrl) {
    const double sign = delta <= 0 ? 1.0 : -1.0;
    switch (which) {
        case kBrightness: brightness = Bounded(brightness + 0.1 * sign, 0.0, 3.0); break;
        case kBlur: blur = Bounded(blur + 0.1 * sign, 0.0, 5.0); break;
        case kThreshold: {
            // Ctrl wins when both keys are held, giving the fine step of 0.1 rather than the
            // coarse 10.
            const double step = ctrl ? 0.1 : shift ? 10.0 : 1.0;
            threshold = Bounded(threshold + step * sign, 0.0, 100.0);
            break;
        }
        default: break;
    }
}

// Brightness and blur sliders count tenths, so position 25 means 2.5; the threshold slider maps
// one to one.
void MakeMaskModel::Slide(int which, int pos) {
    switch (which) {
        case kBrightness: brightness = pos / 10.0; break;
        case kBlur: blur = pos / 10.0; break;
        case kThreshold: threshold = pos; break;
        default: break;
    }
}

// Inverse of Slide, with the fraction dropped: a brightness of 1.25 gives 12. Typed values may be
// huge or not finite, so those are handled before the cast, which would otherwise be undefined.
int MakeMaskModel::SliderPos(int which) const {
    double v = 0;
    switch (which) {
        case kBrightness: v = brightness * 10.0; break;
        case kBlur: v = blur * 10.0; break;
        case kThreshold: v = threshold; break;
        default: return 0;
    }
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, 0.0, 1e6));
}

// showOrg is not recorded, because it affects previews alone and a replay does not need it.
std::string MakeMaskModel::ScriptLine() const {
    return ScriptLineBuilder(kCommand)
        .Real("Brightness", brightness)
        .Real("Blur", blur)
        .Real("Threshold", threshold)
        .Text("UseNow", useNow ? "True" : "False")
        .Line(false);
}

std::string MakeMaskModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"MakeMask", "マスク作成"},
                                   {"Brightness", "明るさ"},
                                   {"Blur", "ぼかし"},
                                   {"Threshold", "しきい値"},
                                   {"UseNow", "作成したマスクを適用"},
                                   {"True", "する"},
                                   {"False", "しない"}});
}

void MakeMaskModel::SetScriptParam(const std::string& params) {
    brightness = ReadBounded(params, "Brightness", 0.0, 3.0);
    blur = ReadBounded(params, "Blur", 0.0, 5.0);
    threshold = ReadBounded(params, "Threshold", 0.0, 100.0);
    // Applying the mask is the normal case: any text that does not match False leaves it on.
    useNow = CScript::Same(CScript::Read(params, "UseNow"), "False") ? 0 : 1;
}

// The blend flag is set only for a run with final at 0 and showOrg on, so a final mask is not
// mixed with the picture. Blur is bounded again because sliders and the registry store it
// unchecked. The threshold goes from percent to a fraction, 40 becoming 0.4.
void MakeMaskModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                          MakeMaskCalls& calls) const {
    const int blend = final == 0 && showOrg ? 1 : 0;
    calls.StaryMask(target, Bounded(blur, 0.0, 5.0), brightness, threshold / 100.0, blend, source, context, final);
}

// Creates the mask document with the size, depth and plane count of the source and fills it with a
// copy of the picture. Both outputs are cleared at the start and set at the very end, so on
// failure the caller finds them null. The document comes back as a raw pointer, the image as a
// shared one.
bool MakeMaskModel::MakeMaskDocument(const std::string& sourceTitle, CZylImage& source, CLumivexDocInterface** doc,
                                     std::shared_ptr<CZylImage>& image) {
    *doc = nullptr;
    image.reset();
    const std::string title = CQorDoc::MakeTitle(sourceTitle, "-mask", "fts");
    CLumivexDocInterface* made = nullptr;
    CQorDoc::ImagePtr madeImage;
    if (!CQorDoc::MakeNewDocument(source.VmManager(), source.GetBitsPixel(), source.GetWidth(), source.GetHeight(),
                                  source.GetPlanes(), QORDOC_IMAGEREAD_NORMAL, title, &made, madeImage, 1) ||
        !made || !madeImage)
        return false;
    // Fewer than three planes are copied as they are; with three or more the picture is converted
    // to gray.
    const bool copied =
        source.GetPlanes() < 3 ? madeImage->CopyImage(source, {}, nullptr) != 0 : madeImage->ToGray(&source, 0) != 0;
    if (!copied) {
        (void)ShowMessage(kNoMemory, MB_OK | MB_ICONWARNING);
        // The half-made document is marked unmodified before it is closed, as it holds nothing
        // worth keeping.
        made->SetModifiedFlag(false);
        made->OnCloseDocument();
        return false;
    }
    // The mask's history starts from the source's node, provided both sides have one.
    if (madeImage->History() && source.HistoryNode()) madeImage->History()->reset(source.HistoryNode());
    madeImage->SetOrgFileName(title);
    made->UpdateAllViews();
    // The new window became the active one; the next (the source's) is
    // activated again while the mask is made.
    (void)dcm::SendToMain(kMdiNext, 0, 0);
    *doc = made;
    image = std::move(madeImage);
    return true;
}

// --- The flow ---

bool MakeMaskSwap::Begin(CLumivexDocInterface*& doc, ImagePtr& image, ImagePtr& undo) {
    // A second Begin before End is refused, since it would overwrite the saved references with
    // those of the mask.
    if (working_ || !doc || !image) return false;
    CLumivexDocInterface* made = nullptr;
    ImagePtr madeImage;
    // Made before anything is saved or exchanged, so a failure leaves the caller's three
    // references as they were.
    if (!MakeMaskModel::MakeMaskDocument(doc->GetTitle(), *image, &made, madeImage)) return false;
    savedDoc_ = doc;
    savedImage_ = image;
    savedUndo_ = undo;
    image = madeImage;
    // The base copies the source into an empty undo image before it
    // processes; a document without its own preview image gets one.
    undo = made->GetPreviewImage();
    if (!undo) undo = std::make_shared<CZylImage>();
    doc = made;
    working_ = true;
    return true;
}

CLumivexDocInterface* MakeMaskSwap::End(CLumivexDocInterface*& doc, ImagePtr& image, ImagePtr& undo, bool applyMask) {
    if (!working_) return nullptr;
    // Both are taken before the restore below, which overwrites the references they are read from.
    const ImagePtr mask = image;
    CLumivexDocInterface* made = doc;
    made->UpdateAllViews();
    doc = savedDoc_;
    image = savedImage_;
    undo = savedUndo_;
    // Dropping the saved pointers keeps the swap from holding the source images alive after the
    // run.
    savedDoc_ = nullptr;
    savedImage_.reset();
    savedUndo_.reset();
    working_ = false;
    if (applyMask && doc) {
        if (doc->IsSelectionSet()) doc->ClearSelection();
        // The selection and the old mask are removed before the new one is set; the geometry
        // message goes out ahead of the redraw so the views repaint with the new layout.
        doc->GetMask().DeleteMask();
        doc->GetMask().SetMask(image, mask);
        (void)dcm::SendToMain(kFitViewFrames, reinterpret_cast<msg::WPARAM>(doc), 0);
        doc->UpdateAllViews();
    }
    return made;
}

int MakeMaskHost::PreDo() { return swap_.Begin(doc_, image_, undo_) ? 1 : 0; }

// Does nothing if PreDo failed. The references are restored even when ok is 0; the mask is applied
// only if ok and useNow are both set.
void MakeMaskHost::PostDo(int ok) {
    if (!swap_.Working()) return;
    newDoc_ = swap_.End(doc_, image_, undo_, ok && model_.useNow);
    // Activation targets a document's frame, so it is skipped when the source document has no
    // views.
    if (ok && doc_ && !doc_->GetViews().empty())
        (void)dcm::SendToMain(kMdiActivate, reinterpret_cast<msg::WPARAM>(doc_), 0);
}

static CZylImage* MakeMaskHostSource(const ImageDialogCore& host) {
    if (host.GetUndoImage() && host.GetUndoImage()->GetPlanes() > 0) return host.GetUndoImage().get();
    return host.GetImage().get();
}

int MakeMaskHost::ImageProc(Context* context, int final) {
    // Outside a swap image_ is the source picture itself, and running the filter would overwrite
    // it with the mask.
    if (!swap_.Working() || !image_) return 0;
    MakeMaskCalls real;
    model_.Apply(*image_, MakeMaskHostSource(*this), context, final, calls_ ? *calls_ : real);
    return 1;
}

void MakeMaskHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// Scripts go through the same swap as the dialog, so the exchange must take place before
// ScriptProc, which returns 0 without it.
int MakeMaskHost::PreScriptProc() { return PreDo(); }

int MakeMaskHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!swap_.Working()) return 0;
    return ReplayImageProc(param);
}

// Returns 1 even when no swap was begun, as PostDo then leaves at once.
int MakeMaskHost::AfterScriptProc() {
    PostDo(1);
    return 1;
}

void MakeMaskHost::ScriptToCmd(std::string& script, std::string& display) {
    display = MakeMaskModel::ScriptToCmd(script);
}

int MakeMaskHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
