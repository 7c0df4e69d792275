// The image-adjustment panel ("画像調整パネル"): the frame that shows one
// image before and after the easy adjustments and computes the full-size
// result on its worker, its control bar of sliders, edits and spin buttons
// with the four presets, and the preset dialog.
#pragma once

#include <QAbstractSpinBox>
#include <QDialog>
#include <QPoint>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qorbtc/ImgProcAdjust.h"
#include "qorpnl/PanelDib.h"
#include "qorpnl/ProcCtrlModel.h"
#include "qorpnl/ProcFrameModel.h"
#include "qorpnl/qt/Panels.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace lumivex::pnl {

class CPanelProcFrame;

// The arrows of an edit: each step up adds one, each step down takes one.
class QORPNL_EXPORT CQorSpinButton : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CQorSpinButton(QWidget* parent = nullptr);
    void stepBy(int steps) override { emit stepped(steps); }

signals:
    void stepped(int steps);

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

class QORPNL_EXPORT CDlgPanelProcCtrl : public CDlgPanelCtrlBase {
    Q_OBJECT
public:
    explicit CDlgPanelProcCtrl(QWidget* parent = nullptr);

    // The frame whose parameters the bar edits.
    void SetFrame(CPanelProcFrame* frame) noexcept { frame_ = frame; }
    bool UpdateParam();
    void EnableControls();
    void UpdatePresetButtons();
    void SetAdjustEnabled(bool on) noexcept { adjust_ = on; }
    bool AdjustEnabled() const noexcept { return adjust_; }
    // Code 36: the frame moved shadow or highlight itself.
    int OnFrameNotify(int code, void* first, void* second);
    bool OnShowReference() override { return true; }
    bool OnHideReference() override { return false; }

    // A control by its number (template ids), null for an unknown one.
    QWidget* Control(int id) const;
    const CImgProcAdjustInfo& Working() const noexcept { return working_; }
    bool SlidePending() const noexcept { return deferred_.Pending(); }
    QTimer& SlideTimer() noexcept { return timer_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void Build();
    void Place();
    void ReadControls();
    void WriteControls();
    void SendDirect(int code);
    // Brings a row's value into its range once its typing is done.
    void ClampRow(const ProcRow& row);
    void SendSlide();
    void Add(int id, QWidget* w);

    CPanelProcFrame* frame_ = nullptr;
    CImgProcAdjustInfo working_;
    CImgProcAdjustInfo slide_;
    bool adjust_ = false;
    bool exchanging_ = false;
    QWidget* content_ = nullptr;
    // How much wider the captions made the content.
    int grown_ = 0;
    QButtonGroup* balance_ = nullptr;
    std::map<int, QWidget*> controls_;
    QTimer timer_;
    DeferredSend deferred_;
};

// The worker's reports turned into queued calls on the frame's thread.
class ProcFrameSink;

class QORPNL_EXPORT CPanelProcFrame : public CPanelFrameBase {
    Q_OBJECT
public:
    explicit CPanelProcFrame(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CPanelProcFrame() override;

    bool Create();
    CDlgPanelProcCtrl* ProcCtrl() const noexcept { return ctrl_; }
    ProcFrameModel& Model() noexcept { return model_; }
    const CZylImage* SourceImage() const noexcept { return src_.get(); }
    const CZylImage* ProcessedImage() const noexcept { return dst_.get(); }

    bool SetInImage(const CZylImage* image, bool showReference, bool showProcessed) override;
    bool Proc(int code, void* first, void* second) override;
    void OnDisposingCancel() override;
    // The processed image and parameters dropped, the source kept.
    void Delete();
    void SetMdiImage(std::shared_ptr<CZylImage> image) { mdi_ = std::move(image); }
    bool IsModified() const noexcept { return model_.IsModified(); }
    SaveState SaveModified();
    SaveState AskSaveModifiedImage(const CZylImage* image);
    bool SaveAs();
    bool OpenMdi();
    // The open command (43): the save question for a modified result, then
    // the file chooser; the first chosen file goes to the host, which loads
    // it into the panel. False when cancelled or without a host.
    bool OpenImage();
    void ShowRawDevPanelButton(bool show);
    // Publishes the processed view's geometry for the worker.
    void PublishGeometry();
    int ImageAction() const noexcept { return imageAction_; }

    // The main window's answers: 1205 (0 saved), 1204 (0 done), 1210 (menu
    // at a screen point); the host's panel change (mode).
    std::function<int(const CZylImage*)> saveImage;
    std::function<int(const CZylImage*, const std::shared_ptr<CZylImage>*)> editImage;
    std::function<void(QPoint)> showMenu;
    std::function<void(int mode)> panelChange;
    // The host's loading of a file into the panel (the open command).
    std::function<void(const std::string& path)> openFile;
    // The open command's file chooser; empty when cancelled (tests give
    // their own).
    std::function<std::vector<std::string>()> chooseFiles;
    // The save question (yes, no, cancel as 6, 7, 2); tests give their own.
    std::function<int(const QString& text)> askSave;

signals:
    // A block of the processed image reached the processed view.
    void blockShown(const QRect& rect);
    void imageActionDone(int action, int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ProcFrameSink;
    void OnBlock(int generation, const CRect& rect);
    void OnProgress(int generation, int percent, const std::string& text);
    int OnImageAction(int action);
    void Begin();
    bool ChangeParams(int code, const CImgProcAdjustInfo* values);
    void ResetImage();
    void PresetSettings();

    CDlgPanelProcCtrl* ctrl_;
    ProcFrameModel model_;
    std::unique_ptr<ProcFrameSink> sink_;
    std::shared_ptr<CZylImage> src_;
    std::unique_ptr<CZylImage> dst_;
    CPanelMemoryDIB dstDib_;
    std::mutex pixels_;
    std::atomic<int> generation_{0};
    std::shared_ptr<CZylImage> mdi_;
    int imageAction_ = -1;
};

// "プリセット保存": stores the current adjustments as one of P1 to P4.
class QORPNL_EXPORT CDlgProcPresetSettings : public QDialog {
    Q_OBJECT
public:
    explicit CDlgProcPresetSettings(CPanelProcFrame* frame, QWidget* parent = nullptr);
    void ShowPresets();
    void StorePreset(int index);
    QString ValueText(int row, int preset) const;

    // Yes/no question and the failure message; tests give their own.
    std::function<bool(const QString&)> ask;
    std::function<void(const QString&)> tell;

private:
    CPanelProcFrame* frame_;
    std::array<std::array<QLabel*, 4>, 14> values_{};
};

}  // namespace lumivex::pnl
