// The measure window of the view's measuring tool ("計測"): the end points
// and pixel length of the dragged line, its angular length in the chosen
// unit and its position angle, from the optics' pixel scale, the image's
// flip and the position angle of its up direction. One modeless window for
// the program, bound to one document at a time.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/MeasureModel.h"
#include "qorcst/qt/QorDialog.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumivex {

class LUMIVEX_APP_EXPORT CMeasureWindow : public CQorDialog, public CDlgMeasure {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1005;
    // The optics' choice (the field-of-view calculator); true on OK.
    using ChooseOptics = std::function<bool()>;

    explicit CMeasureWindow(QWidget* parent = nullptr);

    void ShowFor(const CLumivexDoc* doc, Point start, Point end) override;
    void SetPoints(Point start, Point end) override;
    bool IsShownFor(const CLumivexDoc* doc) const override;
    void HideFor(const CLumivexDoc* doc) override;
    void ReloadSettings() override;
    void UpdateRegistry(int bSave, const char* section) override;

    void SetChooseOptics(ChooseOptics choose) { choose_ = std::move(choose); }
    QLabel* PointsText() const noexcept { return points_; }
    QLabel* DistanceText() const noexcept { return distance_; }
    QLabel* AngleText() const noexcept { return angle_; }
    QLabel* CameraText() const noexcept { return camera_; }
    QLabel* FocalLengthText() const noexcept { return focal_; }
    QComboBox* UnitBox() const noexcept { return unit_; }
    QComboBox* FlipBox() const noexcept { return flip_; }
    QLineEdit* ImageAngleEdit() const noexcept { return imageAngle_; }
    QPushButton* CameraButton() const noexcept { return cameraButton_; }

private:
    void LoadOptics();
    void Recompute();
    void ShowSettings();

    MeasureSettings settings_;
    double arcSecX_ = 1.0, arcSecY_ = 1.0;
    ChooseOptics choose_;
    QLabel* points_ = nullptr;
    QLabel* distance_ = nullptr;
    QLabel* angle_ = nullptr;
    QLabel* camera_ = nullptr;
    QLabel* focal_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* flip_ = nullptr;
    QLineEdit* imageAngle_ = nullptr;
    QPushButton* cameraButton_ = nullptr;
};

}  // namespace lumivex
