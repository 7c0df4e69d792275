// The text-drawing tool's dialog: the text, the font (face, style, size)
// and the antialias flag. The caller sets m_strText and m_bAntialias and,
// optionally, the starting font; after OK it reads them and Font(). Cancel
// leaves the text and the flag as the caller set them.
#pragma once

#include "qord02/Export.h"

#include "qorcst/qt/QorDialog.h"
#include "qorimg/ImgDraw.h"

#include <string>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;

class QORD02_EXPORT CDlgTextBox : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9004;
    static constexpr const char* kSection = "Dialog\\TextBox";
    enum : int { kText = 1082, kFace = 1136, kStyle = 1137, kSize = 1138, kAntialias = 1000, kSample = 1092 };
    explicit CDlgTextBox(const LOGFONTW* font = nullptr, QWidget* parent = nullptr);
    ~CDlgTextBox() override;

    std::string m_strText;
    int m_bAntialias = 0;
    // The chosen font: face, height in pixels (negative: the character
    // height), weight 400 or 700 and the italic flag.
    LOGFONTW Font() const;

    QLineEdit* TextEdit() const noexcept { return text_; }
    QFontComboBox* FaceBox() const noexcept { return face_; }
    QComboBox* StyleBox() const noexcept { return style_; }
    QComboBox* SizeBox() const noexcept { return size_; }
    QCheckBox* AntialiasBox() const noexcept { return antialias_; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void UpdateSample();

    LOGFONTW font_;
    QLineEdit* text_ = nullptr;
    QFontComboBox* face_ = nullptr;
    QComboBox* style_ = nullptr;
    QComboBox* size_ = nullptr;
    QCheckBox* antialias_ = nullptr;
    QLabel* sample_ = nullptr;
};
