/*
 * Splits an image into wavelet bands, weights the bands and joins them again, keeping the split in
 * a buffer so that a change of weights alone need not repeat it in previews. WaveletModel::Apply
 * drives the steps through WaveletCalls: type, buffer size, copy in, decompose, compose, copy out.
 * The cached fields describe what the buffer and the target hold and decide which steps can be
 * skipped. PreviewDelay is a separate one-slot timer, and the host runs Apply with preview off.
 */
#include "qord01/WaveletModel.h"

#include "qord01/ProtectionSet.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgWavelet.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <new>
#include <stdexcept>

namespace lumivex::dlg {

namespace {

// The index is the type number, used both to write and to read scripts: 0 is Haar and type 3 is
// Daubechies4.
const char* const kTypeNames[10] = {"Haar",        "Daubechies2", "Daubechies3", "Daubechies4", "Daubechies5",
                                    "Daubechies6", "Daubechies7", "Daubechies8", "Daubechies9", "Daubechies10"};

std::int64_t SteadyMs() {
    // A steady clock never runs backwards, so changing the system time cannot upset a pending
    // delay.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Restore(CZylImage& target, CZylImage& undo, const CRect& r) {
    // Puts back the same rectangle from the undo image, so a cancelled run leaves no half-finished
    // pixels in it.
    target.PixelBlt(r.left, r.top, r.Width(), r.Height(), &undo, r.left, r.top, 0);
}

}  // namespace

// --- The transform steps ---

WaveletCalls::~WaveletCalls() = default;

// Must come before the other steps, since they all use the engine made here. Each call starts a
// fresh engine, and the clamp keeps the cast within the ten types.
void WaveletCalls::SetType(int type) {
    engine_ = std::make_shared<CImgWavelet>();
    engine_->SetDaubechyParams(static_cast<CImgWavelet::WaveletType>(std::clamp(type, 0, 9)));
}

void WaveletCalls::CalcBufferSize(const CRect& area, int levels, CRect& buffer) {
    engine_->CalcBufferSize(&area, levels, &buffer);
}

void WaveletCalls::CopyToBuffer(CZylImage& buffer, CZylImage& source, const CRect& area) {
    engine_->CopyToBuffer(&buffer, &source, &area);
}

int WaveletCalls::Decompose(CZylImage& buffer, int levels) {
    return engine_->DoMultiResSubbandDecomposition(&buffer, levels, 1);
}

int WaveletCalls::Compose(CZylImage& buffer, int levels, float low, const std::vector<float>& w1,
                          const std::vector<float>& w2, const std::vector<float>& w3) {
    return engine_->DoMultiResSubbandComposition(&buffer, levels, low, w1, w2, w3, 1);
}

void WaveletCalls::CopyFromBuffer(CZylImage& destination, const CRect& area, CZylImage& buffer) {
    engine_->CopyFromBuffer(&destination, &area, &buffer);
}

// --- The delay ---

PreviewDelay::PreviewDelay(Clock clock) : clock_(clock ? std::move(clock) : Clock(SteadyMs)) {}

// There is one slot: arming again replaces the waiting id and restarts the delay. Armed at 1000
// with 300 ms, Poll returns 0 at 1299 and the id at 1300.
void PreviewDelay::Arm(int id, int delayMs) {
    pending_ = id;
    deadline_ = clock_() + delayMs;
}

bool PreviewDelay::Fire(int id) {
    // Fire ignores the deadline and accepts only the id now waiting, so a late call for a replaced
    // id does nothing. Id 0 means that nothing is pending.
    if (id == 0 || id != pending_) return false;
    pending_ = 0;
    return true;
}

int PreviewDelay::Poll() {
    if (pending_ == 0 || clock_() < deadline_) return 0;
    const int id = pending_;
    // Cleared before returning, so each arming is reported once.
    pending_ = 0;
    return id;
}

// --- The model ---

void WaveletModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "WaveletType", 9, type, CRegistry::TYPE_INT, save);
    for (std::size_t k = 0; k < 5; ++k)
        CRegistry::UpdateReg(kSection, "Depth" + std::to_string(k + 1), 100, depth[k], CRegistry::TYPE_INT, save);
    // The flag is kept as a word, so it passes through text in both directions.
    std::string text = deleteLowest ? "TRUE" : "FALSE";
    CRegistry::UpdateReg(kSection, "DeleteLowestRes", std::string("FALSE"), text, save);
    if (!save) {
        // Upper-casing lets "true" or "True" count as well; any other word means off.
        for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
        deleteLowest = text == "TRUE" ? 1 : 0;
        // The stored number may be outside the table, and SetScriptParam and TypeName know only 0
        // to 9.
        type = std::clamp(type, 0, 9);
    }
}

void WaveletModel::ClearCache() {
    buffer.reset();
    composed = 0;
    // No valid type is -1, so the next Apply is bound to decompose again.
    cachedType = -1;
    cachedDelete = 0;
    cachedRect = CRect{};
    cachedDepth = {100, 100, 100, 100, 100};
}

// Anything outside 0 to 8 is named as type 9, matching the fallback in SetScriptParam.
const char* WaveletModel::TypeName(int t) { return t >= 0 && t <= 8 ? kTypeNames[t] : kTypeNames[9]; }

std::string WaveletModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " Method=" + TypeName(type) + " ";
    for (std::size_t k = 0; k < 5; ++k) line += "Weight" + std::to_string(k + 1) + "=" + std::to_string(depth[k]) + " ";
    line += std::string("EraseLowestFreq=") + (deleteLowest ? "True" : "False") + " ";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string WaveletModel::ScriptToCmd(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"MBWavelet", "マルチバンド・ウェーブレット"}, {"Method", "種類"}, {"Haar", "ハール"}};
    // "Daubechies1" is a prefix of "Daubechies10": the one-digit names go
    // first, so "Daubechies10" is still whole when its turn comes.
    for (int n = 2; n <= 9; ++n)
        pairs.push_back({"Daubechies" + std::to_string(n), "ドベシィ(N=" + std::to_string(n) + ")"});
    pairs.push_back({"Daubechies10", "ドベシィ(N=10)"});
    for (int k = 1; k <= 5; ++k) pairs.push_back({"Weight" + std::to_string(k), "深さ" + std::to_string(k)});
    pairs.push_back({"EraseLowestFreq", "最低解像度成分"});
    pairs.push_back({"True", "削除"});
    pairs.push_back({"False", "残す"});
    return ReplaceInOrder(script, pairs);
}

void WaveletModel::SetScriptParam(const std::string& params) {
    const std::string method = CScript::Read(params, "Method");
    // A missing or unknown method stays at 9, which is also how "Daubechies10" is read, so the
    // loop need not test it.
    type = 9;
    for (int t = 0; t <= 8; ++t)
        if (!method.empty() && CScript::Same(method, kTypeNames[t])) type = t;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string key = "Weight" + std::to_string(k + 1);
        const std::string text = CScript::Read(params, key);
        // A missing weight means 100 percent, not 0, which would remove the band.
        const double v = text.empty() ? 100.0 : EntryNumber(text);
        // Clamping comes before the cast because a double too large for int has no defined
        // conversion. The fraction is dropped: 150.7 becomes 150.
        depth[k] = static_cast<int>(std::clamp(v, -10000.0, 10000.0));
    }
    const std::string erase = CScript::Read(params, "EraseLowestFreq");
    deleteLowest = !erase.empty() && CScript::Same(erase, "True") ? 1 : 0;
}

void WaveletModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue t = params.get("type");
    // An absent type or depth keeps the current value, whereas an absent "delete_lowest" switches
    // the flag off.
    if (const auto v = t.get_enum<CImgWavelet::WaveletType>()) type = int(*v);
    for (std::size_t k = 0; k < 5; ++k) {
        const ImageParameterValue d = params.get("depth" + std::to_string(k + 1));
        if (d.is_int32()) depth[k] = d.get_int32();
    }
    const ImageParameterValue lowest = params.get("delete_lowest");
    deleteLowest = lowest.is_bool() && lowest.get_bool() ? 1 : 0;
}

ImageParameters WaveletModel::HistoryParameters() const {
    ImageParameters p;
    p.set("type", static_cast<CImgWavelet::WaveletType>(type));
    // Written as 32-bit integers because SetImageParameters accepts a depth only in that type.
    for (std::size_t k = 0; k < 5; ++k) p.set("depth" + std::to_string(k + 1), std::int32_t(depth[k]));
    p.set("delete_lowest", deleteLowest != 0);
    return p;
}

int WaveletModel::Apply(CZylImage& target, CZylImage& undo, ImageProcExecuteContext* context, bool previewOn,
                        const std::shared_ptr<CVmManager>& manager, WaveletCalls& calls) {
    // A result of 0 comes with a message set below, so leftovers from an earlier run must go
    // first.
    message = 0;
    messageInfoIcon = 0;
    // Commit is reached only at the end; the failing paths return without it.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, &undo, HistoryParameters(), context);
    const CRect* partial = context ? context->partial_rect() : nullptr;
    // Without a partial rectangle the whole target is processed.
    const CRect rect = partial ? *partial : CRect{0, 0, target.GetWidth(), target.GetHeight()};
    calls.SetType(type);
    CRect bufRect{};
    calls.CalcBufferSize(rect, kLevels, bufRect);

    // The buffer follows the size the engine asks for, which need not be that of the rectangle,
    // and is reused while that size stays the same.
    if (!buffer || buffer->GetWidth() != bufRect.Width() || buffer->GetHeight() != bufRect.Height()) {
        buffer.reset();
        // A new buffer holds no decomposition, whatever the old one held.
        cachedType = -1;
        try {
            auto made = std::make_shared<CZylImage>(manager ? manager : target.VmManager(), DataTypeReal32,
                                                    bufRect.Width(), bufRect.Height(), target.GetPlanes(), 1.0, 0.0, 1);
            // An image that comes out with the wrong planes or width is treated like a failed
            // allocation, so both end in the same message.
            if (made->GetPlanes() != target.GetPlanes() || made->GetWidth() != bufRect.Width()) throw std::bad_alloc();
            for (int p = 0; p < target.GetPlanes(); ++p)
                (void)made->SetLevel(p, target.GetLevelMin(p), target.GetLevelMax(p));
            // Stored only when complete; a failure above leaves buffer empty and the next run
            // tries again.
            buffer = std::move(made);
        } catch (const std::bad_alloc&) {
            message = kMsgNoMemory;
            return 0;
        } catch (const std::length_error&) {
            message = kMsgNoMemory;
            return 0;
        }
    }

    bool decomposed = false;
    // Only type and rectangle are compared, not the pixels of undo. After a change of source image
    // the cache has to be cleared, or the old decomposition is used.
    if (type != cachedType || !(rect == cachedRect)) {
        calls.CopyToBuffer(*buffer, undo, rect);
        if (!calls.Decompose(*buffer, kLevels)) {
            cachedRect = rect;
            // The buffer is only partly transformed at this point and must not be taken for a
            // finished decomposition.
            cachedType = -1;
            Restore(target, undo, rect);
            message = kMsgCancelled;
            messageInfoIcon = 1;
            return 0;
        }
        decomposed = true;
    }

    // When the last preview had the same settings the target already shows the result, so
    // composing is skipped. A partial run, a new decomposition or a final run always composes.
    const bool keep =
        !partial && !decomposed && previewOn && composed && deleteLowest == cachedDelete && depth == cachedDepth;
    if (!keep) {
        std::vector<float> w(5);
        // Depths are percentages: 100 becomes a weight of 1.0 and 150 becomes 1.5.
        for (std::size_t k = 0; k < 5; ++k) w[k] = float(depth[k]) * 0.01f;
        // A preview composes a copy, so the decomposition serves the next
        // one; the final run may consume the buffer.
        std::shared_ptr<CZylImage> image = buffer;
        if (previewOn) {
            std::unique_ptr<CZylImage> copy = buffer->Clone();
            if (!copy) {
                message = kMsgNoMemory;
                return 0;
            }
            image = std::move(copy);
        }
        // A low factor of 0 removes the lowest band. The three weight sets are the same vector, so
        // each level has a single weight.
        if (!calls.Compose(*image, kLevels, deleteLowest ? 0.0f : 1.0f, w, w, w)) {
            // The target now holds the undo pixels, so a later preview must not be skipped as
            // already done.
            composed = 0;
            Restore(target, undo, rect);
            message = kMsgCancelled;
            // The final run worked in the buffer itself, so what is left there is no longer a
            // decomposition.
            if (!previewOn) cachedType = -1;
            return 0;
        }
        calls.CopyFromBuffer(target, rect, *image);
    }

    // Only a preview result may be kept by the next call.
    composed = previewOn ? 1 : 0;
    cachedRect = rect;
    // A buffer composed in place no longer holds the decomposition.
    cachedType = !keep && !previewOn ? -1 : type;
    cachedDepth = depth;
    cachedDelete = deleteLowest;
    committer.commit();
    return 1;
}

// A delta of 0 or less counts up. The limits are the ones SetScriptParam uses.
int WaveletModel::SpinDepth(int d, int delta) { return std::clamp(delta < 1 ? d + 1 : d - 1, -10000, 10000); }

void WaveletModel::Reset() {
    // The wavelet type and the cache are left alone; the changed depths alone make the next
    // preview compose again.
    deleteLowest = 0;
    depth = {100, 100, 100, 100, 100};
}

int WaveletModel::PreviewAmount(int width, int height) {
    // The product is taken in 64 bits: 50000 by 50000 is 2500000000, more than a 32-bit int can
    // hold.
    const double area = double(std::int64_t(width) * std::int64_t(height));
    return PreviewBandAmount(area, 1, std::numeric_limits<int>::max(), width, height);
}

// --- The window-less host ---

void WaveletHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int WaveletHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int WaveletHost::ImageProc(Context* context, int) {
    if (!GetImage()) return 0;
    // Falls back to the image itself when the undo image is missing or has no planes.
    CZylImage* undo = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    WaveletCalls real;
    // With preview off the buffer is composed in place and its decomposition given up, so each
    // replay decomposes anew.
    return model_.Apply(*GetImage(), *undo, context, false, manager_, calls_ ? *calls_ : real);
}

void WaveletHost::ScriptToCmd(std::string& script, std::string& display) {
    display = WaveletModel::ScriptToCmd(script);
}

int WaveletHost::SetCmd() {
    // The display text is made from script_, so the script line must be built first.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
