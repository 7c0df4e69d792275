// The selection-mask choice (template 1029 "選択マスク設定"): another open
// window's image of this image's size and one plane, or an image file from
// the recent list or the file dialog, checked before it is taken; or no
// mask. The recent files are kept in "Dialog\ImageMaskSelect".
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/DocumentCommands.h"
#include "lumivex/SelectionDialogRules.h"
#include "lumivex/qt/QorDialogAdaptor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgImageMaskSelect : public CQtDocumentDialog<IImageMaskSelectDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1029;
    static constexpr const char* kSection = "Dialog\\ImageMaskSelect";
    using Message = std::function<void(const std::string&)>;
    // The file dialog: a chosen path, or empty.
    using ChooseFile = std::function<std::string(QWidget* parent)>;

    explicit CDlgImageMaskSelect(QWidget* parent = nullptr);

    void Setup(std::shared_ptr<CVmManager> manager, CLumivexDoc* doc, CImageMask* mask, bool recording) override;
    std::shared_ptr<CZylImage> GetWindowImage() const override { return maskImage_; }
    std::string GetFilePath() const override { return maskFile_; }
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

    void SetMessage(Message m) { message_ = std::move(m); }
    void SetChooseFile(ChooseFile c) { choose_ = std::move(c); }
    // The facts of a file the check goes by (its header through the file front).
    static MaskFileFacts FactsOf(const std::string& path);

    QCheckBox* SetBox() const noexcept { return set_; }
    QRadioButton* WindowButton() const noexcept { return window_; }
    QRadioButton* FileButton() const noexcept { return file_; }
    QListWidget* Windows() const noexcept { return list_; }
    QComboBox* Files() const noexcept { return files_; }
    QPushButton* BrowseButton() const noexcept { return browse_; }
    QPushButton* OkButton() const noexcept { return ok_; }

private:
    void Enable();
    void LoadRecent();
    void Browse();
    bool Check(const std::string& path);
    void PutFirst(const std::string& path);

    CLumivexDoc* doc_ = nullptr;
    int width_ = 0, height_ = 0;
    std::shared_ptr<CZylImage> maskImage_;
    std::string maskFile_;
    std::vector<std::shared_ptr<CZylImage>> images_;
    Message message_;
    ChooseFile choose_;
    QCheckBox* set_ = nullptr;
    QRadioButton* window_ = nullptr;
    QRadioButton* file_ = nullptr;
    QListWidget* list_ = nullptr;
    QComboBox* files_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace lumivex
