// The settings dialogs of the matching helper and the pen, and the Bayer
// pattern combo box: thin themed faces over the rules of HelperDialogs.h
// and CfaPatternList.h.
//
// The owners fill the public value members before exec() and read them
// back after OK. Both dialogs keep their window position under their own
// key ("Dialog\Matching", "Dialog\SetPen").
#pragma once

#include "qordcm/Export.h"

#include "qorcim/CFAPattern.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorDialog.h"

#include <memory>

class CZylImage;
class QButtonGroup;

namespace lumivex {

// A spin button that reports each step as the window's delta (up is -1, as
// the dialogs' rules count it) with the SHIFT state of the key or click that
// made it, and leaves its own value alone.
class QORDCM_EXPORT CDeltaSpin : public CQorSpinButton {
    Q_OBJECT
public:
    explicit CDeltaSpin(QWidget* parent = nullptr);
    void stepBy(int steps) override;

signals:
    void deltaPos(int delta, bool shift);

protected:
    QAbstractSpinBox::StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool shift_ = false;
};

class QORDCM_EXPORT CDlgMatching : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7010;

    explicit CDlgMatching(QWidget* parent = nullptr);
    ~CDlgMatching() override;

    int m_nMaxGap = 0;
    int m_bSubPixel = 0;

    // 1 when the gap lies in 0..3000; otherwise message 7180 and 0. The
    // dialog does not call it itself.
    virtual int CheckValue();
    void UpdateRegistry(int bSave, const char* section) override;
    // Moves the values between the controls and the members.
    void UpdateData(bool save);
    void OnDeltaposMtcSpnGap(int delta, bool shift);
    // Takes the values from the controls first.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CQorEdit* gap_;
    CDeltaSpin* spin_;
    CQorCheckBox* subPixel_;
};

class QORDCM_EXPORT CDlgSetPen : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7011;

    explicit CDlgSetPen(QWidget* parent = nullptr);
    ~CDlgSetPen() override;

    double m_dMeanStrong = 0.0;
    int m_nPenType = -1;
    int m_nMeanR = -1;
    int m_nMedianR = -1;

    void UpdateRegistry(int bSave, const char* section) override;
    void UpdateData(bool save);
    // Enables the strength and the mean radius only for the mean pen, the
    // median radius only for the median pen.
    void UpdateStatus();
    void OnDeltaposStpSpnMeanStrong(int delta);
    // Takes the values from the controls first.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CQorEdit* strength_;
    CDeltaSpin* spin_;
    QButtonGroup* type_;
    QButtonGroup* meanR_;
    QButtonGroup* medianR_;
};

// The themed combo box of the colour-filter patterns that fit an image.
class QORDCM_EXPORT CQorComboBoxCFA : public CQorComboBox {
    Q_OBJECT
public:
    explicit CQorComboBoxCFA(QWidget* parent = nullptr);

    // Fills the list for the image; the current pattern.
    CFAPattern MakeCmbList(const std::shared_ptr<CZylImage>& image);
    // Selects nothing; the list index of the current pattern (unchanged
    // when no entry has its text).
    int GetCmbIndex();
    // The selected entry's pattern becomes the current one; FALSE when
    // nothing is selected or its text is no pattern's.
    int GetCFAPatern(CFAPattern* pattern);
    CFAPattern CurrentPattern() const noexcept { return m_Pattern; }
    void SetCurrentPattern(CFAPattern pattern) noexcept { m_Pattern = pattern; }

private:
    CFAPattern m_Pattern = CFAPattern::RGGB;
    int m_nIndex = 0;
};

// Installs the two dialogs as the helpers' dialog host (HelperDialogs.h),
// parented to the active window; once per process.
QORDCM_EXPORT void InstallHelperDialogFaces();

}  // namespace lumivex

using lumivex::CDlgMatching;
using lumivex::CDlgSetPen;
using lumivex::CQorComboBoxCFA;
