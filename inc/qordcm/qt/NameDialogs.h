// The new-image and name dialogs: thin themed faces over the rules of
// NameDialogModels.h. The callers fill the public members before exec()
// and read them after OK. A title is unique when no open document has it
// (CQorDoc::IsUniqueTitle) unless the caller gives its own test.
#pragma once

#include "qordcm/Export.h"
#include "qordcm/NameDialogModels.h"

#include "qorcst/qt/QorDialog.h"

#include <string>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace lumivex {

class CDeltaSpin;

// The new-document dialog (7008). The size shows clamped to 1 ... 10000 but
// a larger entry is accepted; the position lives in "Dialog\CreateNew".
class QORDCM_EXPORT CDlgCreateNew : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7008;
    explicit CDlgCreateNew(QWidget* parent = nullptr);

    std::string m_strTitle;
    int m_bColor = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
    TitleTest m_unique;

    QLineEdit* TitleEdit() const noexcept { return title_; }
    QLineEdit* WidthEdit() const noexcept { return width_; }
    QLineEdit* HeightEdit() const noexcept { return height_; }
    QRadioButton* ColourButton() const noexcept { return colour_; }
    QRadioButton* MonoButton() const noexcept { return mono_; }

    void accept() override;

protected:
    bool OnInitDialog() override;
    void UpdateRegistry(int bSave, const char* section) override;

private:
    QLineEdit* title_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QRadioButton* colour_ = nullptr;
    QRadioButton* mono_ = nullptr;
};

// The name of a file (duplicate, rename) or a folder (rename, new folder),
// template 7013; after OK m_strName holds the trimmed, accepted name.
class QORDCM_EXPORT CDlgEditFileName : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7013;
    explicit CDlgEditFileName(const std::string& caption, QWidget* parent = nullptr);
    CDlgEditFileName(const std::string& caption, bool folderMode, QWidget* parent);

    std::string m_strName;
    std::string m_strCaption;
    bool m_bFolder = false;

    QLineEdit* NameEdit() const noexcept { return name_; }
    QLabel* NameLabel() const noexcept { return label_; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void Build();
    QLineEdit* name_ = nullptr;
    QLabel* label_ = nullptr;
};

// A title for a new image (7005). CheckValue is for the callers; OK does
// not call it.
class QORDCM_EXPORT CDlgNewImage : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7005;
    explicit CDlgNewImage(QWidget* parent = nullptr);
    CDlgNewImage(unsigned templateId, QWidget* parent);

    std::string m_strTitle;
    std::string m_strCaption;
    TitleTest m_unique;

    virtual int CheckValue();
    QLineEdit* TitleEdit() const noexcept { return title_; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    void UpdateRegistry(int bSave, const char* section) override;
    virtual void Exchange(bool save);
    QLineEdit* title_ = nullptr;
};

// A title and a size (7006); CheckValue tests the size only.
class QORDCM_EXPORT CDlgNewImageWithSize : public CDlgNewImage {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7006;
    explicit CDlgNewImageWithSize(QWidget* parent = nullptr);

    int m_nWidth = 0;
    int m_nHeight = 0;

    int CheckValue() override;
    QLineEdit* WidthEdit() const noexcept { return width_; }
    QLineEdit* HeightEdit() const noexcept { return height_; }
    CDeltaSpin* WidthSpin() const noexcept { return widthSpin_; }
    CDeltaSpin* HeightSpin() const noexcept { return heightSpin_; }

protected:
    void Exchange(bool save) override;

private:
    void Step(int& value, int delta);
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    CDeltaSpin* widthSpin_ = nullptr;
    CDeltaSpin* heightSpin_ = nullptr;
};

// A new image or the active one as the target (7007); the target is kept
// under "Active" in "Dialog\NewImageOrActive".
class QORDCM_EXPORT CDlgNewImageOrActive : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 7007;
    explicit CDlgNewImageOrActive(QWidget* parent = nullptr);

    std::string m_strTitle;
    int m_nTarget = -1;
    std::string m_strCaptionPrefix;
    TitleTest m_unique;

    int CheckValue();
    QLineEdit* TitleEdit() const noexcept { return title_; }
    QRadioButton* NewButton() const noexcept { return newImage_; }
    QRadioButton* ActiveButton() const noexcept { return active_; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    void UpdateRegistry(int bSave, const char* section) override;

private:
    void Exchange(bool save);
    void UpdateEnabling();
    QLineEdit* title_ = nullptr;
    QLabel* label_ = nullptr;
    QRadioButton* newImage_ = nullptr;
    QRadioButton* active_ = nullptr;
};

}  // namespace lumivex
