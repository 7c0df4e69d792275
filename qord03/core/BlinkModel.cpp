/*
 * Keeps the list of images to blink, the alignment choice and the switching time, and runs the
 * blinking through an IBlinkHost. Start has the host prepare one frame per entry and tells the
 * views to keep it under its list position; Tick then shows these positions in turn, and Stop or
 * Close puts the document image back. A change to the list or the alignment sets stale_, which
 * makes the next Start prepare the frames again; otherwise the kept ones are reused. Delete moves
 * an entry to a second list, from which Add returns it.
 */
#include "qord03/BlinkModel.h"

#include "platform/CLocaleText.h"
#include "qorreg/Registry.h"

#include <algorithm>

namespace lumivex::graph {

namespace {

void SortByDate(std::vector<BlinkEntry>& v) {
    // Stable, so entries with equal dates keep the order they had.
    std::stable_sort(v.begin(), v.end(), [](const BlinkEntry& a, const BlinkEntry& b) { return a.date < b.date; });
}

const char* const kMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord03)";

}  // namespace

void BlinkModel::Init(std::vector<BlinkEntry> images, int ownId) {
    list_ = std::move(images);
    SortByDate(list_);
    removed_.clear();
    ownId_ = ownId;
    selection_ = -1;
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].id == ownId) selection_ = int(i);
    stale_ = true;
    current_ = 0;
}

void BlinkModel::Select(int index) { selection_ = index >= 0 && index < int(list_.size()) ? index : -1; }

std::string BlinkModel::CountText() const { return text::format_c("[ %d枚 ]", int(list_.size())); }

bool BlinkModel::Delete() {
    if (blinking_ || selection_ < 0 || selection_ >= int(list_.size())) return false;
    removed_.push_back(list_[std::size_t(selection_)]);
    SortByDate(removed_);
    list_.erase(list_.begin() + selection_);
    // The entry that moves up takes the selection, or else the new last one: deleting index 2 of 3
    // selects 1.
    selection_ = list_.empty() ? -1 : std::min(selection_, int(list_.size()) - 1);
    stale_ = true;
    return true;
}

bool BlinkModel::Add(int index) {
    if (blinking_ || index < 0 || index >= int(removed_.size())) return false;
    list_.push_back(removed_[std::size_t(index)]);
    SortByDate(list_);
    removed_.erase(removed_.begin() + index);
    selection_ = 0;
    stale_ = true;
    return true;
}

void BlinkModel::SetAlignment(bool on, int method) {
    alignment_ = on;
    // The dialog uses the method as an index into its three radio buttons, so it must stay within
    // 0 to 2.
    method_ = std::clamp(method, 0, 2);
    stale_ = true;
}

void BlinkModel::SpinSwitchTime(bool up) {
    switchTime_ = std::clamp(switchTime_ + (up ? 100 : -100), kMinTime, kMaxTime);
}

BlinkModel::Enables BlinkModel::EnableStates() const {
    Enables e;
    e.start = list_.size() >= 2;
    if (blinking_) {
        // The dialog combines its other switches with this one, so they need no values of their
        // own while blinking.
        e.others = false;
        return e;
    }
    e.del = selection_ >= 0;
    e.add = !removed_.empty();
    e.methods = alignment_;
    e.matching = alignment_ && method_ == 2;
    return e;
}

std::string BlinkModel::StartText() const { return blinking_ ? "ブリンク停止(&E)" : "ブリンク開始(&S)"; }

bool BlinkModel::Start(IBlinkHost& host) {
    if (blinking_) return false;
    // ReadSettings does not clamp the time, so it is checked here, before any state changes.
    if (switchTime_ < kMinTime || switchTime_ > kMaxTime) {
        host.Inform(text::format_c("切り替え時間には、%dから%dまでの値を入力してください。", kMinTime, kMaxTime));
        return false;
    }
    if (list_.size() < 2) return false;
    restored_ = false;
    blinking_ = true;
    if (!host.RestoreDocumentImage()) {
        host.Inform(kMemory);
        return false;
    }
    if (stale_) {
        for (std::size_t k = 0; k < list_.size(); ++k) {
            if (!host.PrepareFrame(list_[k].id, alignment_, method_)) {
                host.Inform(kMemory);
                return false;
            }
            // k is the list position, the same number that Tick sends later, so the list must keep
            // its order in between. Delete and Add refuse to work while blinking.
            host.SendToViews(kBlinkKeep, int(k));
        }
        // Cleared after the last frame, so a failure on the way leaves the set marked for
        // preparation.
        stale_ = false;
    }
    current_ = 0;
    return true;
}

int BlinkModel::Tick(IBlinkHost& host) {
    if (!blinking_ || inTick_ || list_.empty()) return -1;
    // Turns away a nested call with -1, should showing a frame lead to another tick.
    inTick_ = true;
    const int n = current_ % int(list_.size());
    host.SendToViews(kBlinkShow, n);
    selection_ = n;
    // With three entries the positions run 0, 1, 2, 0.
    current_ = (n + 1) % int(list_.size());
    inTick_ = false;
    return n;
}

void BlinkModel::Stop(IBlinkHost& host) {
    if (!blinking_) return;
    blinking_ = false;
    (void)host.RestoreDocumentImage();
    // Comes after the copy, so that the views draw the restored image and not the last frame.
    host.Redraw();
    // If the document's own entry was deleted from the list, the selection stays on the last frame
    // shown.
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].id == ownId_) selection_ = int(i);
    restored_ = true;
}

void BlinkModel::Close(IBlinkHost& host) {
    blinking_ = false;
    host.SendToViews(kBlinkDrop, 0);
    // After a Stop the image is already back; a Close in the middle of blinking has to restore it
    // here.
    if (!restored_) (void)host.RestoreDocumentImage();
    restored_ = true;
    // The kept pictures are gone: a later start prepares them again.
    stale_ = true;
    switchTime_ = std::clamp(switchTime_, kMinTime, kMaxTime);
}

void BlinkModel::ReadSettings() {
    const char* s = "Dialog\\Blink";
    int on = 1;
    (void)CRegistry::Read(s, "PosFix", 1, &on, CRegistry::TYPE_BOOL);
    alignment_ = on != 0;
    (void)CRegistry::Read(s, "FixMethod", 0, &method_, CRegistry::TYPE_INT);
    method_ = std::clamp(method_, 0, 2);
    (void)CRegistry::Read(s, "BlinkTime", 300, &switchTime_, CRegistry::TYPE_INT);
}

void BlinkModel::WriteSettings() const {
    const char* s = "Dialog\\Blink";
    (void)CRegistry::Write(s, "PosFix", alignment_ ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(s, "FixMethod", method_, CRegistry::TYPE_INT);
    (void)CRegistry::Write(s, "BlinkTime", switchTime_, CRegistry::TYPE_INT);
}

}  // namespace lumivex::graph
