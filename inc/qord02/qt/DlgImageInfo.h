// The image information window: the file and exposure list and the image
// list built by ImageInfoBuilder, the pixel statistics and the evaluation
// value on request, the copy of both lists and the FITS header editor. The
// creator sets m_pImage, m_hProgressWnd and m_strTitle, runs it modally and
// reads m_bHeaderChanged.
#pragma once

#include "qord02/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorcst/qt/QorDialog.h"

#include <string>

class CZylImage;
class QListWidget;
class QPushButton;

class QORD02_EXPORT CDlgImageInfo : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9000;
    enum : int { kFileList = 1003, kImageList = 1004, kEval = 1006, kPixel = 1005, kCopy = 1041, kHeader = 1040 };
    explicit CDlgImageInfo(QWidget* parent = nullptr);
    ~CDlgImageInfo() override;

    CZylImage* m_pImage = nullptr;
    std::string m_strTitle;
    int m_bHeaderChanged = 0;
    lumivex::msg::WindowHandle m_hProgressWnd{};

    QListWidget* FileList() const noexcept { return files_; }
    QListWidget* ImageList() const noexcept { return image_; }
    void OnInformationPixel();
    // SHIFT gives the guiding value, else the focus value.
    void OnInformationEval(Qt::KeyboardModifiers modifiers);
    void OnInformationCopy();
    void OnInformationHeader();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    QListWidget* files_ = nullptr;
    QListWidget* image_ = nullptr;
    QPushButton* pixel_ = nullptr;
    QPushButton* eval_ = nullptr;
    QPushButton* close_ = nullptr;
};
