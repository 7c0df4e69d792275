// The themed family's widgets: their own behaviours; the looks come from the
// shared style.
#include "qorcst/qt/QorControls.h"

#include "qorcst/qt/QorStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace lumivex {

namespace {

QColor C(Colour c) { return ToQColor(c); }
// QRect keeps a size, Rect keeps edges, with right and bottom just outside: QRect(13, 0, 13, 13)
// becomes {13, 0, 26, 13}. QRect::right() would be one short here.
Rect R(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// The text of a row in the given colour on the given background.
void PaintRowText(QPainter* p, const QRect& r, const QString& text, const QColor& fg, int flags) {
    // A view paints its rows with one painter, so the pen is put back for the next row.
    p->save();
    p->setPen(fg);
    p->drawText(r, flags, text);
    p->restore();
}

}  // namespace

// --- Tile art ---

void PaintCheckTile(QPainter& p, const QRect& r, bool radio, int column, int row) {
    // The column is handed on as the check state, 0 clear and 1 set. Row 1 changes just the fill
    // and row 2 just the ink, so a sheet reads normal, pushed, disabled from top to bottom.
    Rect box = R(r);
    const Colour ink = row == 2 ? theme::kDisabledText : theme::kText;
    const Colour fill = row == 1 ? theme::kSunkenInner : theme::kEditBackground;
    if (radio)
        PaintRadioMark(p, box, column, ink, ink, fill);
    else
        PaintCheckBox(p, box, column, 1, 3, ink, ink, fill);
}

// Two columns by three rows of 13 pixel cells, 26 by 39 in all; the set and disabled tile is at
// (13, 26). A new QImage has undefined pixels, so the background is filled before the tiles are
// painted.
QImage MakeCheckTiles(bool radio) {
    QImage img(26, 39, QImage::Format_RGB32);
    img.fill(C(theme::kBackground));
    QPainter p(&img);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) PaintCheckTile(p, QRect(col * 13, row * 13, 13, 13), radio, col, row);
    return img;
}

// Column 0 holds the up arrow and column 1 the down arrow, in cells of 17 by 11. Row 1 is the
// pushed look and row 2 the disabled one, which differs from row 0 in the arrow's colour alone.
QImage MakeSpinTiles() {
    QImage img(34, 33, QImage::Format_RGB32);
    img.fill(C(theme::kBackground));
    QPainter p(&img);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            const QRect cell(col * 17, row * 11, 17, 11);
            p.fillRect(cell, row == 1 ? QColor(24, 24, 24) : QColor(52, 52, 52));
            PaintFrame(p, R(cell), row == 1 ? theme::kFramePushed : theme::kFrameRaised);
            p.setPen(Qt::NoPen);
            p.setBrush(C(row == 2 ? theme::kDisabledText : theme::kText));
            // (8, 5) is the middle of a 17 by 11 cell, so the arrow reaches 3 pixels to either
            // side and 2 up and down.
            const int cx = cell.x() + 8, cy = cell.y() + 5;
            if (col == 0)
                p.drawPolygon(QPolygon({QPoint(cx, cy - 2), QPoint(cx + 3, cy + 2), QPoint(cx - 3, cy + 2)}));
            else
                p.drawPolygon(QPolygon({QPoint(cx, cy + 2), QPoint(cx - 3, cy - 2), QPoint(cx + 3, cy - 2)}));
        }
    return img;
}

// One column of three 16 by 16 cells, with the rows in the same order as the spin tiles. In row 1
// the arrow's flat top is at y = 22 and its tip at y = 26.
QImage MakeComboTiles() {
    QImage img(16, 48, QImage::Format_RGB32);
    img.fill(C(theme::kBackground));
    QPainter p(&img);
    for (int row = 0; row < 3; ++row) {
        const QRect cell(0, row * 16, 16, 16);
        p.fillRect(cell, row == 1 ? QColor(24, 24, 24) : QColor(52, 52, 52));
        PaintFrame(p, R(cell), row == 1 ? theme::kFramePushed : theme::kFrameRaised);
        p.setPen(Qt::NoPen);
        p.setBrush(C(row == 2 ? theme::kDisabledText : theme::kText));
        p.drawPolygon(QPolygon({QPoint(4, row * 16 + 6), QPoint(12, row * 16 + 6), QPoint(8, row * 16 + 10)}));
    }
    return img;
}

// --- Buttons ---

CQorButton::CQorButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

// Stores the values without a repaint. SetIcon makes its grey copy from m_fg and m_disabled as
// they are at that moment, so the colours have to be set before the icon.
void CQorButton::SetColours(Colour bg, Colour fg, Colour disabled, Colour focus, int bevel) {
    m_bg = bg;
    m_fg = fg;
    m_disabled = disabled;
    m_focus = focus;
    m_bevel = bevel;
}

void CQorButton::SetPush(bool push) {
    m_push = push;
    update();
}

void CQorButton::SetShield(bool shield) {
    m_shield = shield;
    update();
}

void CQorButton::SetMultiLine(bool multiLine) {
    m_multiLine = multiLine;
    update();
}

// Makes the disabled look of an icon. GrayIconPixel serves just as the test for which pixels
// change; a changed pixel takes its red, green and blue from the replacement and keeps its own
// alpha, so soft edges stay soft.
QImage CQorButton::MakeGrayIcon(const QImage& icon, Colour replace, Colour replacement) {
    // In this format a scan line is an array of QRgb, which the cast below depends on.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    const QRgb to = C(replacement).rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const Colour c = MakeColour(static_cast<std::uint8_t>(qRed(px)), static_cast<std::uint8_t>(qGreen(px)),
                                        static_cast<std::uint8_t>(qBlue(px)));
            // With a replacement of 0x6D6D6D, a changed pixel 0x80FFFFFF becomes 0x806D6D6D.
            if (GrayIconPixel(c, replace, replacement) != c) line[x] = (to & 0xFFFFFF) | (px & 0xFF000000u);
        }
    }
    return out;
}

// The grey copy is made once here, so that painting does no work per pixel. An invalid size makes
// paintEvent use the image's own size.
void CQorButton::SetIcon(const QImage& icon, QSize size) {
    m_icon = icon;
    m_iconSize = size;
    m_grayIcon = MakeGrayIcon(icon, m_fg, m_disabled);
    update();
}

// The style draws the bevel; the shield, icon and caption are then drawn over it in that order. An
// icon ends the painting, so a button with an icon shows no caption.
void CQorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Gives the sunken look for SetPush without touching Qt's own down or checked state, so clicks
    // and signals are not affected.
    if (m_push) opt.state |= QStyle::State_Sunken | QStyle::State_On;
    opt.text.clear();
    opt.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    const QRect face = rect().adjusted(4, 4, -4, -4);
    int shieldOffset = 0;
    if (m_shield) {
        const ShieldLayout s = ShieldFor(fontMetrics().height());
        const QRect r(face.left() + s.margin, face.top() + s.margin, s.size, s.size);
        QPolygon shield({r.topLeft(), r.topRight(), QPoint(r.right(), r.center().y()),
                         QPoint(r.center().x(), r.bottom()), QPoint(r.left(), r.center().y())});
        p.save();
        p.setPen(C(theme::kDarkEdge));
        p.setBrush(QColor(51, 153, 255));
        p.drawPolygon(shield);
        p.restore();
        shieldOffset = face.left() + 2 * s.margin;
    }
    // The face is drawn here, not by the style, so an icon given as the
    // button's own (setIcon) is drawn here too, at its icon size.
    QImage own;
    // The image from SetIcon goes before the button's own icon. A disabled look comes from QIcon's
    // Disabled mode for the latter and from m_grayIcon for the former.
    if (m_icon.isNull() && !icon().isNull())
        own = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled).toImage();
    if (!m_icon.isNull() || !own.isNull()) {
        const QImage& img = !own.isNull() ? own : isEnabled() ? m_icon : m_grayIcon;
        // The image is scaled to this size when it is drawn: the button's icon size for its own
        // icon, else the size given to SetIcon, else the size of the image.
        const QSize sz = !own.isNull() ? iconSize() : m_iconSize.isValid() ? m_iconSize : img.size();
        // QRect::right() is the last pixel inside, hence the + 1. In a button 100 wide the face
        // runs from 4 to 95, the middle is 50, and an icon 16 wide starts at x = 42.
        const QPoint at((face.left() + face.right() + 1) / 2 - sz.width() / 2,
                        (face.top() + face.bottom() + 1) / 2 - sz.height() / 2);
        p.drawImage(QRect(at, sz), img);
        return;
    }
    QRect caption = face;
    // The disabled caption of a shield button moves right by the shield.
    if (!isEnabled()) caption.setLeft(caption.left() + shieldOffset);
    const QString shown = m_multiLine ? text() : QString::fromStdString(SingleLineCaption(text().toStdString()));
    QPalette pal = palette();
    // In the light scheme the palette is left alone, so the colours from SetColours reach the
    // caption just in the dark one.
    if (IsDarkScheme()) pal.setColor(QPalette::ButtonText, C(isEnabled() ? m_focus : m_disabled));
    style()->drawItemText(&p, caption, Qt::AlignCenter | Qt::TextShowMnemonic, pal, isEnabled(), shown,
                          QPalette::ButtonText);
}

CQorBitmapButton::CQorBitmapButton(QWidget* parent) : QPushButton(parent) {}

// Drops the old set before the test, so a call without an up image returns false and leaves the
// button with no images at all. The other four images may be null, as CurrentSlot reports which
// ones exist.
bool CQorBitmapButton::LoadBitmaps(const QImage& up, const QImage& down, const QImage& focus, const QImage& disabled,
                                   const QImage& checked) {
    m_images = {};
    if (up.isNull()) return false;
    m_images[kBitmapUp] = up;
    m_images[kBitmapDown] = down;
    m_images[kBitmapFocus] = focus;
    m_images[kBitmapDisabled] = disabled;
    m_images[kBitmapChecked] = checked;
    update();
    return true;
}

void CQorBitmapButton::SizeToContent() {
    if (!m_images[kBitmapUp].isNull()) resize(m_images[kBitmapUp].size());
}

QSize CQorBitmapButton::sizeHint() const {
    return m_images[kBitmapUp].isNull() ? QPushButton::sizeHint() : m_images[kBitmapUp].size();
}

// Gathers the button's state and the slots that have an image, and leaves the choice to
// ChooseButtonBitmap. A negative result means there is nothing to draw, which paintEvent checks
// before it uses the value as an index.
int CQorBitmapButton::CurrentSlot() const {
    std::array<bool, 5> present{};
    for (std::size_t i = 0; i < 5; ++i) present[i] = !m_images[i].isNull();
    return ChooseButtonBitmap(isDown(), hasFocus(), !isEnabled(), m_check != 0, present);
}

void CQorBitmapButton::paintEvent(QPaintEvent*) {
    const int slot = CurrentSlot();
    if (slot < 0) return;
    QPainter p(this);
    const QImage& img = m_images[static_cast<std::size_t>(slot)];
    // The source rectangle has the widget's size and no target size is given, so a larger image is
    // cropped at the right and bottom and not scaled.
    p.drawImage(QPoint(0, 0), img, QRect(0, 0, width(), height()));
}

CQorCheckBox::CQorCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}
CQorRadioButton::CQorRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

// --- Edit, combo and list boxes ---

namespace {

// Whether the written text is the typed one less characters that are not
// digits: the number filter, which may show at once.
bool OnlyNonDigitsDropped(const QString& typed, const QString& written) {
    // j counts the written characters matched so far. "1a2" written as "12" passes: the a is
    // skipped and j ends at 2. "123" written as "12" fails because a digit was dropped. The test
    // at the end rejects characters that were not typed, such as "12" written as "125".
    qsizetype j = 0;
    for (const QChar c : typed) {
        if (j < written.size() && written[j] == c)
            ++j;
        else if (c.isDigit())
            return false;
    }
    return j == written.size();
}

}  // namespace

// Handlers may rewrite the text while the user is still typing. The field then goes on showing
// what was typed and keeps the rewritten text in m_pending until CommitPendingText. m_userDepth is
// above 0 while an input event is being handled, m_typed holds the text as the user left it, and
// m_committing marks the field's own setText.
CQorEdit::CQorEdit(QWidget* parent) : QLineEdit(parent) {
    // Connected before any dialog's handler, so that the text is seen as
    // the user left it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // At depth 0 the edit did not come through one of the input events that event() brackets,
        // so there will be no comparison that needs the record.
        if (m_userDepth == 0) return;
        // selectionStart() is -1 without a selection, which event() tests before it restores one.
        m_typed = {text, cursorPosition(), selectionStart(), static_cast<int>(selectedText().size())};
        m_typedSeen = true;
    });
    connect(this, &QLineEdit::textChanged, this, [this] {
        // A text set by the program outside the typing replaces the one
        // that waits.
        if (m_userDepth == 0 && !m_committing) m_hasPending = false;
    });
}

// Lets the base class handle an input event with m_userDepth raised, then compares the text with
// what was typed. If the user types "5" and a handler with a minimum of 10 writes "10", the field
// shows 5 again and 10 waits in m_pending. Other event types pass straight through.
bool CQorEdit::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu: break;
        default: return QLineEdit::event(e);
    }
    // An event that arrives while another is being handled leaves the record to the outer one, so
    // just the outermost call clears it.
    if (m_userDepth == 0) m_typedSeen = false;
    ++m_userDepth;
    const bool result = QLineEdit::event(e);
    --m_userDepth;
    // The comparison belongs to the outermost call, after the handlers have run, and needs a
    // textEdited from this round.
    if (m_userDepth > 0 || !m_typedSeen) return result;
    m_typedSeen = false;
    const QString written = text();
    // Typed "12a" and written "12" is a plain filter result, so it stays in view. Text that still
    // waited from an earlier key is then out of date and is dropped.
    if (written == m_typed.text || OnlyNonDigitsDropped(m_typed.text, written)) {
        m_hasPending = false;
        return result;
    }
    m_pending = written;
    m_hasPending = true;
    {
        // With signals on, the handlers would take the restored text for a new change and rewrite
        // it again, and the constructor's textChanged connection would clear m_hasPending, as the
        // depth is back at 0 here.
        const QSignalBlocker block(this);
        setText(m_typed.text);
        if (m_typed.selStart >= 0 && m_typed.selLength > 0) {
            // The caret at the end the user moved last is not known; the
            // selection itself is what matters to the next key.
            setSelection(m_typed.selStart, m_typed.selLength);
        } else {
            setCursorPosition(m_typed.cursor);
        }
    }
    update();
    return result;
}

// Puts the waiting text in with signals on, so handlers see it as an ordinary change. They run
// inside setText, so m_hasPending is cleared first: a nested call then returns at once and does
// not commit twice.
void CQorEdit::CommitPendingText() {
    if (!m_hasPending) return;
    m_hasPending = false;
    m_committing = true;
    setText(m_pending);
    m_committing = false;
}

// True for a field marked with kNumberFieldProperty whose shown text has no digit, empty text
// included. A field without the property gives false, because a missing property reads as 0.
bool CQorEdit::LeftWithoutNumber() const {
    if (property(kNumberFieldProperty).toInt() == 0) return false;
    for (const QChar c : text())
        if (c.isDigit()) return false;
    return true;
}

void CQorEdit::focusOutEvent(QFocusEvent* e) {
    // A context menu of the field takes the focus only for a moment. The
    // widget that takes the keyboard is already the focus widget here.
    const bool toButton = qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr;
    // Waiting text is held back in two cases: a popup took the focus, or a number field was left
    // without a digit for a button. In the second case a commit would fill in a number that the
    // user had removed. Moving on to another edit does commit.
    if (e->reason() != Qt::PopupFocusReason && !(toButton && LeftWithoutNumber())) CommitPendingText();
    // The base class may send editingFinished from here, so the commit has to come before it.
    QLineEdit::focusOutEvent(e);
}

void CQorEdit::keyPressEvent(QKeyEvent* e) {
    // Return ends the typing before the dialog's default button sees it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !LeftWithoutNumber()) CommitPendingText();
    QLineEdit::keyPressEvent(e);
}

CQorEditPixel::CQorEditPixel(QPalette::ColorRole background, QWidget* parent)
    : CQorEdit(parent), m_role(background), m_text(IsDarkScheme() ? theme::kText : 0) {
    ApplyColours();
}

// The colour is remembered in either scheme, but ApplyColours puts it into the palette just in the
// dark one.
void CQorEditPixel::SetTextColor(Colour colour, int redraw) {
    m_text = colour;
    ApplyColours();
    if (redraw) update();
}

void CQorEditPixel::ApplyColours() {
    // The light scheme keeps the system's colours, as there the edit is a
    // plain one.
    if (!IsDarkScheme()) return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, C(theme::kBackground));
    pal.setColor(QPalette::Text, C(m_text));
    setPalette(pal);
}

CQorMultiLineEdit::CQorMultiLineEdit(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    // Read only text can still be selected and copied; this takes that away as well. It has to
    // follow setReadOnly, which sets the interaction flags itself.
    setTextInteractionFlags(Qt::NoTextInteraction);
    if (IsDarkScheme()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, C(theme::kBackground));
        pal.setColor(QPalette::Text, C(theme::kText));
        setPalette(pal);
    }
}

// Line spacing is part of each paragraph's format, and new or replaced paragraphs may come without
// it, so it is applied again whenever the contents change.
CQorRichEditCtrl::CQorRichEditCtrl(QWidget* parent) : QTextEdit(parent), m_scheme(theme::ReadColorScheme()) {
    SetColorScheme(m_scheme);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { ApplyLineSpacing(); });
}

void CQorRichEditCtrl::SetColorScheme(int scheme) {
    m_scheme = scheme;
    if (theme::IsDark(scheme)) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, C(theme::kBackground));
        pal.setColor(QPalette::Text, C(theme::kText));
        setPalette(pal);
        // The palette covers the empty area and text without a colour of its own; these two calls
        // set the format of the text inserted from now on.
        setTextColor(C(theme::kText));
        setTextBackgroundColor(C(theme::kBackground));
    }
    ApplyLineSpacing();
}

int CQorRichEditCtrl::LineSpacing() const { return ExactLineSpacing(QFontMetrics(font()).height()); }

// Gives every paragraph the same fixed height. Setting a format changes the document, which would
// call this again through contentsChanged; m_applying stops that. Paragraphs that have the height
// already are skipped, so a pass with nothing to do leaves the document untouched.
void CQorRichEditCtrl::ApplyLineSpacing() {
    if (m_applying) return;
    m_applying = true;
    const int height = LineSpacing();
    QTextCursor c(document());
    c.beginEditBlock();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight && b.blockFormat().lineHeight() == height)
            continue;
        QTextCursor bc(b);
        QTextBlockFormat f = b.blockFormat();
        f.setLineHeight(height, QTextBlockFormat::FixedHeight);
        bc.setBlockFormat(f);
    }
    // The end of the block sends the contentsChanged held back so far, so m_applying may be
    // cleared just after it.
    c.endEditBlock();
    m_applying = false;
}

CQorComboBox::CQorComboBox(QWidget* parent) : QComboBox(parent) {}

namespace {

// Paints a row in the colours that ColoursOf gives for its number and selection state.
class ListBoxDelegate : public QStyledItemDelegate {
public:
    ListBoxDelegate(const ListItemColours& colours, QObject* parent)
        : QStyledItemDelegate(parent), m_colours(colours) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const bool selected = opt.state & QStyle::State_Selected;
        const auto [bg, fg] = m_colours.ColoursOf(static_cast<unsigned>(index.row()), selected);
        p->fillRect(opt.rect, C(bg));
        PaintRowText(p, opt.rect, index.data().toString(), C(fg),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }

private:
    // This is a reference to the list's own table and not a copy, so what SetTextContext and
    // ClearItemContext change shows at the next paint.
    const ListItemColours& m_colours;
};

// Paints a check list row by hand: background, box, then text. CQorCheckListBox installs it in the
// dark scheme; in the light one Qt's own delegate stays.
class CheckListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const bool rowEnabled = index.flags() & Qt::ItemIsEnabled;
        const bool listEnabled = opt.state & QStyle::State_Enabled;
        const bool selected = (opt.state & QStyle::State_Selected) && rowEnabled;
        // Disabled goes before selected: a disabled row, or any row of a disabled list, gets the
        // grey ink and keeps the plain background even when it is selected.
        Colour fg = theme::kText, bg = theme::kBackground;
        if (!rowEnabled || !listEnabled)
            fg = theme::kDisabledText;
        else if (selected)
            bg = theme::kDarkEdge;
        p->fillRect(opt.rect, C(bg));
        // The box: u = 8 (the dialog base unit), m = 6.
        const int u = 8, m = 6;
        // For a row at (0, 0) that is 20 high this gives left 1, top 1, right 13 and bottom 19, so
        // 12 wide and 18 high before it is made square.
        Rect box{opt.rect.left() + u - m - 1, opt.rect.top() + u / 5, opt.rect.left() + u + m - 1,
                 opt.rect.bottom() + 1 - u / 5};
        // Takes the surplus off the longer side, half at each end, and the odd pixel goes to the
        // second end. A d of 6 turns top 1 and bottom 19 into 4 and 16; a d of 5 takes off 2 and
        // 3.
        const int d = box.Height() - box.Width();
        if (d > 0) {
            box.top += d / 2;
            box.bottom -= d - d / 2;
        }
        if (d < 0) {
            box.left += (-d) / 2;
            box.right -= (-d) - (-d) / 2;
        }
        const Colour frame = rowEnabled ? 0x000000 : MakeColour(0xC0, 0xC0, 0xC0);
        const int checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
        PaintCheckBox(*p, box, checked, 1, 3, frame, frame, MakeColour(255, 255, 255));
        // The text starts 18 pixels in, 5 past the box's rightmost possible edge at 13.
        const QRect text = opt.rect.adjusted(u + m + 4, 0, 0, 0);
        PaintRowText(p, text, index.data().toString(), C(fg), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }
};

}  // namespace

CQorListBox::CQorListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ListBoxDelegate(m_colours, this));
}

void CQorListBox::SetTextContext(unsigned index, const ItemContext& colours) {
    m_colours.Set(index, colours);
    // Item views paint in their viewport, so an update() of the list itself would not redraw the
    // rows.
    viewport()->update();
}

void CQorListBox::ClearItemContext() {
    m_colours.Clear();
    viewport()->update();
}

CQorCheckListBox::CQorCheckListBox(QWidget* parent) : QListWidget(parent) {
    if (IsDarkScheme()) setItemDelegate(new CheckListDelegate(this));
}

// Passing the list as parent appends the item, so its row is count() - 1. Qt's own delegate draws
// a box just for an item that has a check state, so Unchecked is set at once.
int CQorCheckListBox::AddString(const QString& text) {
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return count() - 1;
}

// A row out of range has no item, and the call does nothing. GetCheck and IsEnabled answer 0 and
// false for such a row.
void CQorCheckListBox::SetCheck(int row, int check) {
    if (QListWidgetItem* i = item(row)) i->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

int CQorCheckListBox::GetCheck(int row) const {
    const QListWidgetItem* i = item(row);
    return i && i->checkState() == Qt::Checked ? 1 : 0;
}

// Changes just the enabled bit, so the check mark and the other flags outlast a disable and
// enable.
void CQorCheckListBox::Enable(int row, bool enable) {
    if (QListWidgetItem* i = item(row))
        i->setFlags(enable ? i->flags() | Qt::ItemIsEnabled : i->flags() & ~Qt::ItemIsEnabled);
}

bool CQorCheckListBox::IsEnabled(int row) const {
    const QListWidgetItem* i = item(row);
    return i && (i->flags() & Qt::ItemIsEnabled);
}

// --- Header ---

CQorHeaderCtrl::CQorHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionResizeMode(QHeaderView::Interactive);
}

void CQorHeaderCtrl::setModel(QAbstractItemModel* model) {
    // The flags follow the model through a relay of their own: cutting every
    // connection between the model and the header would also cut the
    // header's own, and the view's sections would stop following the
    // model's columns when the same model is set again.
    delete findChild<QObject*>(QStringLiteral("qorHeaderFlagsRelay"), Qt::FindDirectChildrenOnly);
    QHeaderView::setModel(model);
    // The flags hold one entry for each column, by logical index. They are rebuilt from nothing
    // here, and the relay's two connections keep them in step afterwards. Without a model they
    // stay empty and no relay is made.
    m_flags = {};
    if (!model) return;
    for (int c = 0; c < model->columnCount(); ++c) m_flags.OnInsert(c);
    // Both connections use the relay as their context, so deleting it at the next setModel ends
    // them and no others.
    auto* relay = new QObject(this);
    relay->setObjectName(QStringLiteral("qorHeaderFlagsRelay"));
    connect(model, &QAbstractItemModel::columnsInserted, relay, [this](const QModelIndex&, int first, int last) {
        for (int c = first; c <= last; ++c) m_flags.OnInsert(c);
    });
    connect(model, &QAbstractItemModel::columnsRemoved, relay, [this](const QModelIndex&, int first, int last) {
        // Goes from the last column to the first, so that a removal does not shift the ones still
        // to come: for 2 to 4 the order is 4, 3, 2.
        for (int c = last; c >= first; --c) m_flags.OnDelete(c, true);
    });
}

void CQorHeaderCtrl::SetEnableItem(int index, bool enable) {
    m_flags.SetEnableItem(index, enable);
    viewport()->update();
}

// Tells whether a point is where the mouse would resize a section. With a grip of 4 and an edge at
// 100, positions 96 to 103 count. The style supplies the grip, and hidden sections offer no edge.
bool CQorHeaderCtrl::OnDivider(const QPoint& p) const {
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int pos = orientation() == Qt::Horizontal ? p.x() : p.y();
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i)) continue;
        const int edge = sectionViewportPosition(i) + sectionSize(i);
        if (pos >= edge - grip && pos < edge + grip) return true;
    }
    return false;
}

bool CQorHeaderCtrl::viewportEvent(QEvent* e) {
    const QEvent::Type t = e->type();
    // The hook sees the mouse before the header does, and the event goes on to the base class
    // whatever the hook did. Moves without a button held arrive just with mouse tracking on.
    if (m_hook && (t == QEvent::MouseMove || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease))
        m_hook(static_cast<QMouseEvent*>(e));
    return QHeaderView::viewportEvent(e);
}

// Swallows a left press on a disabled column, so that the base class does not treat it as a click.
// A press on a divider goes through even there, so a disabled column can still be resized. m_held
// is kept for paintSection, which draws that section pushed.
void CQorHeaderCtrl::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const int column = logicalIndexAt(p);
    m_dividerPress = OnDivider(p);
    if (column >= 0 && e->button() == Qt::LeftButton && !m_dividerPress && !m_flags.CountsAsEnabled(column)) {
        e->accept();
        return;
    }
    if (column >= 0 && e->button() == Qt::LeftButton && !m_dividerPress) {
        m_held = column;
        viewport()->update();
    }
    QHeaderView::mousePressEvent(e);
}

// Uses the divider state remembered from the press and not the place of the release: a resize that
// ends over a disabled column must still reach the base class to be finished. m_held is reset
// before the early return, so the section pops up again in either case.
void CQorHeaderCtrl::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const int column = logicalIndexAt(p);
    const bool wasDivider = m_dividerPress;
    m_dividerPress = false;
    if (m_held >= 0) {
        m_held = -1;
        viewport()->update();
    }
    if (column >= 0 && e->button() == Qt::LeftButton && !wasDivider && !m_flags.CountsAsEnabled(column)) {
        e->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
}

void CQorHeaderCtrl::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    if (!IsDarkScheme()) {
        QHeaderView::paintSection(p, rect, logicalIndex);
        return;
    }
    const bool columnEnabled = m_flags.CountsAsEnabled(logicalIndex);
    const bool disabled = !isEnabled();
    // The held section gets the pushed face. A disabled column then replaces that with the
    // disabled one, whatever the state of the header.
    ButtonFace face = PushButtonFace(m_held == logicalIndex, false, disabled);
    if (!columnEnabled) face = PushButtonFace(false, false, true);
    // The button reaches 1 pixel past the section on both sides and 2 above it, and the clip cuts
    // that off, so the outermost frame lines do not double up between neighbours.
    const QRect button = rect.adjusted(-1, -2, 1, 0);
    p->save();
    p->setClipRect(rect);
    PaintGradient(*p, R(button), face.from, face.to, 1);
    PaintFrame(*p, R(button), face.frame);
    p->restore();
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString().left(255) : QString();
    PaintRowText(p, rect, text, C(disabled || !columnEnabled ? theme::kDisabledText : theme::kText),
                 Qt::AlignCenter | Qt::TextSingleLine);
}

// --- List view ---

namespace {

// Paints the cells by hand in the dark scheme and leaves them to Qt otherwise. The scheme, the
// enabled state and the check box setting are asked of the list at each paint, so a change needs
// just a repaint.
class ListCtrlDelegate : public QStyledItemDelegate {
public:
    // The parent of a QObject cannot be const, hence the cast; the delegate itself just reads from
    // the list.
    ListCtrlDelegate(const CQorListCtrl* list) : QStyledItemDelegate(const_cast<CQorListCtrl*>(list)), m_list(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        if (!theme::IsDark(m_list->GetColorScheme())) {
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        const bool enabled = m_list->isEnabled();
        const bool selected = opt.state & QStyle::State_Selected;
        // A list with check boxes keeps its light text when disabled.
        const Colour fg = enabled || m_list->HasCheckBoxes() ? theme::kText : theme::kDisabledText;
        p->fillRect(opt.rect, selected ? QApplication::palette().color(QPalette::Highlight) : C(theme::kBackground));
        QRect text = opt.rect.adjusted(3, 0, 0, 0);
        const QVariant check = index.data(Qt::CheckStateRole);
        // The box depends on the cell's own check state and not on the list's setting, so cells
        // beside column 0 get none unless they are given a state.
        if (check.isValid()) {
            // A 13 by 13 box around the middle of the row: with left 0 and a centre at y = 10 it
            // spans 2 to 15 across and 4 to 17 down, and the text starts at 18.
            Rect box{opt.rect.left() + 2, opt.rect.center().y() - 6, opt.rect.left() + 15, opt.rect.center().y() + 7};
            PaintCheckBox(*p, box, check.toInt() == Qt::Checked ? 1 : 0, 1, 3, theme::kText, theme::kText,
                          theme::kEditBackground);
            text.setLeft(opt.rect.left() + 18);
        }
        PaintRowText(p, text, index.data().toString(),
                     selected ? QApplication::palette().color(QPalette::HighlightedText) : C(fg),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }

private:
    const CQorListCtrl* m_list;
};

}  // namespace

CQorListCtrl::CQorListCtrl(QWidget* parent)
    : QTableView(parent),
      m_scheme(theme::ReadColorScheme()),
      m_model(new QStandardItemModel(this)),
      m_header(new CQorHeaderCtrl(this)) {
    setHorizontalHeader(m_header);
    setModel(m_model);
    // The view may have handed the model to its header already; a second call rebuilds the flags
    // and replaces the relay, so no column is counted twice.
    m_header->setModel(m_model);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With scrolling by item the scroll bar's value is a row number, which
    // CRowHeaderCtrl::SetTopIndex relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new ListCtrlDelegate(this));
    if (theme::IsDark(m_scheme)) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, C(theme::kBackground));
        pal.setColor(QPalette::Text, C(theme::kText));
        setPalette(pal);
    }
}

// Returns the index really used: a column past the end is appended, so 9 in a list of 3 becomes 3,
// and a negative one is refused with -1. The width comes last, as the section does not exist
// before the insertion.
int CQorListCtrl::InsertColumn(int column, const QString& heading, int width) {
    if (column < 0) return -1;
    column = std::min(column, m_model->columnCount());
    if (!m_model->insertColumn(column)) return -1;
    m_model->setHeaderData(column, Qt::Horizontal, heading);
    setColumnWidth(column, width);
    return column;
}

// Clamps the row as InsertColumn does its column. The row gets an item for each column and at
// least one, so the text has a place even before the first InsertColumn. With check boxes on, the
// new row starts unchecked.
int CQorListCtrl::InsertItem(int row, const QString& text) {
    if (row < 0) return -1;
    row = std::min(row, m_model->rowCount());
    QList<QStandardItem*> items;
    const int columns = std::max(1, m_model->columnCount());
    for (int c = 0; c < columns; ++c) items << new QStandardItem(c == 0 ? text : QString());
    if (m_checkBoxes) {
        items[0]->setCheckable(true);
        items[0]->setCheckState(Qt::Unchecked);
    }
    m_model->insertRow(row, items);
    return row;
}

bool CQorListCtrl::DeleteItem(int row) { return row >= 0 && row < m_model->rowCount() && m_model->removeRow(row); }

// A cell can be without an item, for instance in a column that was added after the row; one is
// made then.
bool CQorListCtrl::SetItemText(int row, int column, const QString& text) {
    QStandardItem* i = m_model->item(row, column);
    if (!i) {
        // setItem would enlarge the model to fit an index past the end, so the range is tested
        // first.
        if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount()) return false;
        i = new QStandardItem;
        m_model->setItem(row, column, i);
    }
    i->setText(text);
    return true;
}

QString CQorListCtrl::GetItemText(int row, int column) const {
    const QStandardItem* i = m_model->item(row, column);
    return i ? i->text() : QString();
}

int CQorListCtrl::GetItemCount() const { return m_model->rowCount(); }

// The number is kept on the item in column 0, so it moves along with its row.
bool CQorListCtrl::SetItemData(int row, long long data) {
    QStandardItem* i = m_model->item(row, 0);
    if (!i) return false;
    i->setData(data, Qt::UserRole);
    return true;
}

// A missing row gives 0, the same as a row without data or with a stored 0.
long long CQorListCtrl::GetItemData(int row) const {
    const QStandardItem* i = m_model->item(row, 0);
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

// Existing rows are changed here, and later ones follow m_checkBoxes in InsertItem. A box is drawn
// wherever the check state is valid, so turning boxes off has to clear the state as well as the
// flag, and the marks are lost.
void CQorListCtrl::SetCheckBoxes(bool on) {
    m_checkBoxes = on;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (QStandardItem* i = m_model->item(r, 0)) {
            i->setCheckable(on);
            if (on && !i->data(Qt::CheckStateRole).isValid()) i->setCheckState(Qt::Unchecked);
            if (!on) i->setData(QVariant(), Qt::CheckStateRole);
        }
    viewport()->update();
}

// rowAt gives -1 when no row lies at the top, as in an empty list; that counts as row 0.
int CQorListCtrl::TopIndex() const {
    const int row = rowAt(0);
    return row < 0 ? 0 : row;
}

CQorListTargetCtrl::CQorListTargetCtrl(QWidget* parent) : CQorListCtrl(parent) {
    GetHeaderCtrl()->SetMouseHook([this](QMouseEvent* e) { HeaderMouse(e); });
    // Without tracking, moves would arrive just while a button is held, and the heading tips would
    // not follow the mouse.
    GetHeaderCtrl()->viewport()->setMouseTracking(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FollowScroll(); });
}

// Gives both lists the same row height, so that equal row numbers sit side by side, and lines up
// their top rows at once. A height of 0 or less leaves both heights as they are, and a null row
// header ends the following.
void CQorListTargetCtrl::SetRowHeader(CRowHeaderCtrl* rowHeader, int rowHeight) {
    m_rowHeader = rowHeader;
    m_rowHeight = rowHeight;
    if (rowHeight > 0) verticalHeader()->setDefaultSectionSize(rowHeight);
    if (rowHeader) rowHeader->SetItemHeight(rowHeight);
    FollowScroll();
}

void CQorListTargetCtrl::FollowScroll() {
    if (m_rowHeader) m_rowHeader->SetTopIndex(TopIndex());
}

void CQorListTargetCtrl::SetHeaderInfo(int column, int value, const std::string& text) {
    // Qualified because the method hides the free function of the same name.
    lumivex::SetHeaderInfo(m_headerItems, column, Items()->columnCount(), value, text);
}

int CQorListTargetCtrl::GetFocusedItem() const {
    if (GetItemCount() == 0) return -1;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The row is made current as well as selected, because GetFocusedItem reads the current index. A
// row out of range gives -1 and leaves the selection alone.
int CQorListTargetCtrl::SetCurSel(int row) {
    if (!ValidRow(row, GetItemCount())) return -1;
    selectRow(row);
    setCurrentIndex(Items()->index(row, 0));
    return row;
}

// Finds the row that shows a given model index, which each row carries as its item data. The data
// is collected anew in row order at each call, so the cost grows with the number of rows and
// nothing has to be kept up to date.
int CQorListTargetCtrl::GetViewIndex(long long modelIndex) const {
    std::vector<long long> data;
    data.reserve(static_cast<std::size_t>(GetItemCount()));
    for (int r = 0; r < GetItemCount(); ++r) data.push_back(GetItemData(r));
    return ViewIndexOf(data, modelIndex);
}

// Runs for each mouse move, press and release on the header, through the hook set in the
// constructor. Away from any column, or with no columns, the tip state is cleared.
void CQorListTargetCtrl::HeaderMouse(QMouseEvent* me) {
    {
        const int column = GetHeaderCtrl()->logicalIndexAt(me->position().toPoint());
        if (column < 0 || Items()->columnCount() == 0) {
            m_tip.Clear();
        } else {
            const std::string heading = Items()->headerData(column, Qt::Horizontal).toString().toStdString();
            std::string text = HeaderTipText(column, m_headerItems, heading);
            // The limit is 765 bytes of the UTF-8 text and not a count of characters.
            if (text.size() > 255 * 3) text.resize(255 * 3);
            // Update stands first in the condition, so m_tip follows the mouse even while m_tips
            // is off; m_relays counts just the tips really shown.
            if (m_tip.Update(text) && m_tips) {
                ++m_relays;
                QToolTip::showText(me->globalPosition().toPoint(), QString::fromStdString(text), GetHeaderCtrl());
            }
        }
    }
}

namespace {

class RowHeaderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const bool enabled = opt.state & QStyle::State_Enabled;
        // Drawn 2 pixels wider on each side and 1 higher than the cell and then clipped to it, so
        // the frame's outer lines at the sides and top fall away.
        const QRect r = opt.rect.adjusted(-2, -1, 2, 0);
        p->save();
        p->setClipRect(opt.rect);
        p->fillRect(opt.rect, C(theme::kBackground));
        PaintGradient(*p, R(r), enabled ? 0x101010 : 0x080808, enabled ? 0x404040 : 0x202020, 1);
        PaintFrame(*p, R(r), theme::kFrameRaised);
        p->restore();
        PaintRowText(p, opt.rect, index.data().toString(), C(enabled ? theme::kText : theme::kDisabledText),
                     Qt::AlignCenter | Qt::TextSingleLine);
    }
};

}  // namespace

CRowHeaderCtrl::CRowHeaderCtrl(QWidget* parent) : CQorListCtrl(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bars are hidden but still there: SetTopIndex moves the list through the vertical one.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setStretchLastSection(true);
    setItemDelegate(new RowHeaderDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
}

void CRowHeaderCtrl::SetItemHeight(int pixels) {
    if (pixels > 0) verticalHeader()->setDefaultSectionSize(pixels);
}

// The value is a row number, thanks to the scrolling by item set in CQorListCtrl. The bar limits
// it to its range, so near the end the top row can be a smaller one than asked for.
void CRowHeaderCtrl::SetTopIndex(int row) {
    if (!ValidRow(row, GetItemCount())) return;
    verticalScrollBar()->setValue(row);
}

// --- Slider, spin button, progress bar, scroll bar, tabs ---

CQorSlider::CQorSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

CQorSpinButton::CQorSpinButton(QWidget* parent) : QSpinBox(parent) { setMouseTracking(true); }

namespace {

// Gives 0 for the up half, 1 for the down half and -1 elsewhere, such as over the number. The
// rectangles come from the style, so the test follows its layout of the buttons.
int SpinHalfUnder(const QSpinBox* box, const QPoint& p) {
    QStyleOptionSpinBox opt;
    opt.initFrom(box);
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const QRect up = box->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, box);
    const QRect down = box->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, box);
    if (up.contains(p)) return 0;
    if (down.contains(p)) return 1;
    return -1;
}

}  // namespace

void CQorSpinButton::mousePressEvent(QMouseEvent* e) {
    const int half = SpinHalfUnder(this, e->position().toPoint());
    if (half >= 0 && e->button() == Qt::LeftButton) {
        m_half = half;
        m_pressed = true;
        // The pressed half is published as dynamic properties, so that painting code can read it
        // from the widget without knowing this class.
        setProperty("qorSpinHalf", m_half);
        setProperty("qorSpinPressed", true);
        // Draws the pushed half at once, before the base class handles the press and steps the
        // value.
        repaint();
    }
    QSpinBox::mousePressEvent(e);
}

void CQorSpinButton::mouseMoveEvent(QMouseEvent* e) {
    // Leaving the held half ends the pushed look. Coming back does not restore it, as m_pressed
    // stays false until the next press.
    if (m_pressed && SpinHalfUnder(this, e->position().toPoint()) != m_half) {
        m_pressed = false;
        setProperty("qorSpinPressed", false);
        update();
    }
    QSpinBox::mouseMoveEvent(e);
}

void CQorSpinButton::mouseReleaseEvent(QMouseEvent* e) {
    m_pressed = false;
    setProperty("qorSpinPressed", false);
    update();
    QSpinBox::mouseReleaseEvent(e);
}

CQorProgressCtrl::CQorProgressCtrl(QWidget* parent) : QProgressBar(parent) { setTextVisible(false); }

CQorScrollBar::CQorScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

CQorTabCtrl::CQorTabCtrl(QWidget* parent) : QTabWidget(parent) {}

// --- Statics and group frames ---

CQorStatic::CQorStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // QLabel would otherwise guess the format and could take a text with tags for rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void CQorStatic::SetWindowTextW(const QString& text) {
    setText(text);
    // Paints at once instead of at the next turn of the event loop, so a text set during long work
    // is still seen.
    repaint();
}

CQorStaticBorder::CQorStaticBorder(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::VLine);
    setFrameShadow(QFrame::Sunken);
}

void CQorStaticBorder::paintEvent(QPaintEvent* e) {
    if (!IsDarkScheme()) {
        QFrame::paintEvent(e);
        return;
    }
    QPainter p(this);
    // A black column beside a grey one gives the look of a groove 2 pixels wide; the rest of the
    // widget is left as it is.
    p.fillRect(0, 0, 1, height(), QColor(0, 0, 0));
    p.fillRect(1, 0, 1, height(), QColor(0x55, 0x55, 0x55));
}

CQorGroupBox::CQorGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    setProperty("qorAlignBits", 0);
}

// The bits are held both in m_bits and in the property, so a change has to go through here to keep
// the two equal.
void CQorGroupBox::SetAlignmentBits(unsigned bits) {
    m_bits = bits;
    setProperty("qorAlignBits", bits);
    update();
}

namespace {

// The title's caption colours: the system's in the light scheme.
QColor TitleTextColour(const QWidget* w, bool dark) {
    if (dark) return C(w->isEnabled() ? theme::kText : theme::kDisabledText);
    return w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
}

}  // namespace

CQorGroupTitle::CQorGroupTitle(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {}

QSize CQorGroupTitle::sizeHint() const {
    const QSize extent = TextLineExtent(font(), m_text);
    // The caption takes the text's width plus 8, so of the extra 40 pixels 32 are left for the
    // line beside it.
    return {extent.width() + 40, extent.height() + 2};
}

// Draws the caption first, then the line with the caption's place cut out of the clip. The line
// can thus be drawn across the whole width, and no background has to be painted behind the text.
void CQorGroupTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = IsDarkScheme();
    // Measured as drawn: a Japanese title falls back to a face with a taller
    // line than the control's own font reports.
    const QSize extent = TextLineExtent(font(), m_text);
    const int cy = extent.height();
    QRect caption;
    if (!m_text.isEmpty()) {
        const int cx = extent.width();
        const int x = GroupTitleCaptionX(width(), cx);
        caption = QRect(x, 0, cx + 8, cy);
        p.setPen(TitleTextColour(this, dark));
        p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_text);
    }
    QRegion clip(rect());
    if (!caption.isNull()) clip -= QRegion(caption.adjusted(0, 0, -1, -1));
    p.setClipRegion(clip);
    if (dark) {
        // One line just above the middle: a text height of 16 gives y = 7. It stops 4 pixels short
        // of either end.
        const int y = cy / 2 - 1;
        p.fillRect(4, y, width() - 8, 1, isEnabled() ? QColor(138, 145, 155) : QColor(93, 102, 116));
    } else {
        // Two grooves, each a shadow line with a light line below it: a text height of 16 puts the
        // shadows at 5 and 8 and the lights at 6 and 9.
        const int y = cy / 2 - 3;
        const QPalette::ColorGroup g = isEnabled() ? QPalette::Active : QPalette::Disabled;
        // When disabled, both colours are the Light one of the disabled group, so the lines lose
        // their relief.
        const QColor shadow = palette().color(g, isEnabled() ? QPalette::Dark : QPalette::Light);
        const QColor light = palette().color(g, QPalette::Light);
        p.fillRect(0, y, width(), 1, shadow);
        p.fillRect(0, y + 3, width(), 1, shadow);
        p.fillRect(0, y + 1, width(), 1, light);
        p.fillRect(0, y + 4, width(), 1, light);
    }
}

CQorGroupTitle2::CQorGroupTitle2(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {}

int CQorGroupTitle2::GetHeight() const {
    // The height a line of "■" takes in the font, as text measuring gives it.
    return GroupTitleBandHeight(QFontMetrics(font()).height());
}

QSize CQorGroupTitle2::sizeHint() const { return {fontMetrics().horizontalAdvance(m_text) + 40, GetHeight()}; }

void CQorGroupTitle2::paintEvent(QPaintEvent*) {
    // Without a text not even the band is drawn, whereas CQorGroupTitle still draws its line.
    if (m_text.isEmpty()) return;
    QPainter p(this);
    const int h = GetHeight();
    // Two gradients meet in the middle, from 0x303030 to 0x606060 and back. For an odd height the
    // lower one gets the extra pixel: 21 splits into 10 and 11, with no gap between them.
    for (const theme::Band& b : TitleBandGradient({0, 0, width(), h / 2}, 0x303030, 0x606060, 1))
        p.fillRect(QRect(b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height()), C(b.colour));
    for (const theme::Band& b : TitleBandGradient({0, h / 2, width(), h}, 0x606060, 0x303030, 1))
        p.fillRect(QRect(b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height()), C(b.colour));
    const int cx = fontMetrics().horizontalAdvance(m_text);
    // Placed by the same rule as in CQorGroupTitle, with 8 pixels added to the text's width, but
    // over the full height of the band.
    const QRect caption(GroupTitleCaptionX(width(), cx), 0, cx + 8, h);
    p.setPen(TitleTextColour(this, IsDarkScheme()));
    p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_text);
}

}  // namespace lumivex
