// The FITS header editor's windows: CDlgEditHeader shows the cards of a
// header copy in a two-column list (drawn by its delegate in the system's
// fixed-pitch font) with edit, add, delete, move and copy buttons over a
// HeaderEditModel; CDlgEditHeaderEdit is the one-line editor of a card.
// The creator copies m_header back when the dialog ends with OK and
// m_bModified is set.
#pragma once

#include "qord02/Export.h"
#include "qord02/HeaderEditModel.h"

#include "qorcst/qt/QorDialog.h"

#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumivex {
class ImageHistoryNode;
}

// Draws one card: its first 30 characters, a grey separator, the rest.
class QORD02_EXPORT CHeaderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The x of the separator from the item's left edge.
    static int SeparatorX(const QFontMetrics& metrics);
};

class QORD02_EXPORT CDlgEditHeaderEdit : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9002;
    static constexpr int kEdit = 9;
    explicit CDlgEditHeaderEdit(QWidget* parent = nullptr);
    ~CDlgEditHeaderEdit() override;

    std::string m_strValue;
    std::string m_strCaption;
    // Why the typed text may not be kept (empty when it may): at OK a
    // refused text is told by a message and the editor stays open with it.
    std::function<std::string(const std::string& text)> m_refusal;
    QLineEdit* Edit() const noexcept { return edit_; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    QLineEdit* edit_ = nullptr;
};

class QORD02_EXPORT CDlgEditHeader : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9001;
    enum : int { kList = 1023, kCopy = 8, kEdit = 3, kDelete = 4, kNew = 6, kUp = 5, kDown = 7 };
    explicit CDlgEditHeader(QWidget* parent = nullptr);
    ~CDlgEditHeader() override;

    // Filled by the creator before the run; m_header is the model's copy.
    CHeader& m_header;
    std::shared_ptr<lumivex::ImageHistoryNode> m_pHistory;
    std::string m_strTitle;
    int Modified() const noexcept { return model_.bModified; }

    lumivex::dlg::HeaderEditModel& Model() noexcept { return model_; }
    QListWidget* List() const noexcept { return list_; }
    // The line editor's answer for a test; null asks the user.
    void SetEditorAnswer(std::function<bool(CDlgEditHeaderEdit&)> answer) { answer_ = std::move(answer); }

    void OnEditHeaderEdit();
    void OnEditHeaderNew();
    void OnEditHeaderDel();
    void OnEditHeaderUp();
    void OnEditHeaderDown();
    // The cards, or with CTRL and SHIFT the history (with ALT as well its
    // escapes decoded), to the clipboard.
    void OnEditHeaderCopy(Qt::KeyboardModifiers modifiers);
    void ButtonEnableStatus();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    // `replaced` is the card an edit changes, null for a new card.
    bool RunEditor(const char* caption, std::string& text, const std::string* replaced);
    void Refill();

    lumivex::dlg::HeaderEditModel model_;
    std::function<bool(CDlgEditHeaderEdit&)> answer_;
    QListWidget* list_ = nullptr;
    // By control id: kCopy is the highest.
    QPushButton* buttons_[kCopy + 1] = {};
    bool filling_ = false;
};
