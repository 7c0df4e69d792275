// The protection-threshold group the sharpen family of filter windows
// shares: the min/max slider over display levels 0..255, the dark and
// highlight thresholds with their switches, spins and buffer widths, and
// (where the window has it) the anti-black ring. The panel builds and reads
// the controls; what a change does to the preview stays with the window,
// through its hooks.
#pragma once

#include "qord01/ProtectionSet.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QWidget;
namespace lumivex {
class CDeltaSpin;
class CMinMaxSlider;
}  // namespace lumivex

namespace lumivex::dlg {

// The control identifiers of one window's group; a ring identifier of 0
// leaves the ring out.
struct ProtectionIds {
    int group = 0;
    int slider = 0;
    int checkMin = 0, editMin = 0, spinMin = 0, editMinBuf = 0, spinMinBuf = 0;
    int checkMax = 0, editMax = 0, spinMax = 0, editMaxBuf = 0, spinMaxBuf = 0;
    int checkBrighter = 0, editBrighter = 0, spinBrighter = 0;
};

// What the window does when the user changes the group. Every hook is
// called only while the window is not filling its controls.
struct ProtectionHooks {
    std::function<bool()> filling;
    std::function<ProtectionSet&()> current;  // the set shown
    std::function<void()> readControls;       // every control into the model
    std::function<void()> showValues;         // the model into every control
    std::function<void()> switched;           // a switch was clicked
    // A threshold took a new value (typed when fromEdit).
    std::function<void(bool isMin, bool fromEdit)> threshold;
    std::function<void(bool isMin, int pos)> slide;  // a slider knob moved
    std::function<void()> buffer;                    // a buffer width changed
    std::function<void()> brighter;                  // the ring changed
};

class ProtectionPanel {
public:
    ProtectionPanel(QWidget* dialog, const ProtectionIds& ids, ProtectionHooks hooks);

    QGroupBox* Box() const noexcept { return box_; }
    // The slider at its opening range and positions.
    void InitSlider();
    int SliderWidth() const;
    void MoveMin(double dark);
    void MoveMax(double high);

    void Read(ProtectionSet& set) const;
    void Show(const ProtectionSet& set);
    // Each side's fields follow its switch.
    void UpdateEnabling();

private:
    QLineEdit* Edit(int id);
    CDeltaSpin* Spin(int id, std::function<void(int)> onSpin);
    QCheckBox* Check(int id, const char* text);
    void Row(int row, bool isMin, const char* caption, const char* bufCaption);

    ProtectionIds ids_;
    ProtectionHooks hooks_;
    QGroupBox* box_ = nullptr;
    CMinMaxSlider* minMax_ = nullptr;
    QCheckBox* use_[2]{};
    QLineEdit* value_[2]{};
    QLineEdit* buf_[2]{};
    CDeltaSpin* spin_[2]{};
    CDeltaSpin* bufSpin_[2]{};
    QCheckBox* useBrighter_ = nullptr;
    QLineEdit* brighter_ = nullptr;
    CDeltaSpin* brighterSpin_ = nullptr;
};

}  // namespace lumivex::dlg
