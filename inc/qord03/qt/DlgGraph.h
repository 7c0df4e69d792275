// The profile ("2Dグラフ") and surface ("3Dグラフ") graph windows: modeless
// tool windows made hidden with the main window and shown per document,
// each drawing through its graph control and keeping its magnifications,
// angles and scroll state in the toolkit-free models.
#pragma once

#include "qord03/Export.h"

#include "qord03/GraphModels.h"
#include "qorcst/qt/QorDialog.h"
#include "qordcm/qt/QorImageDialog.h"
#include "qorimg/ZylColor.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CCtrlGraph2D;
class CCtrlGraph3D;
class CLumivexDocInterface;
class CZylImage;
class QLabel;
class QScrollBar;

namespace lumivex {
class CQorButton;
class CQorEdit;
}  // namespace lumivex

// "2Dグラフ表示設定": the grey display, the vertical scale mode (0 automatic,
// 1 the display levels, 2 fixed) and the fixed range per channel, which is
// editable only for the fixed mode.
class QORD03_EXPORT CDlgGraph2dSet : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 10032;
    explicit CDlgGraph2dSet(QWidget* parent = nullptr);
    ~CDlgGraph2dSet() override;

    // The values shown and, after OK, taken back.
    bool grey = false;
    int vscale = 1;
    std::array<double, 3> minima{0.0, 0.0, 0.0};
    std::array<double, 3> maxima{1000.0, 1000.0, 1000.0};

    // A spin press on field `index` (0..5: R, G, B minimum then maximum
    // pairs in the controls' order): 1, 10 with SHIFT, 0.1 with CTRL.
    void Step(int index, bool up, Qt::KeyboardModifiers modifiers);
    bool RangeEnabled() const;
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void Fill();
    void UpdateEnables();
    QWidget* greyBox_ = nullptr;
    QWidget* radios_[3] = {};
    lumivex::CQorEdit* edits_[6] = {};
    std::vector<QWidget*> range_;
};

// "3Dグラフ表示設定": the height range (shown "自動", "レベル調整の範囲",
// "固定"), the reduction ("平均値", "最大値", "最小値") and the fixed range.
class QORD03_EXPORT CDlgGraph3dSet : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 10045;
    explicit CDlgGraph3dSet(QWidget* parent = nullptr);
    ~CDlgGraph3dSet() override;

    // The window's own modes, mapped to and from the radios.
    int level = 0;
    int value = 2;
    double minimum = 0.0, maximum = 1000.0;

    bool RangeEnabled() const;
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void UpdateEnables();
    QWidget* levels_[3] = {};
    QWidget* values_[3] = {};
    lumivex::CQorEdit *min_ = nullptr, *max_ = nullptr;
    std::vector<QWidget*> range_;
};

// What the two windows share: the shown document and image, the caption
// and the show, hide and is-shown rules.
class QORD03_EXPORT CDlgGraphWindow : public CQorImageDialog {
    Q_OBJECT
public:
    CDlgGraphWindow(unsigned templateId, const char* caption, QWidget* parent);
    ~CDlgGraphWindow() override;

    // Makes the window hidden, as a tool window of `parent`; its settings
    // are read here. 1.
    int Create(QWidget* parent);
    // Hides the window when it shows `doc`.
    void Hide(const CLumivexDocInterface* doc);
    // True when the window shows `doc` and is visible.
    int IsShow(const CLumivexDocInterface* doc) const;
    const std::shared_ptr<CZylImage>& ShownImage() const noexcept { return image_; }

    // The graph drawn again from the kept image and points.
    virtual void UpdateGraph() = 0;

protected:
    void ShowFor(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image);
    const std::string& DocTitle() const noexcept { return title_; }
    virtual void ReadSettings() = 0;

private:
    std::string caption_, title_;
    const CLumivexDocInterface* doc_ = nullptr;
    std::shared_ptr<CZylImage> image_;
};

class QORD03_EXPORT CDlgGraph2D : public CDlgGraphWindow {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 10043;
    explicit CDlgGraph2D(QWidget* parent = nullptr);
    ~CDlgGraph2D() override;

    void Show(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image, CPoint first, CPoint second);
    void UpdateGraph() override;
    // Writes the settings of "Dialog\Graph2D" when the window goes.
    void UpdateRegistry(int bSave, const char* section) override;

    lumivex::graph::ProfileGraphModel& Model() noexcept { return model_; }
    CCtrlGraph2D* Graph() const noexcept { return graph_; }
    QScrollBar* Bar() const noexcept { return bar_; }
    QString ScaleText(int index) const;
    QString CoordinatesText() const;

protected:
    void ReadSettings() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FillControls();
    void DoUpdate();

    lumivex::graph::ProfileGraphModel model_;
    CPoint first_{}, second_{};
    CCtrlGraph2D* graph_ = nullptr;
    QScrollBar* bar_ = nullptr;
    QLabel* scales_[6] = {};
    QLabel* coordinates_ = nullptr;
    lumivex::CQorEdit* magnification_ = nullptr;
    bool filling_ = false;
};

class QORD03_EXPORT CDlgGraph3D : public CDlgGraphWindow {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 10044;
    explicit CDlgGraph3D(QWidget* parent = nullptr);
    ~CDlgGraph3D() override;

    void Show(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image, CPoint first, CPoint second);
    void UpdateGraph() override;
    void Turn(lumivex::graph::SurfaceGraphModel::Turn turn);
    // Writes the settings of "Dialog\Graph3D" when the window goes.
    void UpdateRegistry(int bSave, const char* section) override;

    lumivex::graph::SurfaceGraphModel& Model() noexcept { return model_; }
    CCtrlGraph3D* Graph() const noexcept { return graph_; }
    QString CoordinatesText() const;

protected:
    void ReadSettings() override;

private:
    void FillControls();
    void DoUpdate();
    lumivex::graph::GraphRect Client() const;

    lumivex::graph::SurfaceGraphModel model_;
    CPoint first_{}, second_{};
    lumivex::graph::GraphRect extent_{};
    CCtrlGraph3D* graph_ = nullptr;
    QScrollBar *hbar_ = nullptr, *vbar_ = nullptr;
    QLabel* coordinates_ = nullptr;
    lumivex::CQorEdit *magnification_ = nullptr, *vertical_ = nullptr;
    bool filling_ = false;
};
