// The image-adjustment panel without its windows: the parameters, the
// adjustment engine and the block scheduler, the worker thread that
// computes the full-size result block by block, the collapsing of preview
// requests, the save or edit that waits for the last block, and the four
// presets of the settings store.
//
// Threads: the owner (the user-interface thread) calls everything except
// the sink; the worker calls only the sink. The worker never waits for the
// owner: it reports through the sink, whose calls must not block on the
// owner either (the Qt face turns them into queued signals).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "qorbtc/ImgProcAdjust.h"
#include "qorpnl/PreviewArea.h"
#include "qorpnl_core/Export.h"

class CZylImage;

namespace lumivex::pnl {

// What the owner publishes of the processed view for the worker: the client
// size, the zoom (client pixels per image pixel), the image point at the
// client centre and the mouse position in client coordinates.
struct ViewGeometry {
    int clientWidth = 0;
    int clientHeight = 0;
    double zoom = 1.0;
    double centreX = 0.0;
    double centreY = 0.0;
    bool hasMouse = false;
    double mouseX = 0.0;
    double mouseY = 0.0;

    // A client point in image coordinates.
    PointD ToImage(double clientX, double clientY) const;
};

// Reports of the worker, called on the worker thread.
class IProcSink {
public:
    virtual ~IProcSink() = default;
    // A block of the processed image is ready (pixels written).
    virtual void OnBlockDone(const CRect& rect) = 0;
    // Progress of a pass; the text is empty when the dialog keeps its own.
    virtual void OnProgress(int percent, const std::string& text) = 0;
    // A waiting save (0) or edit (1) can run now.
    virtual void OnImageAction(int action) = 0;
};

class QORPNL_CORE_EXPORT ProcFrameModel {
public:
    // The frame's settings section.
    static constexpr const char* kSection = "PanelProcFrame";
    // Frame codes of the parameter changes.
    static constexpr int kFirstParamCode = 21;
    static constexpr int kCopyParamsCode = 35;
    static constexpr int kLoadPresetCode = 38;
    static constexpr int kShadowIndex = 4;
    static constexpr int kHighlightIndex = 5;

    // The outcome of a parameter change.
    struct ChangeResult {
        bool started = false;  // a preview pass was requested
        bool coupled = false;  // shadow or highlight was moved to keep them apart
    };

    explicit ProcFrameModel(std::string section = kSection);
    ~ProcFrameModel();
    ProcFrameModel(const ProcFrameModel&) = delete;
    ProcFrameModel& operator=(const ProcFrameModel&) = delete;

    // The engine's constants from the section, the parameters from the
    // engine, the scheduler's "PreviewType".
    void Init();
    void SetSink(IProcSink* sink) { sink_ = sink; }

    // The images (not owned): only while no worker runs. Null clears them.
    bool SetImages(CZylImage* source, CZylImage* processed);
    CZylImage* Source() const noexcept { return src_; }
    CZylImage* Processed() const noexcept { return dst_; }

    // --- Parameters (owner thread) ---

    // A copy of the current parameters, taken under the lock.
    CImgProcAdjustInfo Params() const;
    // Writes the parameters under the lock (the control bar's direct path).
    void WriteParams(const std::function<void(CImgProcAdjustInfo&)>& write);
    // Frame codes 21 to 35 and 38: the change already written (21 to 34,
    // 38) or the values to copy (35, `values`); starts a pass unless the
    // parameters equal those the last change handed on or there is no
    // image.
    ChangeResult Change(int code, const CImgProcAdjustInfo* values = nullptr);
    // All parameters to their defaults, handed to the engine (worker stopped).
    void ResetParameters();
    bool IsModified() const noexcept { return modified_; }
    void SetModified(bool on) noexcept { modified_ = on; }
    const CImgProcAdjust::tagParamConst& Constants() const noexcept { return constants_; }

    // --- Worker (owner thread) ---

    bool BeginThread();
    // Ends the worker: sets the end flag, wakes it and joins. Returns after
    // at most the block in progress.
    void EndThread();
    bool IsRunning() const noexcept { return thread_.joinable(); }
    // Asks for a pass: a running pass stops at its next block and starts over.
    bool StartPreview();
    void PublishGeometry(const ViewGeometry& geometry);
    // Forgets the done blocks and the engine's intermediate images (worker
    // stopped).
    void ClearWork();

    // Save (0) or edit (1): true when it can run at once (no pass pending);
    // else it waits and the sink is told once, after the last block.
    bool RequestImageAction(int action);
    void CancelImageAction();
    int PendingImageAction() const;
    std::int64_t ProcessingCount() const;

    // Passes the worker has begun, and completed (every block done).
    int PassesBegun() const noexcept { return passesBegun_.load(); }
    int PassesCompleted() const noexcept { return passesCompleted_.load(); }

    // --- Presets (settings store, "<section>\Preset1" to "\Preset4") ---

    static std::string PresetSection(const std::string& section, int index);
    // False for an index outside 0 to 3 or a preset that is not enabled;
    // with `info`, its values read into it (defaults first).
    bool ReadPreset(int index, CImgProcAdjustInfo* info) const;
    // Writes "Enable" and, when enabled, the current values.
    bool WritePreset(int index, bool enable);
    // Bit i set when preset i + 1 is enabled.
    int PresetMask() const;

private:
    void Run();
    bool PreImageProc();
    bool ImageProc();
    bool Ended() const { return end_.load() || abort_.load(); }

    std::string section_;
    IProcSink* sink_ = nullptr;
    CZylImage* src_ = nullptr;
    CZylImage* dst_ = nullptr;
    CImgProcAdjust engine_;
    CImgProcAdjust::tagParamConst constants_{};
    CPreviewArea area_;
    bool modified_ = false;

    mutable std::mutex lock_;    // guards what follows up to the thread
    CImgProcAdjustInfo params_;  // the current parameters
    // The parameters as the last change left them (its coupling applied):
    // the worker takes these, never params_ between a write and its
    // change, so that every change is compared and coupled before the
    // engine sees it.
    CImgProcAdjustInfo requested_;
    CImgProcAdjustInfo engineInfo_;  // what the engine was last given
    std::int64_t count_ = 0;         // preview requests not finished
    int action_ = -1;                // waiting save (0) or edit (1)
    ViewGeometry geometry_;

    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool signalled_ = false;
    std::atomic<bool> end_{false};
    std::atomic<bool> abort_{false};
    std::atomic<int> passesBegun_{0};
    std::atomic<int> passesCompleted_{0};
};

}  // namespace lumivex::pnl
