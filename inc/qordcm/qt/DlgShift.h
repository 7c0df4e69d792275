// The shift dialogs of Metcalf stacking and the field-of-view calculator:
// CDlgShift (motion and optics), CDlgShiftMotion (motion alone),
// CDlgShiftObject (the object from the element files), CDlgShiftQO8 (the
// combined form with the star-chart choice) and CDlgCalcAngle (focal
// length and camera). Their rules are in qordcm/ShiftDialogModels.h.
#pragma once

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorDialog.h"
#include "qordcm/Ccdlist.h"
#include "qordcm/Export.h"

#include <string>
#include <vector>

class CPrcOptics;
class CSmallBody;
class QButtonGroup;

namespace lumivex {

class CDeltaSpin;

// The motion fields shared by the motion dialogs.
class QORDCM_EXPORT CShiftMotionForm : public QObject {
    Q_OBJECT
public:
    // The form is a plain QObject, not a widget: the dialog and the layout come in from outside,
    // so the same set of motion fields can be part of several dialogs. The control pointers have
    // no initialiser, so this constructor has to set them before Exchange can run.
    CShiftMotionForm(QWidget* dialog, QLayout* layout);
    // As in the other exchanges, save true moves the controls into the members and false fills the
    // controls from them. Members changed while the dialog is open show only after an
    // Exchange(false), and a later Exchange(true) overwrites them.
    void Exchange(bool save);

    // The int members are choices, where -1 stands for nothing chosen and 0 is already a real
    // entry; test for a negative value before using one as an index.
    int m_nUnitTime = -1;
    double m_dMotionRa = 0.0;
    int m_nUnitRa = -1;
    double m_dMotionDc = 0.0;
    int m_nUnitDc = -1;
    double m_dPosDc = 0.0;
    double m_dImageAngle = 0.0;
    int m_nImageFlip = -1;

private:
    // The four combo boxes pair with the four int members and the four edits with the four
    // doubles; a new field needs its member, its control and both directions of Exchange.
    CQorComboBox *unitTime_, *unitRa_, *unitDc_, *flip_;
    CQorEdit *ra_, *dc_, *posDc_, *angle_;
};

class QORDCM_EXPORT CDlgShift : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7020;
    explicit CDlgShift(QWidget* parent = nullptr);
    ~CDlgShift() override;
    void UpdateRegistry(int bSave, const char* section) override;
    // Gives direct access to the form's public members, which the caller fills before exec() and
    // reads after OK, while the dialog object still exists.
    CShiftMotionForm& Motion() { return *motion_; }
    void ShowOptics(const CPrcOptics& optics);
    QString FocalText() const;
    QString CameraText() const;

    // QDialog::accept is virtual, so OK arrives here first; the dialog closes only when the call
    // is passed on to the base class.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnCamera();
    CShiftMotionForm* motion_;
    CQorStatic *focal_, *camera_;
    // Both are 0 until a pixel size is known, so test them before dividing by either.
    double m_dPixelW = 0.0, m_dPixelH = 0.0;
};

class QORDCM_EXPORT CDlgShiftMotion : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7023;
    explicit CDlgShiftMotion(QWidget* parent = nullptr);
    ~CDlgShiftMotion() override;
    void UpdateRegistry(int bSave, const char* section) override;
    CShiftMotionForm& Motion() { return *motion_; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CShiftMotionForm* motion_;
};

class QORDCM_EXPORT CDlgShiftQO8 : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7021;
    explicit CDlgShiftQO8(QWidget* parent = nullptr);
    ~CDlgShiftQO8() override;
    void UpdateRegistry(int bSave, const char* section) override;
    CShiftMotionForm& Motion() { return *motion_; }
    std::string m_strCatalogPath;
    int m_nChoice = 1;  // 0 star-chart matching, 1 entered motion

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CShiftMotionForm* motion_;
    QButtonGroup* choice_;
};

class QORDCM_EXPORT CDlgShiftObject : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7022;
    explicit CDlgShiftObject(QWidget* parent = nullptr);
    ~CDlgShiftObject() override;
    void UpdateRegistry(int bSave, const char* section) override;

    // The set of the kind selected (and m_nObjtype becomes that kind).
    const CSmallBody* GetSelectedSmallBody();
    void SaveSearchStringCombo();
    int DoSearchObject(const std::string& upper, int from, int to);
    // Runs the search button's search.
    void OnSearch();

    // GetSelectedSmallBody writes this member as well as returning a set, so calling it is not a
    // pure query.
    int m_nObjtype = -1;
    // Both sets are read through const pointers and start as null; a set must stay alive as long
    // as the pointer returned by GetSelectedSmallBody is in use.
    const CSmallBody* m_pComets = nullptr;
    const CSmallBody* m_pMinorPlanets = nullptr;
    std::string m_strObject;

    CQorComboBox* KindCombo() const { return kind_; }
    CQorListBox* ObjectList() const { return list_; }
    CQorComboBox* SearchCombo() const { return search_; }

    void accept() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void FillList();
    CQorComboBox* kind_;
    CQorListBox* list_;
    CQorComboBox* search_;
    CQorButton* searchButton_;
};

class QORDCM_EXPORT CDlgCalcAngle : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7009;
    explicit CDlgCalcAngle(QWidget* parent = nullptr);
    ~CDlgCalcAngle() override;
    void UpdateRegistry(int bSave, const char* section) override;

    int m_nPixelMode = -1;
    double m_dFocal = 0.0;
    double m_dPixelW = 0.0, m_dPixelH = 0.0;
    // The camera index has meaning only together with its vendor: after a change of vendor the
    // same number can name another camera, so select the vendor first and the camera second.
    int m_nVendor = -1, m_nCamera = -1;
    int m_nFovUnit = -1, m_nScaleUnit = -1;

    QString ChipText() const;
    QString PixelText() const;
    QString FovText() const;
    QString ScaleText() const;
    // The focal-length spin with its modifiers (delta 0 or less adds).
    void SpinFocal(int delta, bool ctrl, bool shift);
    void SelectVendor(int vendor);
    void SelectCamera(int camera);
    void SetPixelMode(int mode);

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void Exchange(bool save);
    void InitVendorList();
    void InitCameraList();
    void UpdateStatus();
    void UpdateFov();
    // The angle per pixel goes with pixel size over focal length: doubling the focal length halves
    // it. The focal length starts at 0.0, a value that cannot be divided by.
    void UpdateScale();
    CCcdlistDB db_;
    _CAM_CAMERA camera_;
    QButtonGroup* mode_;
    CQorEdit *focal_, *pixelW_, *pixelH_;
    CQorListBox *vendors_, *cameras_;
    CQorComboBox *fovUnit_, *scaleUnit_;
    CQorStatic *chip_, *pixel_, *fov_, *scale_;
};

// Installs these dialogs as the shift's dialog host (ShiftDialogs.h).
QORDCM_EXPORT void InstallShiftDialogFaces();

}  // namespace lumivex
