// The themed control family: standard widgets painted by the shared style,
// each kept under its own name with the few behaviours of its own.
//
// A member takes its colour scheme when it is made (CQorDialogBase); the
// dialog that holds it gives it the dark style or leaves the platform's. No
// binding step is needed: the widgets are the controls.
#pragma once

#include "qorcst/Export.h"
#include "qorcst/ControlModels.h"
#include "qorcst/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QStandardItemModel;

namespace lumivex {

// --- Art of the tile sheets ---

QImage MakeCheckTiles(bool radio);  // 26 x 39: (unchecked, checked) x (normal, pushed, disabled)
// One tile's art drawn straight at another size, in place of stretching the
// 13 x 13 tile, so that its one-pixel lines stay sharp.
QORCST_EXPORT void PaintCheckTile(QPainter& p, const QRect& r, bool radio, int column, int row);
QImage MakeSpinTiles();   // 34 x 33: (up, down) of 17 x 11 x 3 rows
QImage MakeComboTiles();  // 16 x 48: normal, pressed, disabled

// --- Buttons ---

class QORCST_EXPORT CQorButton : public QPushButton, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorButton(const QString& text = {}, QWidget* parent = nullptr);

    // The colours the dialogs pass: background, foreground, disabled, focus
    // and the bevel. Background and bevel are only kept.
    void SetColours(Colour bg, Colour fg, Colour disabled, Colour focus, int bevel);
    Colour GetBGColor() const noexcept { return m_bg; }
    Colour GetFGColor() const noexcept { return m_fg; }
    Colour GetDisabledColor() const noexcept { return m_disabled; }
    Colour GetFocusColor() const noexcept { return m_focus; }
    int GetBevel() const noexcept { return m_bevel; }

    // Drawn pressed whatever the real state (a toggle look).
    void SetPush(bool push);
    bool GetPush() const noexcept { return m_push; }
    // The elevation shield at the left of the face.
    void SetShield(bool shield);
    bool GetShield() const noexcept { return m_shield; }
    // The icon at its display size; its grey copy for the disabled look is
    // made now from the colours stored at this moment. Without one, the
    // button's own icon (QAbstractButton::setIcon) shows at its icon size.
    void SetIcon(const QImage& icon, QSize size);
    const QImage& GrayIcon() const noexcept { return m_grayIcon; }
    // Without the multi-line style the caption stays on one line.
    void SetMultiLine(bool multiLine);

    // Every pixel of the colour to replace or of the icon green becomes the
    // replacement; the mask (alpha) is kept.
    static QImage MakeGrayIcon(const QImage& icon, Colour replace, Colour replacement);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Colour m_bg = 0, m_fg = theme::kText, m_disabled = theme::kDisabledText, m_focus = theme::kText;
    int m_bevel = 1;
    bool m_push = false;
    bool m_shield = false;
    bool m_multiLine = false;
    QImage m_icon;
    QImage m_grayIcon;
    QSize m_iconSize;
};

class QORCST_EXPORT CQorBitmapButton : public QPushButton {
    Q_OBJECT
public:
    explicit CQorBitmapButton(QWidget* parent = nullptr);
    // Up, down, focus, disabled, checked; the up image is required. False
    // when it is missing (the others are not tried) or any other given one is.
    bool LoadBitmaps(const QImage& up, const QImage& down = {}, const QImage& focus = {}, const QImage& disabled = {},
                     const QImage& checked = {});
    void SizeToContent();
    void SetCheck(int check) {
        m_check = check;
        update();
    }
    int GetCheck() const noexcept { return m_check; }
    // The image shown now, -1 for none.
    int CurrentSlot() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<QImage, 5> m_images;
    int m_check = 0;
};

class QORCST_EXPORT CQorCheckBox : public QCheckBox, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    // The x where the caption starts.
    int GetLengthTextLeft() const { return height() + 3; }
};

class QORCST_EXPORT CQorRadioButton : public QRadioButton, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorRadioButton(const QString& text = {}, QWidget* parent = nullptr);
};

// --- Edit, combo and list boxes ---

// The property that marks a line edit read as a number (an int, non-zero),
// set by the number exchanges for their check at OK.
inline constexpr const char* kNumberFieldProperty = "lumivexNumberKind";

// A field takes typing as a text field does: a text the dialog writes back
// while the user types (a value clamped to its range, a refilled empty
// field) waits until the field loses the focus or Return is pressed, so the
// caret and the characters typed stay as the user left them. Dropping
// characters that cannot belong to a number is shown at once. A number
// field whose text holds no digit keeps it when Return is pressed or a
// button takes the keyboard: the dialog's OK then refuses the field rather
// than take the value written meanwhile without a word.
class QORCST_EXPORT CQorEdit : public QLineEdit, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorEdit(QWidget* parent = nullptr);
    // Whether a written-back text waits for the end of the typing.
    bool HasPendingText() const noexcept { return m_hasPending; }
    // Shows the text that waits, if any.
    void CommitPendingText();

protected:
    bool event(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A number field whose text holds no digit.
    bool LeftWithoutNumber() const;

    struct Typed {
        QString text;
        int cursor = 0;
        int selStart = -1;
        int selLength = 0;
    };
    int m_userDepth = 0;
    bool m_typedSeen = false;
    Typed m_typed;
    bool m_hasPending = false;
    bool m_committing = false;
    QString m_pending;
};

// An edit with colours of its own: the background of a palette role (light
// scheme) or the dark face, and a text colour.
class QORCST_EXPORT CQorEditPixel : public CQorEdit {
    Q_OBJECT
public:
    explicit CQorEditPixel(QPalette::ColorRole background = QPalette::Base, QWidget* parent = nullptr);
    void SetTextColor(Colour colour, int redraw);
    Colour TextColor() const noexcept { return m_text; }

private:
    void ApplyColours();
    QPalette::ColorRole m_role;
    Colour m_text;
};

// A multi-line text display: the text without a caret or selection.
class QORCST_EXPORT CQorMultiLineEdit : public QTextEdit, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorMultiLineEdit(QWidget* parent = nullptr);
};

// Rich text with the dark colours and an exact line height of 115 % of the
// font's height.
class QORCST_EXPORT CQorRichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    explicit CQorRichEditCtrl(QWidget* parent = nullptr);
    void SetColorScheme(int scheme);
    int GetColorScheme() const noexcept { return m_scheme; }
    // The line height every paragraph gets, in pixels.
    int LineSpacing() const;

private:
    void ApplyLineSpacing();
    int m_scheme;
    bool m_applying = false;
};

class QORCST_EXPORT CQorComboBox : public QComboBox, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorComboBox(QWidget* parent = nullptr);
};

// A list whose items take colours by row index; the colours stay with the
// index when rows are inserted or deleted.
class QORCST_EXPORT CQorListBox : public QListWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorListBox(QWidget* parent = nullptr);
    void SetTextContext(unsigned index, const ItemContext& colours);
    void ClearItemContext();
    const ListItemColours& Colours() const noexcept { return m_colours; }

private:
    ListItemColours m_colours;
};

// A list of check boxes whose rows can be disabled one by one.
class QORCST_EXPORT CQorCheckListBox : public QListWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorCheckListBox(QWidget* parent = nullptr);
    int AddString(const QString& text);
    void SetCheck(int row, int check);
    int GetCheck(int row) const;
    void Enable(int row, bool enable);
    bool IsEnabled(int row) const;
};

// --- List view, header, row header ---

// The column header: one enable flag per column. A click on a disabled
// column is swallowed; its divider still drags.
class QORCST_EXPORT CQorHeaderCtrl : public QHeaderView, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorHeaderCtrl(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;

    int* GetItemParamPtr(int index) { return m_flags.GetItemParamPtr(index); }
    bool IsEnableItem(int index) const { return m_flags.IsEnableItem(index); }
    void SetEnableItem(int index, bool enable);
    const HeaderFlags& Flags() const noexcept { return m_flags; }
    int HeldColumn() const noexcept { return m_held; }
    // Whether a point lies on a divider between two columns.
    bool OnDivider(const QPoint& p) const;
    // Sees every mouse move, press and release before the header does.
    void SetMouseHook(std::function<void(QMouseEvent*)> hook) { m_hook = std::move(hook); }

protected:
    bool viewportEvent(QEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    HeaderFlags m_flags;
    std::function<void(QMouseEvent*)> m_hook;
    int m_held = -1;
    bool m_dividerPress = false;
};

// A report-style list: rows of texts, the themed header, row colours.
class QORCST_EXPORT CQorListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CQorListCtrl(QWidget* parent = nullptr);

    int InsertColumn(int column, const QString& heading, int width = 80);
    int InsertItem(int row, const QString& text);
    bool DeleteItem(int row);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const;
    bool SetItemData(int row, long long data);
    long long GetItemData(int row) const;
    // The check-box style: the first column carries a check box, and a
    // disabled list keeps its text light.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const noexcept { return m_checkBoxes; }
    CQorHeaderCtrl* GetHeaderCtrl() const noexcept { return m_header; }
    QStandardItemModel* Items() const noexcept { return m_model; }
    int GetColorScheme() const noexcept { return m_scheme; }
    int TopIndex() const;

protected:
    int m_scheme;

private:
    QStandardItemModel* m_model;
    CQorHeaderCtrl* m_header;
    bool m_checkBoxes = false;
};

class CRowHeaderCtrl;

// The list of target files: header tips, the view<->model row mapping and a
// row header kept in step with its vertical scrolling.
class QORCST_EXPORT CQorListTargetCtrl : public CQorListCtrl {
    Q_OBJECT
public:
    explicit CQorListTargetCtrl(QWidget* parent = nullptr);

    void SetRowHeader(CRowHeaderCtrl* rowHeader, int rowHeight);
    void SetEnableToolTip(bool enable) { m_tips = enable; }
    bool GetEnableToolTip() const noexcept { return m_tips; }
    void SetHeaderInfo(int column, int value, const std::string& text);
    int GetFocusedItem() const;
    int SetCurSel(int row);
    long long GetModelIndex(int row) const { return GetItemData(row); }
    void SetViewModelIndex(int row, long long modelIndex) { SetItemData(row, modelIndex); }
    int GetViewIndex(long long modelIndex) const;
    // The tip text last given to the tool tip, and how often it was given.
    const std::string& LastTip() const noexcept { return m_tip.Last(); }
    int TipRelays() const noexcept { return m_relays; }

private:
    void HeaderMouse(QMouseEvent* e);
    void FollowScroll();
    CRowHeaderCtrl* m_rowHeader = nullptr;
    int m_rowHeight = 0;
    bool m_tips = true;
    std::vector<HeaderItem> m_headerItems;
    HeaderTipState m_tip;
    int m_relays = 0;
};

// The row header beside the target list: one shaded caption per row, no
// scroll bars of its own.
class QORCST_EXPORT CRowHeaderCtrl : public CQorListCtrl, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CRowHeaderCtrl(QWidget* parent = nullptr);
    void SetItemHeight(int pixels);
    // Scrolls so that the row is at the top; out-of-range rows are ignored.
    void SetTopIndex(int row);
};

// --- Slider, spin button, progress bar, scroll bar, tabs ---

// A track bar with pointer thumbs, evenly spread ticks and a selection range.
class QORCST_EXPORT CQorSlider : public QSlider, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    void EnableSelectionRange(bool on) {
        m_selRange = on;
        update();
    }
    bool SelectionRangeEnabled() const noexcept { return m_selRange; }
    void SetSelection(int start, int end) {
        m_selStart = start;
        m_selEnd = end;
        update();
    }
    int SelectionStart() const noexcept { return m_selStart; }
    int SelectionEnd() const noexcept { return m_selEnd; }

private:
    bool m_selRange = false;
    int m_selStart = 0;
    int m_selEnd = 0;
};

// A spin box whose pressed half looks pressed until the pointer leaves it.
class QORCST_EXPORT CQorSpinButton : public QSpinBox, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorSpinButton(QWidget* parent = nullptr);
    int PressedHalf() const noexcept { return m_half; }
    bool Pressed() const noexcept { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_half = -1;
    bool m_pressed = false;
};

class QORCST_EXPORT CQorProgressCtrl : public QProgressBar, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorProgressCtrl(QWidget* parent = nullptr);
};

class QORCST_EXPORT CQorScrollBar : public QScrollBar, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorScrollBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
};

class QORCST_EXPORT CQorTabCtrl : public QTabWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorTabCtrl(QWidget* parent = nullptr);
};

// --- Statics and group frames ---

// A text whose disabled look has a dark shadow one pixel right and down.
class QORCST_EXPORT CQorStatic : public QLabel, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorStatic(const QString& text = {}, QWidget* parent = nullptr);
    // Sets the text and shows it at once.
    void SetWindowTextW(const QString& text);
};

// A vertical separator: a black line and a grey one beside it.
class QORCST_EXPORT CQorStaticBorder : public QFrame, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorStaticBorder(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// An etched group frame with its caption in the frame line.
class QORCST_EXPORT CQorGroupBox : public QGroupBox, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorGroupBox(const QString& title = {}, QWidget* parent = nullptr);
    // The caption's alignment bits (BS_LEFT 0x100, BS_RIGHT 0x200, BS_CENTER
    // 0x300): any of them centres the caption, none puts it at x = 6.
    void SetAlignmentBits(unsigned bits);
    unsigned AlignmentBits() const noexcept { return m_bits; }

private:
    unsigned m_bits = 0;
};

// A caption centred on a horizontal rule.
class QORCST_EXPORT CQorGroupTitle : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorGroupTitle(const QString& text = {}, QWidget* parent = nullptr);
    QString Text() const { return m_text; }
    void SetText(const QString& text) {
        m_text = text;
        update();
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// A caption on a shaded band.
class QORCST_EXPORT CQorGroupTitle2 : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorGroupTitle2(const QString& text = {}, QWidget* parent = nullptr);
    QString Text() const { return m_text; }
    void SetText(const QString& text) {
        m_text = text;
        update();
    }
    // The band: 1.5 x the height of "■" in the control's font.
    int GetHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

}  // namespace lumivex

using lumivex::CQorBitmapButton;
using lumivex::CQorButton;
using lumivex::CQorCheckBox;
using lumivex::CQorCheckListBox;
using lumivex::CQorComboBox;
using lumivex::CQorEdit;
using lumivex::CQorEditPixel;
using lumivex::CQorGroupBox;
using lumivex::CQorGroupTitle;
using lumivex::CQorGroupTitle2;
using lumivex::CQorHeaderCtrl;
using lumivex::CQorListBox;
using lumivex::CQorListCtrl;
using lumivex::CQorListTargetCtrl;
using lumivex::CQorMultiLineEdit;
using lumivex::CQorProgressCtrl;
using lumivex::CQorRadioButton;
using lumivex::CQorRichEditCtrl;
using lumivex::CQorScrollBar;
using lumivex::CQorSlider;
using lumivex::CQorSpinButton;
using lumivex::CQorStatic;
using lumivex::CQorStaticBorder;
using lumivex::CQorTabCtrl;
using lumivex::CRowHeaderCtrl;
