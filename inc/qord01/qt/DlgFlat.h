// The flattening window ("周辺減光/カブリ補正"): the kind, surface,
// operation and channel controls over FlatModel, a profile thumbnail with
// its profile graph (graph mode) or a point thumbnail with its surface
// graph (point mode) per channel, each frame a QStackedWidget showing the
// pair of the current channel and mode; the live preview and the
// correction on OK through CImgFlat; the "SwFlat" line, the history steps
// of the six operations, parameter files and the resizable layout.
//
// Views work on a reduced copy of the source image whose longest side is
// at most "MaxSize"; every position FlatModel keeps is a source pixel.
#pragma once

#include "qord01/Export.h"

#include "qord01/FlatLayoutModel.h"
#include "qord01/FlatModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QCursor>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCtrlFlatGraph;
class CCtrlFlatPointGraph;
class CCtrlFlatPointThumbnail;
class CCtrlFlatThumbnail;
class CZylImage;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

class QORD01_EXPORT CDlgFlat : public CQorPreviewDialog {
    Q_OBJECT

public:
    enum ControlId : int {
        kMethod = 1577,
        kPoint = 1052,
        kGuide = 1578,
        kThumbFrame = 1299,
        kLevelLabel = 1579,
        kGraphFrame = 1300,
        kContour = 1580,
        kContourStep = 1585,
        kContourSpin = 1586,
        kFunc = 1054,
        kSub = 1057,
        kDiv = 1056,
        kHorizontal = 1301,
        kVertical = 1302,
        kChannelRgb = 2077,
        kZoomUp = 2125,
        kZoomDown = 2126,
        kRotateUp = 1072,
        kRotateDown = 1073,
        kRotateRight = 1074,
        kRotateLeft = 1075,
        kLoad = 1012,
        kSave = 1013,
        kColour = 1587,
    };
    static constexpr unsigned kTemplate = 8018;

    explicit CDlgFlat(QWidget* parent = nullptr);
    ~CDlgFlat() override;

    lumivex::dlg::FlatModel& Model() noexcept { return model_; }
    // The identifier of the history step being edited.
    void SetOperation(const char* operation) { operation_ = operation ? operation : ""; }

    void UpdateRegistry(int bSave, const char* section) override;
    void UpdateChannel() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // Parameter files ("Flat", version 6.0); 0 when refused or not written.
    [[nodiscard]] int SaveParamFile(const std::string& path);
    [[nodiscard]] int LoadParamFile(const std::string& path);

    // --- The views and the working image, for the owner's checks ---
    CCtrlFlatThumbnail* Thumbnail(int channel) const { return thumb_[std::size_t(channel)]; }
    CCtrlFlatPointThumbnail* PointThumbnail(int channel) const { return pointThumb_[std::size_t(channel)]; }
    CCtrlFlatGraph* Graph(int channel) const { return graph_[std::size_t(channel)]; }
    CCtrlFlatPointGraph* PointGraph(int channel) const { return pointGraph_[std::size_t(channel)]; }
    const std::shared_ptr<CZylImage>& SmallImage(int channel) const { return small_[std::size_t(channel)]; }
    double Ratio() const noexcept { return model_.ratio; }
    int MaxSize() const noexcept { return maxSize_; }
    double Roll() const noexcept { return roll_; }
    // The clock of the resize settling in milliseconds (a steady clock
    // unless replaced).
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // The settling timer fired (the toolkit's timer calls it).
    void SettleResize();
    // The views' inputs read back into the model (handles, points, factors).
    void Gather();
    // Refits and redraws the current channel's graph.
    void UpdateGraph();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CZylImage* Source() const;
    bool Colour() const;
    int Channels() const { return Colour() ? 4 : 1; }
    void Init();
    bool CreateSmallImage();
    void InitThumbGraph(bool full);
    void DoInitThumbGraph(int channel, bool full);
    void ShowCurrentPair();
    void Push();
    void UpdateStatus();
    void WriteControls();
    void ReadControls();
    void ChangeContour();
    void ChangePlane(bool fromCode, int channel);
    void OnMethod();
    void OnFunc();
    void OnPointMode();
    void OnColour();
    void Rotate(double pitch, double roll);
    void StartPreview();
    lumivex::Colour CurveColour() const;

    lumivex::dlg::FlatModel model_;
    lumivex::dlg::FlatLayoutModel layout_;
    std::string operation_;
    std::array<std::shared_ptr<CZylImage>, 4> small_{};
    std::array<CCtrlFlatThumbnail*, 4> thumb_{};
    std::array<CCtrlFlatPointThumbnail*, 4> pointThumb_{};
    std::array<CCtrlFlatGraph*, 4> graph_{};
    std::array<CCtrlFlatPointGraph*, 4> pointGraph_{};
    std::array<bool, 4> viewInit_{true, true, true, true};
    QStackedWidget* thumbStack_ = nullptr;
    QStackedWidget* graphStack_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* func_ = nullptr;
    QCheckBox* point_ = nullptr;
    QCheckBox* contour_ = nullptr;
    QLineEdit* step_ = nullptr;
    QLabel* guide_ = nullptr;
    QButtonGroup* calc_ = nullptr;
    QButtonGroup* dir_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    QTimer* settle_ = nullptr;
    std::function<std::int64_t()> clock_;
    QCursor arrow_{Qt::ArrowCursor};
    // Display settings.
    bool contourOn_ = false;
    int contourStep_ = 10;
    lumivex::Colour crCurrent_ = 0x0000FF, crParabolic_ = 0x0000FF, crLinear_ = 0x00FF00, crPixel_ = 0xFFFF00;
    double roll_ = 45.0, pitch_ = 45.0, vmag_ = 1.0, levelMin_ = 0.0, levelMax_ = 1000.0;
    int level_ = 0, value_ = 2, maxSize_ = 1024;
    int storedWidth_ = -1, storedHeight_ = -1;
    bool opened_ = false;
    bool filling_ = false;
    bool replay_ = false;
    bool scriptRead_ = false;
};
