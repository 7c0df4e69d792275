// The RAW-development panel's control bar: the preprocessing options, the
// kind of stack and its method, the alignment and guide selection, the
// buttons that open the four settings dialogs and start a run, the list of
// stacked results and their hand-over to a new file, an image window or the
// image-adjustment panel.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qorpnl/Export.h"
#include "qorpnl/PanelDib.h"
#include "qorpnl/RawDevCtrlModel.h"
#include "qorpnl/qt/Panels.h"

class QComboBox;
class QLineEdit;
class QSlider;

namespace lumivex::pnl {

class CPanelRawDevFrame;
class CRawDevResultListBox;

class QORPNL_EXPORT CDlgPanelRawDevCtrl : public CDlgPanelCtrlBase {
    Q_OBJECT
public:
    explicit CDlgPanelRawDevCtrl(QWidget* parent = nullptr);
    ~CDlgPanelRawDevCtrl() override;

    // Links the bar to the frame whose records it edits and loads the
    // values from them.
    void SetFrame(CPanelRawDevFrame* frame);
    CPanelRawDevFrame* Frame() const noexcept { return frame_; }
    // The frame is closing: the remembered methods are written and the
    // values go back into the frame's records for its own saving.
    void Finish();

    // The frame's notifications (codes 3, 6, 16, 17, 18).
    int OnFrameNotify(int code, void* out, void* data);
    bool OnShowReference() override { return false; }
    bool OnHideReference() override { return true; }
    // The guide selection and its limit as the edits read now.
    bool Proc20(void* first, void* second) override;

    void UpdateControls();
    // The value members into the frame's records.
    void StoreParameters();
    // Reads a result file into a new bitmap and lists it, selected.
    void AddResult(const std::string& path, const std::string& text);
    // The selected result read from its file; null when nothing is
    // selected or it cannot be read.
    std::shared_ptr<CZylImage> LoadSelectedResult();
    // Removes a result with its file and the ".txt" beside it; every
    // result for a negative index.
    void DeleteResults(int index);
    int ResultCount() const noexcept { return int(results_.size()); }
    const CPanelMemoryDIB* ResultBitmap(int index) const;
    const std::string& ResultPath(int index) const;
    bool Busy() const noexcept { return busy_; }

    // A control by its template number; null for an unknown one.
    QWidget* Control(int id) const;
    RawDevCtrlModel& Model() noexcept { return model_; }

    // The four settings dialogs (auto stretch, development, composite,
    // moving object), each true when accepted. Unset: the button does
    // nothing.
    std::function<bool(QWidget*parent)> autoStretchDialog, devSettingsDialog, cmpSettingsDialog, metcalfDialog;
    // The four hooks from a set of dialogs with the methods DevSettings,
    // CmpSettings, Metcalf and AutoStretch (the bar shares its ownership).
    template <class Dialogs>
    void UseSettingsDialogs(std::shared_ptr<Dialogs> dialogs) {
        devSettingsDialog = [dialogs](QWidget* parent) { return dialogs->DevSettings(parent); };
        cmpSettingsDialog = [dialogs](QWidget* parent) { return dialogs->CmpSettings(parent); };
        metcalfDialog = [dialogs](QWidget* parent) { return dialogs->Metcalf(parent); };
        autoStretchDialog = [dialogs](QWidget* parent) { return dialogs->AutoStretch(parent); };
    }
    // A warning box (tests give their own).
    std::function<void(const std::string& text)> warn;

private:
    void Build();
    void Place();
    void Add(int id, QWidget* w);
    // UpdateData: true reads the controls into the values, false shows them.
    void Exchange(bool save);
    void LoadValues();
    void SelectType(int record);
    void SelectMethod(int position);
    void ShowThresholdOrCount();
    void OnResultSelected(int row);
    void Run(bool developOnly);
    void SettingsDialog(const std::function<bool(QWidget*)>& dialog, bool storeFirst);
    void HandOver(int id);
    int CheckedLights() const;
    void SettingsChanged();
    void SetUnit(double& member, QSlider* slider, double value);
    // The method box filled from the model; the chosen method and alignment
    // written into the frame's composite settings.
    void FillMethods();
    void StoreMethod();

protected:
    void resizeEvent(QResizeEvent*) override;
    // The hand-over hooks are set after the bar is made: the enabling is
    // brought up to date whenever it shows.
    void showEvent(QShowEvent*) override;

private:
    CPanelRawDevFrame* frame_ = nullptr;
    RawDevCtrlModel model_;
    RawDevStored stored_;
    bool busy_ = false;
    bool exchanging_ = false;
    bool finished_ = false;
    QWidget* content_ = nullptr;
    // How much wider the captions made the content.
    int grown_ = 0;
    std::map<int, QWidget*> controls_;
    CRawDevResultListBox* list_ = nullptr;
    std::vector<std::unique_ptr<CPanelMemoryDIB>> results_;
    std::vector<std::string> paths_;
};

}  // namespace lumivex::pnl
