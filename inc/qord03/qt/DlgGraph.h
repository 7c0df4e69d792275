// The profile ("2Dグラフ") and surface ("3Dグラフ") graph windows: modeless
// tool windows made hidden with the main window and shown per document,
// each drawing through its graph control and keeping its magnifications,
// angles and scroll state in the toolkit-free models.
#pragma once

#include "qord03/Export.h"

#include "qord03/GraphModels.h"
#include "qordcm/qt/QorImageDialog.h"
#include "qorimg/ZylColor.h"

#include <memory>
#include <string>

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
