// The blink comparator without a toolkit: the blink list and the list of
// images taken out of it, the alignment settings, the switch time, the
// enable states and the run: preparing the aligned frames once (the views
// keep them), showing them in turn at each tick, stopping and closing with
// the document image put back. The host does the image work and talks to
// the document's views; the dialog's timer calls Tick.
#pragma once

#include "qord03_core/Export.h"

#include <string>
#include <vector>

namespace lumivex::graph {

// The view message that keeps, shows and drops the blink pictures.
inline constexpr int kBlinkBufferMessage = 1039;
inline constexpr int kBlinkKeep = 3;
inline constexpr int kBlinkDrop = 4;
inline constexpr int kBlinkShow = 5;

struct BlinkEntry {
    int id = 0;         // the host's document
    double date = 0.0;  // header date, the lists' order
    std::string text;
};

class IBlinkHost {
public:
    virtual ~IBlinkHost() = default;
    // Copies the undo image into the document image; false when memory
    // runs out.
    virtual bool RestoreDocumentImage() = 0;
    // Writes the frame of entry `id` into the document image: the document
    // image itself again, or the entry's image aligned onto it (method 0
    // reference points, 1 centroids, 2 image matching; none when `align`
    // is off). False when memory runs out.
    virtual bool PrepareFrame(int id, bool align, int method) = 0;
    // Message 1039 to every view of the document.
    virtual void SendToViews(int wParam, int lParam) = 0;
    virtual void Redraw() = 0;
    virtual void Inform(const std::string& text) = 0;
};

class QORD03_CORE_EXPORT BlinkModel {
public:
    static constexpr int kMinTime = 100;
    static constexpr int kMaxTime = 5000;

    // The open images (sorted by date here) and the dialog's own document.
    void Init(std::vector<BlinkEntry> images, int ownId);

    const std::vector<BlinkEntry>& Entries() const noexcept { return list_; }
    const std::vector<BlinkEntry>& Removed() const noexcept { return removed_; }
    int Selection() const noexcept { return selection_; }
    void Select(int index);
    // "[ %d枚 ]".
    std::string CountText() const;

    // The selected entry moves to the removed list; the selection stays at
    // its place or on the new last entry.
    bool Delete();
    // The removed entry at `index` comes back, sorted in by date; the first
    // entry is selected.
    bool Add(int index);

    void SetAlignment(bool on, int method);
    bool Alignment() const noexcept { return alignment_; }
    int Method() const noexcept { return method_; }
    // The edit's value as typed; Start refuses one outside 100..5000.
    void SetSwitchTime(int ms) { switchTime_ = ms; }
    int SwitchTime() const noexcept { return switchTime_; }
    // ±100, kept within 100..5000.
    void SpinSwitchTime(bool up);

    struct Enables {
        bool del = false, add = false, methods = false, matching = false, start = false, others = true;
    };
    Enables EnableStates() const;
    // "ブリンク開始(&S)" or "ブリンク停止(&E)".
    std::string StartText() const;

    bool Blinking() const noexcept { return blinking_; }
    bool Stale() const noexcept { return stale_; }
    // Prepares the frames when stale (frame 0 first; the views drop their
    // old pictures on it) and starts blinking. False with the range message
    // or the memory message given to the host.
    bool Start(IBlinkHost& host);
    // One step: the next kept frame shown; its index, -1 when not blinking.
    int Tick(IBlinkHost& host);
    void Stop(IBlinkHost& host);
    // Ends the comparator: blinking stops, the views drop the pictures and
    // the document image is put back unless stopping did it already.
    void Close(IBlinkHost& host);

    void ReadSettings();
    void WriteSettings() const;

private:
    std::vector<BlinkEntry> list_, removed_;
    int ownId_ = 0;
    int selection_ = -1;
    bool alignment_ = false;
    int method_ = 0;
    int switchTime_ = 300;
    bool stale_ = true;
    bool blinking_ = false;
    bool restored_ = false;
    bool inTick_ = false;
    int current_ = 0;
};

}  // namespace lumivex::graph
