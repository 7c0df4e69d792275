/*
 * Shows a dragged line's points, length and angle, and lets the user set the values they depend
 * on. A new line, a unit or flip choice, a typed angle, another camera and reloaded settings all
 * end in Recompute, which passes the end points, pixel scale and settings to MeasureLine.
 * LoadOptics supplies the scale and ShowSettings fills the controls, so both come before
 * Recompute. The CDlgMeasure base tracks the line and its document, and the overrides call it
 * before they touch the window.
 */
#include "MeasureDialog.h"

#include "qordcm/PrcOptics.h"
#include "qordcm/qt/DdxLineEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumivex {

CMeasureWindow::CMeasureWindow(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setObjectName("DlgMeasure");
    setWindowTitle(QString::fromUtf8("計測"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    // A measure window left open does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The default choice, which SetChooseOptics can replace. This CPrcOptics object dies with the
    // call and LoadOptics reads a fresh one, so a choice shows up here only through what is stored
    // outside the object.
    choose_ = [] {
        CPrcOptics optics;
        return optics.Dialog() == 1;
    };
    points_ = new QLabel(this);
    distance_ = new QLabel(this);
    angle_ = new QLabel(this);
    camera_ = new QLabel(this);
    focal_ = new QLabel(this);
    unit_ = new QComboBox(this);
    // The item's index is the stored setting: 0 degrees, 1 minutes, 2 seconds. Reordering the list
    // would change the meaning of saved values; the same holds for the flip box.
    for (const char* u : {"度", "分", "秒"}) unit_->addItem(QString::fromUtf8(u));
    flip_ = new QComboBox(this);
    for (const char* f : {"なし", "左右反転", "上下反転"}) flip_->addItem(QString::fromUtf8(f));
    imageAngle_ = new QLineEdit(this);
    imageAngle_->setMaxLength(7);
    imageAngle_->setText("0");  // the exchange keeps a text of the same value
    cameraButton_ = new QPushButton(QString::fromUtf8("カメラ選択(&C)..."), this);

    auto* line = new QGroupBox(this);
    auto* lineGrid = new QGridLayout(line);
    lineGrid->addWidget(points_, 0, 0, 1, 3);
    lineGrid->addWidget(distance_, 1, 0, 1, 2);
    lineGrid->addWidget(unit_, 1, 2);
    lineGrid->addWidget(new QLabel(QString::fromUtf8("位置角："), line), 2, 0);
    lineGrid->addWidget(angle_, 2, 1);
    lineGrid->addWidget(new QLabel(QString::fromUtf8("度"), line), 2, 2);
    auto* image = new QGroupBox(this);
    auto* imageGrid = new QGridLayout(image);
    imageGrid->addWidget(new QLabel(QString::fromUtf8("上方向の位置角："), image), 0, 0);
    imageGrid->addWidget(imageAngle_, 0, 1);
    imageGrid->addWidget(new QLabel(QString::fromUtf8("画像の反転："), image), 1, 0);
    imageGrid->addWidget(flip_, 1, 1);
    auto* optics = new QGroupBox(this);
    auto* opticsGrid = new QGridLayout(optics);
    opticsGrid->addWidget(new QLabel(QString::fromUtf8("カメラ："), optics), 0, 0);
    opticsGrid->addWidget(camera_, 0, 1);
    opticsGrid->addWidget(new QLabel(QString::fromUtf8("焦点距離："), optics), 1, 0);
    opticsGrid->addWidget(focal_, 1, 1);
    opticsGrid->addWidget(cameraButton_, 2, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(line);
    all->addWidget(image);
    all->addWidget(optics);

    connect(unit_, &QComboBox::currentIndexChanged, this, [this](int i) {
        settings_.unit = i;
        Recompute();
    });
    connect(flip_, &QComboBox::currentIndexChanged, this, [this](int i) {
        settings_.flip = i;
        Recompute();
    });
    // textEdited fires for the user's typing but not for setText, so filling the edit from the
    // settings does not come back through this handler.
    connect(imageAngle_, &QLineEdit::textEdited, this, [this] {
        DDX_Double(true, imageAngle_, settings_.imageAngle, 0, 7);
        Recompute();
    });
    connect(cameraButton_, &QPushButton::clicked, this, [this] {
        // A cancelled dialog or an empty choose_ leaves the scale and the texts as they are.
        if (choose_ && choose_()) {
            LoadOptics();
            Recompute();
        }
    });
    settings_.UpdateRegistry(false);
    LoadOptics();
    ShowSettings();
    Recompute();
}

// Refreshes the scale and the two optics labels but not the measured texts, so callers follow it
// with Recompute.
void CMeasureWindow::LoadOptics() {
    const CPrcOptics optics;
    optics.GetPixelArcSec(&arcSecX_, &arcSecY_);
    focal_->setText(QString::fromStdString(MeasureFocalLengthText(optics.GetFocLen())));
    camera_->setText(QString::fromStdString(MeasureCameraText(optics.GetCameraPixel() != 0, arcSecX_, arcSecY_,
                                                              optics.GetVendor(), optics.GetDispCamera())));
}

void CMeasureWindow::ShowSettings() {
    // setCurrentIndex would otherwise run the handlers above. With a stored unit of 5 the box gets
    // -1 and shows no choice, and the handler would then write that -1 into the settings; blocked,
    // they keep the 5.
    const QSignalBlocker a(unit_), b(flip_);
    unit_->setCurrentIndex(settings_.unit >= 0 && settings_.unit <= 2 ? settings_.unit : -1);
    flip_->setCurrentIndex(settings_.flip >= 0 && settings_.flip <= 2 ? settings_.flip : -1);
    double angle = settings_.imageAngle;
    DDX_Double(false, imageAngle_, angle, 0, 7);
}

// Works from settings_, not from the controls, so a handler has to store its new value before
// calling this.
void CMeasureWindow::Recompute() {
    const MeasureTexts t = MeasureLine(Start(), End(), arcSecX_, arcSecY_, settings_);
    points_->setText(QString::fromStdString(t.points));
    distance_->setText(QString::fromStdString(t.distance));
    angle_->setText(QString::fromStdString(t.angle));
}

void CMeasureWindow::ShowFor(const CLumivexDoc* doc, Point start, Point end) {
    CDlgMeasure::ShowFor(doc, start, end);
    showNormal();
    Recompute();
}

void CMeasureWindow::SetPoints(Point start, Point end) {
    CDlgMeasure::SetPoints(start, end);
    Recompute();
}

bool CMeasureWindow::IsShownFor(const CLumivexDoc* doc) const { return CDlgMeasure::IsShownFor(doc) && isVisible(); }

void CMeasureWindow::HideFor(const CLumivexDoc* doc) {
    // Read before the base call, which may change the binding. The null test matters because an
    // unbound window could otherwise match a null document and be hidden.
    const bool bound = doc != nullptr && BoundDocument() == doc;
    CDlgMeasure::HideFor(doc);
    if (bound) hide();
}

void CMeasureWindow::ReloadSettings() {
    CDlgMeasure::ReloadSettings();
    settings_.UpdateRegistry(false);
    LoadOptics();
    ShowSettings();
    Recompute();
}

void CMeasureWindow::UpdateRegistry(int bSave, const char* /*section*/) {
    // The caller's section is ignored in favour of the window's own. Only saving passes through to
    // settings_ here; loading them is done by the constructor and ReloadSettings.
    CQorDialog::UpdateRegistry(bSave, MeasureSettings::kSection);
    if (bSave) settings_.UpdateRegistry(true);
}

}  // namespace lumivex
