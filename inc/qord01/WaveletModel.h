// The multi-band wavelet dialog without a toolkit: five level weights
// (percent) and the wavelet type with the switch that drops the
// lowest-resolution component; the decomposition kept in a buffer image
// between runs, so that a change of the weights only recomposes; the
// delay that keeps a burst of edits from starting one preview each (its
// deadlines from an injected clock); the script line "MBWavelet" with its
// readable text and reader, the history step ("multiband_wavelet") and the
// settings under "Dialog\MultiBandWavelet". The window-less host
// (WaveletHost) replays "MBWavelet" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"
#include "qorimg/ZylColor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CZylImage;
class CVmManager;
class CImgWavelet;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The transform steps the model calls, so that tests can count them.
class QORD01_CORE_EXPORT WaveletCalls {
public:
    virtual ~WaveletCalls();
    virtual void SetType(int type);
    virtual void CalcBufferSize(const CRect& area, int levels, CRect& buffer);
    virtual void CopyToBuffer(CZylImage& buffer, CZylImage& source, const CRect& area);
    [[nodiscard]] virtual int Decompose(CZylImage& buffer, int levels);
    [[nodiscard]] virtual int Compose(CZylImage& buffer, int levels, float low, const std::vector<float>& w1,
                                      const std::vector<float>& w2, const std::vector<float>& w3);
    virtual void CopyFromBuffer(CZylImage& destination, const CRect& area, CZylImage& buffer);

private:
    std::shared_ptr<CImgWavelet> engine_;
};

// One pending preview delay: the control that armed it and its deadline.
// Only the pending identifier starts a preview; arming replaces it.
class QORD01_CORE_EXPORT PreviewDelay {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds
    static constexpr int kEditMs = 1000;
    static constexpr int kSpinMs = 700;
    static constexpr int kSliderMs = 500;

    explicit PreviewDelay(Clock clock = {});
    void Arm(int id, int delayMs);
    void Cancel() noexcept { pending_ = 0; }
    int Pending() const noexcept { return pending_; }
    std::int64_t Deadline() const noexcept { return deadline_; }
    // A timer of this identifier went off: true (and nothing pending any
    // more) only for the pending one.
    bool Fire(int id);
    // The pending identifier when its deadline has passed (fired), else 0.
    int Poll();

private:
    Clock clock_;
    int pending_ = 0;
    std::int64_t deadline_ = 0;
};

class QORD01_CORE_EXPORT WaveletModel {
public:
    static constexpr const char* kCommand = "MBWavelet";
    static constexpr const char* kSection = "Dialog\\MultiBandWavelet";
    static constexpr const char* kOperation = "multiband_wavelet";
    static constexpr int kLevels = 5;
    static constexpr unsigned kMsgNoMemory = 8190;
    static constexpr unsigned kMsgCancelled = 8246;

    // Settings.
    int type = 9;
    int deleteLowest = 0;
    std::array<int, 5> depth{100, 100, 100, 100, 100};

    // The decomposition cache.
    std::shared_ptr<CZylImage> buffer;
    int composed = 0;
    CRect cachedRect{};
    int cachedType = -1;
    int cachedDelete = 0;
    std::array<int, 5> cachedDepth{100, 100, 100, 100, 100};
    // The message of the last failed run (0 after a run that worked).
    unsigned message = 0;
    // A cancelled decomposition is told with the information icon, a
    // cancelled composition without.
    int messageInfoIcon = 0;

    void UpdateRegistry(int save);
    void ClearCache();

    static const char* TypeName(int type);
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;

    // The run on the context's partial rectangle or the whole target, with
    // the cache. previewOn: the dialog's preview box. 0 on failure (see
    // message; the target's rectangle restored, nothing recorded).
    [[nodiscard]] int Apply(CZylImage& target, CZylImage& undo, ImageProcExecuteContext* context, bool previewOn,
                            const std::shared_ptr<CVmManager>& manager, WaveletCalls& calls);

    // --- Control rules ---
    static int SpinDepth(int depth, int delta);
    static int SliderPos(int depth) { return depth < 0 ? 0 : depth > 500 ? 500 : depth; }
    void Reset();
    // The target's width × height in 64 bits, held to the amount whose band
    // (amount × 2000 / width lines) covers the whole height.
    static int PreviewAmount(int width, int height);
};

class QORD01_CORE_EXPORT WaveletHost : public ImageDialogCore {
public:
    WaveletModel& Model() noexcept { return model_; }
    void SetCalls(WaveletCalls* calls) noexcept { calls_ = calls; }
    void SetManager(std::shared_ptr<CVmManager> manager) { manager_ = std::move(manager); }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    WaveletModel model_;
    WaveletCalls* calls_ = nullptr;
    std::shared_ptr<CVmManager> manager_;
};

}  // namespace lumivex::dlg
