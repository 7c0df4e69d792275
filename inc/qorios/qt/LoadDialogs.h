// The file front's four small dialogs (library qorios, Qt): thin
// faces on CQorDialog over the front's models (ReadParam.h,
// ByteImageLayout.h, FileIoUi.h). InstallFileIoDialogs gives the front the
// Photo CD, byte-image and DNG message dialogs as its handlers.
#pragma once

#include "qorios/Export.h"

#include "qorios/FileIoUi.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorDialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

// The Photo CD resolution (1 to 5).
class QORIOS_EXPORT CDlgLoadPcd : public CQorDialog {
    Q_OBJECT
public:
    CDlgLoadPcd(const std::string& path, int resolution, QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    int Resolution() const noexcept { return resolution_; }
    CQorComboBox* ResolutionBox() const noexcept { return combo_; }

    void accept() override;

private:
    std::string path_;
    int resolution_;
    CQorComboBox* combo_;
};

// The layout of a headerless raw pixel file.
class QORIOS_EXPORT CDlgLoadRaw : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgLoadRaw(const std::string& path, QWidget* parent = nullptr);
    void UpdateRegistry(int bSave, const char* section) override;
    // The form as the controls hold it.
    ByteImageForm Form() const;
    void SetForm(const ByteImageForm& form);
    // False when the file could not be opened (the dialog then rejects on
    // showing, after its message).
    bool FileFound() const noexcept { return fileSize_ >= 0; }
    std::int64_t FileSize() const noexcept { return fileSize_; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    std::string path_;
    std::int64_t fileSize_ = -1;
};

// How FITS data that do not fit the target bit depth are converted: choice 0
// clips to the range, 1 compresses all pixels into it; -1 none.
class QORIOS_EXPORT CDlgChangeBitsFits : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgChangeBitsFits(QWidget* parent = nullptr);
    // The radio index; set before showing, read after OK.
    int m_nMethod = -1;
    // What clipping loses, a line each, shown above the choice (control
    // 1050, hidden without losses); set before showing.
    void SetClipLosses(const std::vector<std::string>& losses);

    void accept() override;

protected:
    bool OnInitDialog() override;
};

// "The DNG converter is needed" with a button that opens its download page
// (IO "DngConverterDownloadUrl"; the button is disabled while none is set).
class QORIOS_EXPORT CDlgDngMessage : public CQorDialog {
    Q_OBJECT
public:
    CDlgDngMessage(const std::string& first, const std::string& second, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};

// Installs the Photo CD, byte-image and DNG message dialogs as the front's
// handlers (the message box stays as installed).
QORIOS_EXPORT void InstallFileIoDialogs();

// The texts of the Photo CD resolutions 1 to 5 (the reader's own).
QORIOS_EXPORT std::string PhotoCdResolutionText(int resolution);

}  // namespace lumivex

using lumivex::CDlgChangeBitsFits;
using lumivex::CDlgDngMessage;
using lumivex::CDlgLoadPcd;
using lumivex::CDlgLoadRaw;
