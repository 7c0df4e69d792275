// The protection-threshold group the sharpen family of filter windows
// shares: the min/max slider over display levels 0..255, the dark and
// highlight thresholds with their switches, spins and buffer widths, and
// (where the window has it) the anti-black ring. The panel builds and reads
// the controls; what a change does to the preview stays with the window,
// through its host interface.
#pragma once

#include "qord01/Export.h"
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

// What the window does when the user changes the group: a window that
// shows the panel implements these with its own members. The panel calls
// none of them while IsFilling answers true.
class ProtectionHost {
public:
    virtual bool IsFilling() const = 0;
    virtual ProtectionSet& CurrentProtection() = 0;  // the set shown
    virtual void StoreCurrent() = 0;                 // the set shown into its channel's record
    virtual void ReadControls() = 0;                 // every control into the model
    virtual void ShowValues() = 0;                   // the model into every control
    virtual void UpdateStatus() = 0;
    virtual void PreviewIfOn() = 0;
    // A threshold took a new value (typed when fromEdit).
    virtual void UpdateThresholdMin(bool notify, bool fromEdit) = 0;
    virtual void UpdateThresholdMax(bool notify, bool fromEdit) = 0;
    virtual void OnSlideMin(int pos) = 0;
    virtual void OnSlideMax(int pos) = 0;
    virtual void UpdateBuf() = 0;

protected:
    ~ProtectionHost() = default;
};

class QORD01_EXPORT ProtectionPanel {
public:
    ProtectionPanel(QWidget* dialog, ProtectionHost& host, const ProtectionIds& ids);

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
    void RingChanged();

    ProtectionIds ids_;
    ProtectionHost& host_;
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
