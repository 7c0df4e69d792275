// The seven save option dialogs (library qorios, Qt): CQorDialogs
// over the rules of qorios/SaveOptionForms.h. A caller sets the value
// members, runs the dialog and on OK reads them back; the dialogs store only
// their window position ("Dialog\SaveFits" ..., the SBIG dialog sharing the
// FITS dialog's). InstallFileWriteDialogs gives the front these dialogs and
// the conversion question as its FileWriteUi.
#pragma once

#include "qorios/Export.h"

#include "qorios/SaveOptionForms.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorDialog.h"

#include <string>

class CImage;
class QButtonGroup;
class QImage;

namespace lumivex {

class QORIOS_EXPORT CDlgSaveFits : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSaveFits(QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

    int m_nBitsIndex = 0;  // 0..3: 8, 16, 32, 64 bits
    int m_nDataKind = 0;   // 0 integer, 1 real
    // Follows the sign rule of the FITS BITPIX keyword: positive for integers, negative for
    // floating point. The default -32 is 32-bit real, which the two members above would spell as
    // index 2 with kind 1.
    int m_nBitsPixel = -32;

    QButtonGroup* KindGroup() const noexcept { return kind_; }
    QButtonGroup* BitsGroup() const noexcept { return bits_; }

protected:
    bool OnInitDialog() override;

private:
    // FITS defines floating-point samples at 32 and 64 bits only, so which bit choices make sense
    // depends on the kind: with real data, indexes 0 and 1 name no valid format.
    void ApplyEnabling();
    // Neither group has an initial value here, so the constructor must set both before an accessor
    // hands them out.
    QButtonGroup* kind_;
    QButtonGroup* bits_;
};

class QORIOS_EXPORT CDlgSaveBmp : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSaveBmp(QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // Holds the bit count itself, not a button index.
    int m_nBitsPixel = 24;

protected:
    bool OnInitDialog() override;

private:
    QButtonGroup* bits_;
};

class QORIOS_EXPORT CDlgSaveGif : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSaveGif(QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    int m_nType = 2;
    CQorComboBox* TypeBox() const noexcept { return combo_; }

protected:
    bool OnInitDialog() override;

private:
    CQorComboBox* combo_;
};

// The edit-and-slider pair of the JPEG quality and the PNG compression.
class QORIOS_EXPORT CDlgSaveJpeg : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSaveJpeg(QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // Check the scale before handing this value to CJpeg::Write, whose quality runs from 0 to 100:
    // there 7 means very coarse compression.
    int m_nQuality = 7;
    int m_bProgressive = 0;
    // The edit and the slider show one value, and a Qt slider signals a change made by code just
    // as it does a drag. A handler that copies one control into the other has to tell its own
    // write from the user's, or the text being typed can be rewritten.
    int m_bUpdating = 0;
    CQorEdit* Edit() const noexcept { return edit_; }
    CQorSlider* Slider() const noexcept { return slider_; }
    CQorCheckBox* Progressive() const noexcept { return check_; }

protected:
    bool OnInitDialog() override;

private:
    CQorEdit* edit_;
    CQorSlider* slider_;
    CQorCheckBox* check_;
};

class QORIOS_EXPORT CDlgSavePng : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSavePng(QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // PNG is lossless, so this trades file size against time and leaves the pixel values alone,
    // unlike the JPEG quality.
    int m_nCompression = 0;
    int m_bInterlace = 0;
    int m_nBitsIndex = -1;  // 0 8 bits, 1 16 bits
    int m_bUpdating = 0;
    CQorEdit* Edit() const noexcept { return edit_; }
    CQorSlider* Slider() const noexcept { return slider_; }
    CQorCheckBox* Interlace() const noexcept { return check_; }
    QButtonGroup* BitsGroup() const noexcept { return bits_; }

protected:
    bool OnInitDialog() override;

private:
    CQorEdit* edit_;
    CQorSlider* slider_;
    CQorCheckBox* check_;
    QButtonGroup* bits_;
};

class QORIOS_EXPORT CDlgSSbig : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSSbig(QWidget* parent = nullptr);
    // As the position is shared, moving this dialog also changes where the FITS dialog next
    // appears.
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    std::string m_strType;
    int m_bCompression = 0;
    CQorCheckBox* Compression() const noexcept { return check_; }

protected:
    bool OnInitDialog() override;

private:
    CQorStatic* type_;
    CQorCheckBox* check_;
};

class QORIOS_EXPORT CDlgSaveTiff : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgSaveTiff(QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // The indexes are positions in the controls, with -1 for no selection as in QComboBox and
    // QButtonGroup; the members from m_nBitsPixel on hold the values themselves. Don't mix them:
    // index 0 is a first choice, not a bit count.
    int m_nCompressIndex = -1;
    int m_nByteOrderIndex = -1;
    int m_nBitsIndex = -1;
    int m_nBitsPixel = 8;
    int m_nCompress = 0;
    // A TIFF header states its own byte order, so this choice alters the stored bytes but not the
    // pixels read back.
    int m_nByteOrder = 0;
    CQorComboBox* CompressBox() const noexcept { return combo_; }
    QButtonGroup* OrderGroup() const noexcept { return order_; }
    QButtonGroup* BitsGroup() const noexcept { return bits_; }

protected:
    bool OnInitDialog() override;

private:
    CQorComboBox* combo_;
    QButtonGroup* order_;
    QButtonGroup* bits_;
};

// A save that reaches these dialogs must run in the GUI thread while the QApplication exists.
QORIOS_EXPORT void InstallFileWriteDialogs();

}  // namespace lumivex
