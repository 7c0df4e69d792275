// The new-image title dialog ("新規画像"): asks the title of the new document
// a batch composite is written into. The caller sets the proposed title and
// optionally the caption, shows the dialog and reads the title after OK.
// OK takes any title of at most 128 characters; CheckValue tells whether it
// is free among the open documents (without regard to case) and otherwise
// says so (7100).
#pragma once

#include "qordbt/Export.h"

#include "qorcst/qt/QorDialog.h"

#include <functional>
#include <string>

class QLineEdit;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBcpNewImage : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11000;
    static constexpr int kMaxTitle = 128;
    static constexpr const char* kSection = "Dialog\\BcpNewImage";
    enum : int { kStcTitle = 1000, kEdtTitle = 1001 };
    using TitleTest = std::function<bool(const std::string&)>;

    explicit CDlgBcpNewImage(QWidget* parent = nullptr);
    CDlgBcpNewImage(unsigned templateId, QWidget* parent);
    ~CDlgBcpNewImage() override;

    std::string m_strTitle;
    // Replaces the caption when not empty.
    std::string m_strCaption;

    // Whether a title is free; by default no open document has it.
    void SetTitleTest(TitleTest test) { unique_ = std::move(test); }
    // The edit into the title (save) or back; a title over 128 characters
    // is refused with a message.
    bool DoDataExchange(bool save);
    virtual int CheckValue();
    void UpdateRegistry(int bSave, const char* section) override;
    QLineEdit* Edit() const noexcept { return edit_; }
    // OK: the exchange, and the dialog ends when it succeeded.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* edit_ = nullptr;
    TitleTest unique_;
};

}  // namespace lumivex::bt
