/*
 * Edits the cards of a header in a list dialog, with a second small dialog for the text of a
 * single card and a delegate that draws a card in two columns. model_ holds the cards and the
 * selection: the edit, add, delete and move handlers ask it to act and, if it reports a change,
 * Refill rebuilds the list from it. Selection changes travel the other way, from the list into the
 * model, except while filling_ is set. The editor dialog checks typed text through a callback
 * before it closes.
 */
#include "qord02/qt/DlgEditHeader.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"

#include <QDialogButtonBox>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using lumivex::dlg::HeaderEditModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The fixed-pitch face of the system for lists of fixed columns.
QFont FixedFont(const QFont& like) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1; the system face then keeps its own size.
    f.setPointSizeF(like.pointSizeF() > 0 ? like.pointSizeF() : f.pointSizeF());
    return f;
}

}  // namespace

// --- CHeaderCardDelegate ---

int CHeaderCardDelegate::SeparatorX(const QFontMetrics& metrics) {
    // paint, sizeHint and the list's minimum width share this x, so the line and both columns stay
    // aligned: a 2 pixel margin, kColumn digits and 1 pixel of gap. With digits 8 pixels wide it
    // is 3 + 8 * kColumn.
    return 2 + metrics.horizontalAdvance(QString(HeaderEditModel::kColumn, QLatin1Char('0'))) + 1;
}

void CHeaderCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    painter->setFont(option.font);
    const auto [left, right] = HeaderEditModel::Columns(index.data(Qt::DisplayRole).toString().toStdString());
    const QFontMetrics fm(option.font);
    const int sep = SeparatorX(fm);
    const QRect r = option.rect;
    painter->drawText(QRect(r.left() + 2, r.top(), sep - 3, r.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                      QString::fromStdString(left));
    painter->setPen(QColor(192, 192, 192));
    painter->drawLine(r.left() + sep, r.top(), r.left() + sep, r.bottom());
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    painter->drawText(QRect(r.left() + sep + 3, r.top(), r.width() - sep - 5, r.height()),
                      Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(right));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        // drawRect with a 1 pixel pen covers one pixel more than the given width and height, so
        // the rectangle is shrunk to stay inside the row.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// The size depends on the font and not on the card, which is what setUniformItemSizes on the list
// relies on.
QSize CHeaderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics fm(option.font);
    return {SeparatorX(fm) + 3 + fm.horizontalAdvance(QString(50, QLatin1Char('0'))) + 2, fm.height() + 2};
}

// --- CDlgEditHeaderEdit ---

CDlgEditHeaderEdit::CDlgEditHeaderEdit(QWidget* parent) : CQorDialog(kTemplate, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new lumivex::CQorStatic(Q("値(&V)："), this));
    edit_ = WithControlId(new lumivex::CQorEdit(this), kEdit);
    edit_->setMaxLength(HeaderEditModel::kCardWidth);
    edit_->setFont(FixedFont(font()));
    edit_->setMinimumWidth(QFontMetrics(edit_->font()).horizontalAdvance(QString(81, QLatin1Char('0'))));
    row->addWidget(edit_);
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
}

CDlgEditHeaderEdit::~CDlgEditHeaderEdit() = default;

// The caller sets m_strCaption and m_strValue before the dialog opens, as they are copied to the
// window here.
bool CDlgEditHeaderEdit::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    UpdateRegistry(0, HeaderEditModel::kEditSection);
    setWindowTitle(QString::fromStdString(m_strCaption));
    edit_->setText(QString::fromStdString(m_strValue));
    return focus;
}

// m_refusal returns an empty string for acceptable text; otherwise its message is shown and the
// dialog stays open with the text intact. m_strValue is written last, so a cancelled or refused
// edit leaves it unchanged.
void CDlgEditHeaderEdit::accept() {
    const std::string text = edit_->text().toStdString();
    if (m_refusal) {
        if (const std::string why = m_refusal(text); !why.empty()) {
            (void)lumivex::ShowMessage(why, lumivex::MB_OK | lumivex::MB_ICONWARNING);
            edit_->setFocus();
            return;
        }
    }
    m_strValue = text;
    CQorDialog::accept();
}

void CDlgEditHeaderEdit::OnDestroy() { UpdateRegistry(1, HeaderEditModel::kEditSection); }

// --- CDlgEditHeader ---

CDlgEditHeader::CDlgEditHeader(QWidget* parent) : CQorDialog(kTemplate, parent), m_header(model_.header) {
    setWindowTitle(Q("FITSヘッダ"));
    auto* layout = new QHBoxLayout(this);
    list_ = WithControlId(new lumivex::CQorListBox(this), kList);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A view does not take ownership of its delegate; giving it list_ as parent has it deleted
    // with the list.
    list_->setItemDelegate(new CHeaderCardDelegate(list_));
    list_->setFont(FixedFont(font()));
    list_->setUniformItemSizes(true);
    list_->setMinimumWidth(CHeaderCardDelegate::SeparatorX(QFontMetrics(list_->font())) +
                           QFontMetrics(list_->font()).horizontalAdvance(QString(52, QLatin1Char('0'))) + 24);
    list_->setMinimumHeight(QFontMetrics(list_->font()).height() * 20);
    auto* left = new QVBoxLayout;
    left->addWidget(list_);
    left->addWidget(new lumivex::CQorStatic(Q("ご注意"), this));
    left->addWidget(new lumivex::CQorStatic(
        Q("1. 誤ったヘッダを記述した場合、保存後に正常に読み込めなくなる場合があります。"), this));
    left->addWidget(
        new lumivex::CQorStatic(Q("2. FITS以外の形式でファイルに保存した場合、ヘッダは保存されません。"), this));
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    const struct {
        int id;
        const char* text;
    } buttons[] = {{kCopy, "コピー(&C)"}, {kEdit, "編集(&E)"}, {kDelete, "削除(&D)"},
                   {kNew, "追加(&A)"},    {kUp, "▲"},          {kDown, "▼"}};
    for (const auto& b : buttons) {
        buttons_[b.id] = WithControlId(new lumivex::CQorButton(Q(b.text), this), b.id);
        right->addWidget(buttons_[b.id]);
    }
    right->addStretch(1);
    right->addWidget(CreateButtonBox(true));
    layout->addLayout(right);
    connect(buttons_[kEdit], &QPushButton::clicked, this, [this] { OnEditHeaderEdit(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnEditHeaderEdit(); });
    connect(buttons_[kNew], &QPushButton::clicked, this, [this] { OnEditHeaderNew(); });
    connect(buttons_[kDelete], &QPushButton::clicked, this, [this] { OnEditHeaderDel(); });
    connect(buttons_[kUp], &QPushButton::clicked, this, [this] { OnEditHeaderUp(); });
    connect(buttons_[kDown], &QPushButton::clicked, this, [this] { OnEditHeaderDown(); });
    connect(buttons_[kCopy], &QPushButton::clicked, this,
            [this] { OnEditHeaderCopy(QGuiApplication::queryKeyboardModifiers()); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // clear and setSelected in Refill can emit this signal, and without the guard a
        // half-filled list would overwrite the selection in the model that Refill is still
        // reading.
        if (filling_) return;
        for (int i = 0; i < list_->count(); ++i) model_.SetSelected(i, list_->item(i)->isSelected());
        ButtonEnableStatus();
    });
}

CDlgEditHeader::~CDlgEditHeader() = default;

bool CDlgEditHeader::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    UpdateRegistry(0, HeaderEditModel::kSection);
    if (!m_strTitle.empty()) setWindowTitle(windowTitle() + Q(" [ ") + QString::fromStdString(m_strTitle) + Q(" ]"));
    // bModified is carried across Reset, so a mark set before the dialog opened is kept.
    const int modified = model_.bModified;
    model_.Reset();
    model_.bModified = modified;
    Refill();
    return focus;
}

void CDlgEditHeader::OnDestroy() { UpdateRegistry(1, HeaderEditModel::kSection); }

void CDlgEditHeader::Refill() {
    filling_ = true;
    list_->clear();
    for (int i = 0; i < model_.Count(); ++i) {
        // The constructor adds the item to list_, which has to come before setSelected, as
        // selection belongs to the view.
        auto* item = new QListWidgetItem(QString::fromStdString(model_.Card(i)), list_);
        item->setSelected(model_.IsSelected(i));
    }
    filling_ = false;
    ButtonEnableStatus();
}

void CDlgEditHeader::ButtonEnableStatus() {
    const auto b = model_.Enabling();
    buttons_[kEdit]->setEnabled(b.edit);
    buttons_[kDelete]->setEnabled(b.del);
    buttons_[kUp]->setEnabled(b.up);
    buttons_[kDown]->setEnabled(b.down);
}

// text goes in as the starting value and is overwritten only on acceptance. replaced is the card
// being edited, or null for a new one, and must stay valid during the call, as the callback keeps
// the pointer. When answer_ is set it decides in place of the modal exec.
bool CDlgEditHeader::RunEditor(const char* caption, std::string& text, const std::string* replaced) {
    CDlgEditHeaderEdit editor(this);
    editor.m_strCaption = caption;
    editor.m_strValue = text;
    // The model's own rule, asked before the editor closes so that the
    // typed card is not lost with it; a card left as it was passes.
    editor.m_refusal = [replaced](const std::string& typed) {
        // Both tests see the padded form, so text shorter than a card can still equal the one it
        // replaces.
        const std::string card = HeaderEditModel::Padded(typed);
        if (replaced && card == *replaced) return std::string();
        return HeaderEditModel::Refusal(card, replaced);
    };
    const bool ok = answer_ ? answer_(editor) : editor.exec() == QDialog::Accepted;
    if (ok) text = editor.m_strValue;
    return ok;
}

// Needs exactly one selected card. A double click lands here as well as the button, so the count
// is tested here and not left to the button's enabled state.
void CDlgEditHeader::OnEditHeaderEdit() {
    const auto sel = model_.Selected();
    if (sel.size() != 1) return;
    const std::string card = model_.Card(sel.front());
    std::string text = HeaderEditModel::EditorText(card);
    if (!RunEditor("ヘッダ編集", text, &card)) return;
    if (model_.Edit(text)) Refill();
}

void CDlgEditHeader::OnEditHeaderNew() {
    std::string text;
    if (!RunEditor("ヘッダ追加", text, nullptr)) return;
    if (model_.Insert(text)) Refill();
}

void CDlgEditHeader::OnEditHeaderDel() {
    // The model works on its own copy of the selection, so no rows are passed; false means there
    // is nothing to redraw. The move handlers follow the same pattern.
    if (model_.Delete()) Refill();
}

void CDlgEditHeader::OnEditHeaderUp() {
    if (model_.MoveUp()) Refill();
}

void CDlgEditHeader::OnEditHeaderDown() {
    if (model_.MoveDown()) Refill();
}

void CDlgEditHeader::OnEditHeaderCopy(Qt::KeyboardModifiers modifiers) {
    QString text;
    // Ctrl+Shift copies the history instead of the cards, and Alt is passed on as a flag to
    // HistoryText. Without a history the handler returns early and the clipboard keeps its
    // content.
    if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier)) {
        if (!m_pHistory) return;
        const std::u16string h = HeaderEditModel::HistoryText(m_pHistory, (modifiers & Qt::AltModifier) != 0);
        text = QString::fromUtf16(h.data(), qsizetype(h.size()));
    } else {
        text = QString::fromStdString(model_.CardsText());
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}
