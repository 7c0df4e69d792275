/*
 * Runs the side panel that sets an image's display levels: histogram, three-thumb slider, edits,
 * level buttons, pixel readout and channel selector. Input from the slider, edits or spin buttons
 * goes to the histogram's model; UpdateLevels then copies the model back into the controls and
 * ApplyLevels makes the view or a running preview dialog redraw. The document and preview dialog
 * are fetched through hooks at each use and may be null. The selector's state holds the current
 * channel, which decides the level memory group and the marker. Selector and readout draw into an
 * image that their paintEvent merely copies.
 */
#include "ChannelPalette.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/LevelButtons.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/qt/ImageView.h"

#include "qorcst/qt/QorCustomControls.h"
#include "qord01/qt/HistogramWnd.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/QorImageDialog.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace lumivex {
namespace {

// Dialog units of the template's font in pixels.
int Dx(int x) { return x * 3 / 2; }
int Dy(int y) { return y * 13 / 8; }
// The size is the difference of the converted edges, so neighbours meet without gaps. For x 77 and
// w 9 the width is 129 - 115 = 14, where Dx(9) alone would give 13.
QRect Du(int x, int y, int w, int h) { return QRect(Dx(x), Dy(y), Dx(x + w) - Dx(x), Dy(y + h) - Dy(y)); }

// A fixed-size button's caption in a font small enough to fit inside it:
// the template's sizes were drawn for a narrower face than the installed one.
void FitCaption(QPushButton* b) {
    // Asks QFontInfo for the size because a font set in points has no pixel size of its own. The
    // loop shrinks by one pixel until the text fits in the width less 6, and stops at 8 even when
    // it still does not fit.
    QFont f = b->font();
    const int room = b->width() - 6;
    for (int px = QFontInfo(f).pixelSize(); px > 8; --px) {
        if (QFontMetrics(f).horizontalAdvance(b->text()) <= room) break;
        f.setPixelSize(px - 1);
    }
    b->setFont(f);
}

// The lowest byte is red: 0x817070 is red 0x70, green 0x70, blue 0x81.
QColor Ref(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// Rect's right and bottom lie one past the last pixel, so their plain differences are the size.
QRect Q(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

constexpr std::uint32_t kViewLevelChanged = WM_LEVEL_PERCENT;  // wParam 2: redraw with the new levels
constexpr int kPaletteWidth = 133, kPaletteHeight = 338;

// The histogram control with the marker of the value under the pointer.
class PaletteHistogram : public CHistogramWnd {
public:
    using CHistogramWnd::CHistogramWnd;
    // The value is kept as well as passed on, because paintEvent draws the marker again at each
    // repaint.
    void Mark(double value) {
        value_ = value;
        GetHistogramPtr()->DrawPixelInfo(value);
        update();
    }
    void Unmark() {
        GetHistogramPtr()->ErasePixelInfo();
        update();
    }

protected:
    // The marker goes over the finished histogram, so the base class must paint first. A disabled
    // histogram shows none.
    void paintEvent(QPaintEvent* e) override {
        CHistogramWnd::paintEvent(e);
        if (!GetHistogramPtr()->IndicatorShown() || !isEnabled()) return;
        QPainter p(this);
        GetHistogramPtr()->DrawPixelInfo(p, value_);
    }

private:
    double value_ = 0.0;
};

// The palette's side of the level-button settings dialog's reset.
class PaletteTarget final : public msg::MessageTarget {
public:
    explicit PaletteTarget(CChannelPaletteBar& bar) : bar_(bar) {}
    // Returns 1 for the one message it handles and 0 for all others.
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM, msg::LPARAM) override {
        if (message != WM_RESET_LEVEL_BUTTONS) return 0;
        bar_.ResetLevelButtons();
        return 1;
    }

private:
    CChannelPaletteBar& bar_;
};

}  // namespace

// --- Container ---

CBarDlgContainer::CBarDlgContainer(int id, QWidget* panel, QWidget* parent) : QWidget(parent), id_(id), panel_(panel) {
    // setParent hides a widget, so show has to follow it.
    if (panel_) {
        panel_->setParent(this);
        panel_->show();
        // The side bar is never narrower than the panel, whose controls
        // would otherwise be cut at its edges.
        setMinimumSize(panel_->size());
    }
}

QSize CBarDlgContainer::sizeHint() const { return panel_ ? panel_->size() : QSize(); }

void CBarDlgContainer::resizeEvent(QResizeEvent*) {
    if (!panel_ || width() <= 0 || height() <= 0) return;
    // The larger of the two widths is used, so the panel is never placed by a width smaller than
    // the container's own.
    const int parentWidth = parentWidget() ? parentWidget()->width() : width();
    panel_->move(ContainerPanelX(std::max(parentWidth, width()), panel_->width()), 0);
}

// --- Channel selector ---

CChannelSelector::CChannelSelector(QWidget* parent) : QWidget(parent) {}

// Measures the rows and creates the picture. It needs the final geometry and font, and until it
// has run Redraw does nothing.
void CChannelSelector::Attach() {
    const Rect client{0, 0, width(), height()};
    // Rounded up, so that kSelectorRows rows of this height cover the whole widget.
    const int h = (height() + kSelectorRows - 1) / kSelectorRows;
    rowFont_ = font();
    // Half the row's height, but at least 1, since Qt refuses a pixel size of 0.
    rowFont_.setPixelSize(std::max(1, h / 2));
    const QFontMetrics fm(rowFont_);
    const int s = std::max(fm.boundingRect(QString::fromUtf8("使用")).height(),
                           fm.boundingRect(QString::fromUtf8("反転")).height());
    layout_ = LayOutSelector(client, std::min(s, h - 4), fm.horizontalAdvance(QString::fromUtf8("使用")),
                             fm.horizontalAdvance(QString::fromUtf8("反転")), Dx(1), Dx(3));
    // Resized before the picture is made, which takes the new size. Build moves the buttons below
    // by the same adjustment.
    resize(width(), height() + layout_.heightAdjust);
    picture_ = QImage(size(), QImage::Format_RGB32);
    Redraw();
}

// Draws the whole selector anew from state_, so it must be called after each change to that state.
// Without a valid image only the dimmed outer frame remains.
void CChannelSelector::Redraw() {
    if (picture_.isNull()) return;
    QPainter p(&picture_);
    const QColor back = Ref(0x282828), normal = Ref(0xC4C4C4), dimmed = Ref(0x6B6B6B);
    const QColor highlight = Ref(0x817070), mark = Ref(0x6ED46E), markFrame = Ref(0x539F53);
    const QColor greyMark = Ref(0x6E6E6E), greyFrame = Ref(0x535353), box = Ref(0x60B860);
    auto frame = [&](const QRect& r, const QColor& c) {
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        // Qt's one-pixel outline falls one pixel beyond the rectangle at right and bottom; taking
        // 1 off keeps it inside.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    auto fillMark = [&](const QRect& r, bool grey) {
        // The inset of 2 leaves the double border of drawBox visible round the mark.
        const QRect in = r.adjusted(2, 2, -2, -2);
        p.fillRect(in, grey ? greyMark : mark);
        frame(in, grey ? greyFrame : markFrame);
    };
    auto drawBox = [&](const QRect& r) {
        p.fillRect(r, back);
        frame(r, box);
        frame(r.adjusted(1, 1, -1, -1), box);
    };
    const QRect all = Q(layout_.client);
    p.fillRect(picture_.rect(), back);
    frame(all, state_.valid ? normal : dimmed);
    if (state_.valid) {
        const int visible = SelectorVisibleRows(state_);
        const bool dim = SelectorIsDim(state_);
        // -1 stands for "no mask row" in the tests below; as an argument, -1 is the mask's channel
        // number.
        const int maskRow = state_.hasMask ? SelectorChannelToRow(-1, state_) : -1;
        const int paletteRow = SelectorChannelToRow(state_.paletteChannel, state_);
        for (int i = 0; i < visible; ++i) {
            const QRect label = Q(layout_.rows[i].labelArea);
            if (state_.selectable && i == paletteRow) p.fillRect(label, highlight);
            frame(label, dim ? dimmed : normal);
        }
        // In the dim state the labels were all drawn grey; the first row and the mask row are now
        // drawn over them in normal colours.
        if (dim) {
            const QRect first = Q(layout_.rows[0].labelArea);
            p.fillRect(first, highlight);
            frame(first, normal);
            if (maskRow >= 0) frame(Q(layout_.rows[maskRow].labelArea), normal);
        }
        for (int i = 0; i < visible; ++i) drawBox(Q(layout_.rows[i].displayBox));
        p.setFont(rowFont_);
        auto text = [&](const QRect& r, const std::string& t, const QColor& c) {
            p.setPen(c);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(t));
        };
        if (maskRow >= 0) {
            const SelectorRow& row = layout_.rows[maskRow];
            drawBox(Q(row.useBox));
            drawBox(Q(row.reverseBox));
            text(Q(row.useText), "使用", normal);
            text(Q(row.reverseText), "反転", normal);
            // While a flow is being edited the mask marks turn grey; the mark of the shown channel
            // below stays green.
            if (state_.maskUse) fillMark(Q(row.useBox), state_.flowEditing);
            if (state_.maskReverse) fillMark(Q(row.reverseBox), state_.flowEditing);
        }
        fillMark(Q(layout_.rows[SelectorChannelToRow(state_.showChannel, state_)].displayBox), false);
        for (int i = 0; i < visible; ++i) {
            const bool bright = !dim || i == 0 || i == maskRow;
            text(Q(layout_.rows[i].text), SelectorRowLabel(i, state_.imageKind), bright ? normal : dimmed);
        }
    }
    p.end();
    update();
}

void CChannelSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

void CChannelSelector::mousePressEvent(QMouseEvent* e) {
    // A press only reports that the selector was touched, which Build uses to give a preview
    // dialog its focus back; the choice itself is made on release.
    const SelectorHit hit = SelectorHitTest(layout_, state_, {int(e->position().x()), int(e->position().y())});
    if (hit.kind != SelectorHit::None) emit Pressed();
}

void CChannelSelector::mouseReleaseEvent(QMouseEvent* e) {
    const SelectorHit hit = SelectorHitTest(layout_, state_, {int(e->position().x()), int(e->position().y())});
    if (hit.kind != SelectorHit::None) emit Clicked(hit);
}

// --- Pixel readout ---

CPaletteReadoutView::CPaletteReadoutView(QWidget* parent) : QWidget(parent) {}

void CPaletteReadoutView::Redraw() {
    if (width() <= 0 || height() <= 0) return;
    // The picture is replaced only when the widget's size has changed, and is otherwise drawn
    // over.
    if (picture_.size() != size()) picture_ = QImage(size(), QImage::Format_RGB32);
    constexpr int m = 2;
    // Five lines and seven gaps of 2 pixels share the height: 82 pixels give (82 - 14) / 5 = 13
    // per line.
    const int line = std::max(1, (height() - 7 * m) / 5);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(line);
    QPainter p(&picture_);
    p.setFont(f);
    const QFontMetrics fm(f);
    p.fillRect(picture_.rect(), Ref(kReadoutBackground));
    const QRect area = picture_.rect().adjusted(m, m, -m, -m);
    const auto labels = info_.Labels();
    // The label column is as wide as its widest label, so the values start at the same place in
    // each line.
    int w = fm.horizontalAdvance(QString::fromUtf8(kReadoutCoordinateLabel));
    for (const char* t : {"値　：", "赤　：", "緑　：", "青　：", "輝度："})
        w = std::max(w, fm.horizontalAdvance(QString::fromUtf8(t)));
    const int s = fm.horizontalAdvance("(000.0)");
    const int valueLeft = area.left() + w + m, valueRight = area.right() + 1 - s - m;
    auto lineTop = [&](int i) {
        // The coordinates stay at the top and the four value lines are stacked up from the bottom.
        // At height 82 they start at 22, 37, 52 and 67, and the spare pixels fall between the
        // coordinates and the first value.
        return i == 0 ? area.top() : area.bottom() + 1 - 4 * line - 3 * m + (i - 1) * (line + m);
    };
    auto draw = [&](int left, int right, int i, const std::string& t, const QColor& c, int align) {
        p.setPen(c);
        p.drawText(QRect(left, lineTop(i), right - left, line), align | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromStdString(t));
    };
    const QColor labelColour = Ref(info_.LabelColour());
    draw(area.left(), area.left() + w, 0, kReadoutCoordinateLabel, labelColour, Qt::AlignLeft);
    for (int i = 0; i < 4; ++i) draw(area.left(), area.left() + w, i + 1, labels[i], labelColour, Qt::AlignLeft);
    // Without values the labels stay and the value columns remain blank.
    if (info_.HasValues()) {
        draw(valueLeft, area.right() + 1, 0, info_.Coordinates(), labelColour, Qt::AlignLeft);
        for (int i = 0; i < info_.ValueRows(); ++i) {
            const QColor c = Ref(info_.ValueColour(i));
            draw(valueLeft, valueRight, i + 1, info_.Values()[i], c, Qt::AlignRight);
            draw(area.right() + 1 - s, area.right() + 1, i + 1, info_.Bytes()[i], c, Qt::AlignRight);
        }
    }
    p.end();
    update();
}

void CPaletteReadoutView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

// --- Palette ---

CChannelPaletteBar::CChannelPaletteBar(ChannelPaletteHooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), target_(std::make_unique<PaletteTarget>(*this)) {
    setObjectName("ChannelPalette");
    setWindowTitle(QString::fromUtf8("チャンネルパレット"));
    setFixedSize(Dx(kPaletteWidth), Dy(kPaletteHeight));
    // The template's 9-point font: its captions fit the 14-unit buttons.
    QFont f = font();
    // Set before Build, because FitCaption and the selector's Attach measure text in the font
    // inherited from here.
    f.setPixelSize(Dy(7));
    setFont(f);
    // The side bar's folder buttons are styled; these buttons are plain,
    // and the edits are dark like the panel.
    setStyleSheet(
        "QPushButton { padding: 1px; text-align: center; } QPushButton:disabled { color: #6B6B6B; }"
        "QLineEdit { background: #202020; color: #C4C4C4; border: 1px solid #6B6B6B; }"
        "QLineEdit:disabled { color: #6B6B6B; }");
    // Build ends in UpdateLevels, which already calls the document and preview hooks, so these
    // must work while the palette is being constructed.
    Build();
}

CChannelPaletteBar::~CChannelPaletteBar() = default;

QWidget* CChannelPaletteBar::Item(int id) const {
    // A child without the property reads as 0, so 0 is no usable id.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("qorId").toInt() == id) return w;
    return nullptr;
}

void CChannelPaletteBar::Build() {
    // The id is stored as a property so that Item can find the control by number later.
    auto place = [this](QWidget* w, int id, const QRect& r) {
        w->setProperty("qorId", id);
        w->setGeometry(r);
        return w;
    };
    auto button = [&](int id, const char* text, const QRect& r) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // The buttons take focus by the Tab key and not by a click, so clicking one leaves the
        // focus where the user was typing.
        b->setFocusPolicy(Qt::TabFocus);
        place(b, id, r);
        return b;
    };
    rangeMin_ = new QLabel(this);
    place(rangeMin_, kRangeMin, Du(6, 5, 57, 8));
    rangeMax_ = new QLabel(this);
    rangeMax_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(rangeMax_, kRangeMax, Du(69, 5, 57, 8));
    histogram_ = new PaletteHistogram(this);
    place(histogram_, kHistogram, Du(6, 14, 120, 54));
    slider_ = new CMinMaxSlider(this);
    place(slider_, kSlider, Du(0, 68, 133, 15));
    zoomOut_ = button(kZoomOut, "－", Du(6, 85, 29, 14));
    zoomIn_ = button(kZoomIn, "＋", Du(94, 85, 31, 14));
    auto edit = [&](int id, const QRect& r) {
        // The text limit is left to the first exchange, which sets it and
        // starts the box at "0": a box given the limit now would keep its
        // empty text for a level of 0 (the minimum of most developed or
        // stacked frames).
        auto* e = new QLineEdit(this);
        place(e, id, r);
        e->installEventFilter(this);
        return e;
    };
    auto spin = [&](int id, const QRect& r, int which) {
        auto* up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        place(up, id, QRect(r.x(), r.y(), r.width(), r.height() / 2));
        auto* down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        // The lower half has its own id, 100000 above the upper one's; RefreshState finds it by
        // that sum. It also takes the odd pixel: a height of 23 splits into 11 and 12.
        down->setProperty("qorId", id + 100000);
        down->setGeometry(r.x(), r.y() + r.height() / 2, r.width(), r.height() - r.height() / 2);
        // The upper arrow passes -1 and the lower one 1; the sign must match what the StepPalette
        // functions expect.
        connect(up, &QToolButton::clicked, this, [this, which] { OnSpin(which, -1); });
        connect(down, &QToolButton::clicked, this, [this, which] { OnSpin(which, 1); });
        return up;
    };
    edtMin_ = edit(kEditMin, Du(6, 102, 30, 14));
    // The index follows the numbering of OnSpin and OnEdit, 0 minimum, 1 maximum, 2 gamma, and not
    // the order on the panel, where gamma is in the middle.
    spins_[0] = spin(kSpinMin, Du(36, 102, 9, 14), 0);
    edtGamma_ = edit(kEditGamma, Du(47, 102, 30, 14));
    spins_[2] = spin(kSpinGamma, Du(77, 102, 9, 14), 2);
    edtMax_ = edit(kEditMax, Du(86, 102, 30, 14));
    spins_[1] = spin(kSpinMax, Du(116, 102, 9, 14), 1);
    // The level buttons, laid out in rows of equal widths.
    std::array<Rect, 6> levels{};
    std::array<Rect, 3> lower{};
    for (int i = 0; i < 6; ++i) {
        const QRect r = Du(6 + (i % 3) * 40, i < 3 ? 119 : 133, 40, 14);
        // QRect's right and bottom name the last pixel inside, hence the + 1 for Rect's edges. Q
        // turns them back below.
        levels[i] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    for (int i = 0; i < 3; ++i) {
        const QRect r = Du(6 + i * 40, 149, 40, 14);
        lower[i] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    LayOutLevelButtons(levels, lower);
    // Only starting texts: LoadCaptions replaces them further down, once the settings have been
    // prepared.
    static const char* const kCaptions[6] = {"レベル1", "レベル2", "レベル3", "レベル4", "レベル5", "レベル6"};
    for (int i = 0; i < 6; ++i) {
        level_[i] = button(kLevel0 + i, kCaptions[i], Q(levels[i]));
        connect(level_[i], &QPushButton::clicked, this, [this, i] {
            ApplyLevelButton(i);
            Idle();
        });
    }
    undo_ = button(kUndo, "元に戻す", Q(lower[0]));
    clear_ = button(kClear, "クリア", Q(lower[1]));
    settings_ = button(kSettings, "設定...", Q(lower[2]));
    readout_ = new CPaletteReadoutView(this);
    place(readout_, kReadout, Du(6, 166, 120, 50));
    selector_ = new CChannelSelector(this);
    place(selector_, kSelector, Du(6, 219, 120, 99));
    makeMask_ = button(kMakeMask, "選択マスク作成...", Du(6, 321, 59, 14));
    chooseMask_ = button(kChooseMask, "選択マスク設定...", Du(68, 321, 59, 14));
    FitCaption(makeMask_);
    FitCaption(chooseMask_);

    m_bCreated = true;
    PrepareLevelButtonSettings(false);
    LoadCaptions();
    selector_->Attach();
    // The selector holds whole rows; the buttons below follow it up.
    for (QPushButton* b : {makeMask_, chooseMask_}) b->move(b->x(), b->y() + selector_->GetHeightAdjust());
    readout_->Redraw();

    (void)histogram_->Attach();
    // Passes the address of the channel in the selector's state, not a copy of its value, so the
    // selector has to exist by now.
    histogram_->SetParameter(&selector_->State().paletteChannel, Ref(0xDADADA), Ref(0x404040));
    (void)slider_->CustomSetSliderRange(0, histogram_->GetHistogramWidth(), 0);
    (void)slider_->CustomSetSliderPos1(0, 0);
    (void)slider_->CustomSetSliderPos2(histogram_->GetHistogramWidth(), 0);
    (void)slider_->CustomShowSlider4(1, 0);
    (void)slider_->CustomSetSliderPos4(dlg::HistogramLevelModel::ValueToPos4(1.0), 0);
    (void)slider_->CustomShowSliderScale(1, 0);
    (void)slider_->CustomSetSliderStyle(1, 0);

    connect(slider_, &CMinMaxSlider::Notify, this,
            [this](unsigned message, int, int value, int) { OnSlider(message, value); });
    // textEdited fires for the user's changes and not for setText, so UpdateLevels can write to
    // the edits without coming back into OnEdit.
    connect(edtMin_, &QLineEdit::textEdited, this, [this] { OnEdit(0); });
    connect(edtMax_, &QLineEdit::textEdited, this, [this] { OnEdit(1); });
    connect(edtGamma_, &QLineEdit::textEdited, this, [this] { OnEdit(2); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] {
        histogram_->Model().Zoom(false);
        UpdateLevels(true, false);
        Idle();
    });
    connect(zoomOut_, &QPushButton::clicked, this, [this] {
        histogram_->Model().Zoom(true);
        UpdateLevels(true, false);
        Idle();
    });
    connect(undo_, &QPushButton::clicked, this, [this] {
        UndoLevels();
        Idle();
    });
    // Drops the remembered levels and leaves the image's present levels as they are; undo is what
    // brings the old ones back.
    connect(clear_, &QPushButton::clicked, this, [this] {
        SetLevelMemory(false);
        Idle();
    });
    // The captions are read again after the dialog closes, as it may have changed them.
    connect(settings_, &QPushButton::clicked, this, [this] {
        if (hooks_.levelButtonSettings) hooks_.levelButtonSettings();
        LoadCaptions();
    });
    connect(makeMask_, &QPushButton::clicked, this, [this] {
        if (CLumivexDoc* doc = GetTargetDocument(); doc && hooks_.maskCommand) hooks_.maskCommand(*doc, 0);
    });
    connect(chooseMask_, &QPushButton::clicked, this, [this] {
        if (CLumivexDoc* doc = GetTargetDocument(); doc && hooks_.maskCommand) hooks_.maskCommand(*doc, 1);
    });
    connect(selector_, &CChannelSelector::Clicked, this, [this](const SelectorHit& hit) { OnSelector(hit); });
    // A click on the selector gives the running preview dialog its focus back.
    connect(selector_, &CChannelSelector::Pressed, this, [this] {
        // The preview dialog is known here only by its core class, so a cast finds out whether it
        // is also a widget that can be activated.
        if (auto* window = dynamic_cast<QWidget*>(PreviewDialog()); window && window->isVisible())
            window->activateWindow();
    });
    // The first full update fills the edits, places the slider's thumbs and sets which controls
    // are enabled.
    UpdateLevels(true, false);
}

void CChannelPaletteBar::LoadCaptions() {
    for (int i = 0; i < kLevelButtonCount; ++i) level_[i]->setText(QString::fromStdString(LevelButtonCaption(i)));
}

void CChannelPaletteBar::SetLevelButtonSettings(std::function<void()> open) {
    hooks_.levelButtonSettings = std::move(open);
    // The settings button is enabled only while a function is set, so its state is worked out
    // again here.
    RefreshState();
}

// To be called after the dialog's class has been registered; otherwise the button is left disabled
// and the result is false.
bool CChannelPaletteBar::UseLevelButtonDialog() {
    if (!DialogRegistry::Has(ILevelButtonSettingsDialog::kClassName)) {
        SetLevelButtonSettings({});
        return false;
    }
    SetLevelButtonSettings([this] {
        std::unique_ptr<ILevelButtonSettingsDialog> dialog =
            DialogRegistry::Make<ILevelButtonSettingsDialog>(ILevelButtonSettingsDialog::kClassName);
        if (!dialog) return;
        // Owned by the program's window, over which it is centred: the
        // palette's own style sheet would reach the dialog's controls.
        if (auto* w = dynamic_cast<QWidget*>(dialog.get())) w->setParent(window(), w->windowFlags());
        // The dialog gets the handle of the palette's message target, through which its reset
        // request reaches ResetLevelButtons while it is still open.
        dialog->Setup(MessageHandle());
        (void)dialog->DoModal();
    });
    return true;
}

msg::WindowHandle CChannelPaletteBar::MessageHandle() const noexcept { return target_->handle(); }

void CChannelPaletteBar::ResetLevelButtons() {
    // The settings are reset first, so that the captions loaded next are the new ones.
    PrepareLevelButtonSettings(true);
    LoadCaptions();
}

ImageDialogCore* CChannelPaletteBar::PreviewDialog() const {
    return hooks_.previewDialog ? hooks_.previewDialog() : nullptr;
}

CLumivexDoc* CChannelPaletteBar::GetTargetDocument() const {
    return hooks_.targetDocument ? hooks_.targetDocument() : nullptr;
}

void CChannelPaletteBar::Idle() {
    if (hooks_.idle) hooks_.idle();
}

// Collects the facts PaletteEnabling decides on; nothing is changed here.
PaletteInputs CChannelPaletteBar::Inputs() const {
    PaletteInputs in;
    if (ImageDialogCore* dlg = PreviewDialog()) {
        in.levelEnable = dlg->IsChannelPaletteLevelEnable() != 0;
        in.otherImageOpen = dlg->IsOtherImageWindowOpen() != 0;
        in.idle = false;
    }
    in.validImage = selector_->State().valid;
    CLumivexDoc* doc = GetTargetDocument();
    in.hasDocument = doc != nullptr;
    if (doc) {
        in.hasMemory = doc->HasLevelMemory(PaletteGroup(selector_->State().paletteChannel, doc->m_Mask.HaveMask()));
        // An open preview dialog has already made idle false; the && keeps it so and then does not
        // ask the document.
        in.idle = in.idle && doc->EnableIfIdle();
    }
    in.zoomUp = histogram_->Model().EnableZoomUp();
    in.zoomDown = histogram_->Model().EnableZoomDn();
    return in;
}

void CChannelPaletteBar::RefreshState() {
    const PaletteEnables e = PaletteEnabling(Inputs());
    for (QWidget* w :
         {static_cast<QWidget*>(rangeMin_), static_cast<QWidget*>(rangeMax_), static_cast<QWidget*>(slider_),
          static_cast<QWidget*>(edtMin_), static_cast<QWidget*>(edtMax_), static_cast<QWidget*>(edtGamma_)})
        w->setEnabled(e.levels);
    for (QToolButton* s : spins_) {
        s->setEnabled(e.levels);
        if (QWidget* down = Item(s->property("qorId").toInt() + 100000)) down->setEnabled(e.levels);
    }
    // The histogram's own EnableWindow is called only on a real change, not at each refresh.
    if (histogram_->isEnabled() != e.levels) {
        histogram_->setEnabled(e.levels);
        (void)histogram_->EnableWindow(e.levels ? 1 : 0);
    }
    zoomIn_->setEnabled(e.zoomIn);
    zoomOut_->setEnabled(e.zoomOut);
    for (QPushButton* b : level_) b->setEnabled(e.levelButtons);
    undo_->setEnabled(e.undo);
    clear_->setEnabled(e.clear);
    settings_->setEnabled(e.settings && hooks_.levelButtonSettings);
    // Otherwise the mask buttons keep the state they had.
    if (e.maskButtonsChange) {
        makeMask_->setEnabled(e.maskButtons);
        chooseMask_->setEnabled(e.maskButtons);
    }
}

// With save true the three texts go into the fields, with false the fields go into the texts.
// Callers must read before they change a field, or the other edits' typed text would be
// overwritten.
void CChannelPaletteBar::ExchangeEdits(bool save) {
    DDX_Double(save, edtMin_, m_dLevelMin, 1, 7);
    DDX_Double(save, edtMax_, m_dLevelMax, 1, 7);
    DDX_Double(save, edtGamma_, m_dGamma, 1, 7);
    if (save) return;
    // Only the edit being typed in shows a selection.
    for (QLineEdit* e : {edtMin_, edtMax_, edtGamma_})
        if (!e->hasFocus()) e->deselect();
}

// Brings labels, edits, slider and, when needed, the histogram in line with the model. full also
// refreshes the enabled states and always redraws the histogram; fromSlider says that a level
// thumb was moved, so the model's values win over the typed ones.
void CChannelPaletteBar::UpdateLevels(bool full, bool fromSlider, bool forceHistogram, int histogramFlag) {
    auto& model = histogram_->Model();
    std::string lo, hi;
    model.GetTargetHistogramString(lo, hi);
    const bool textsChanged = lo != m_strRangeMin || hi != m_strRangeMax;
    m_strRangeMin = lo.substr(0, 32);
    m_strRangeMax = hi.substr(0, 32);
    rangeMin_->setText(QString::fromStdString(m_strRangeMin));
    rangeMax_->setText(QString::fromStdString(m_strRangeMax));
    if (full) RefreshState();
    double mn = 0, mx = 0, g = 1;
    int posMin = 0, posMax = 0;
    double fraction = 0.5;
    model.GetTargetLevel(&mn, &mx, &g, &posMin, &posMax, &fraction);
    // With 500 typed as minimum and 300 as maximum, the fields keep both numbers and the thumbs
    // are placed from them. Taking the model's values here would change the text under the user's
    // hands.
    if (!full && !fromSlider && !(m_dLevelMin < m_dLevelMax)) {
        // A typed minimum not below the maximum stays as typed.
        posMin = model.ValueToPos(m_dLevelMin);
        posMax = model.ValueToPos(m_dLevelMax);
        fraction = dlg::HistogramLevelModel::ValueToPos4(std::max(m_dGamma, 0.01));
    } else {
        m_dLevelMin = mn, m_dLevelMax = mx, m_dGamma = g;
    }
    // A forced histogram is not made while a preview dialog is open.
    const bool forced = !PreviewDialog() && forceHistogram;
    // Moving a thumb on channel 0 with an unchanged range text skips the histogram, which keeps
    // dragging light.
    if (full || textsChanged || selector_->State().paletteChannel != 0 || forced)
        histogram_->UpdateHistogram(!forced, forced, histogramFlag != 0);
    ExchangeEdits(false);
    (void)slider_->CustomSetSliderPos1(posMin, 0);
    (void)slider_->CustomSetSliderPos2(posMax, 0);
    (void)slider_->CustomSetSliderPos4(fraction, 0);
    // repaint draws at once, so the thumbs follow the pointer before the slower image redraw
    // begins.
    slider_->repaint();
}

// Only the first view gets the message, and a document without views gets none. The call returns
// after the view has handled it.
void CChannelPaletteBar::SendToFirstView(CLumivexDoc& doc, std::uint32_t message, std::intptr_t wParam) {
    const auto views = doc.GetViews();
    if (!views.empty()) (void)msg::send_message(views.front(), message, msg::WPARAM(wParam), 0);
}

void CChannelPaletteBar::ApplyLevels() {
    CLumivexDoc* doc = GetTargetDocument();
    if (!doc) return;
    // The model's levels are applied before anything redraws, since each way below shows the
    // result.
    histogram_->Model().RunLevel();
    // With a dialog open, its preview is restarted if switched on; otherwise all views are
    // updated. The level message is for the case without a dialog.
    if (ImageDialogCore* dlg = PreviewDialog()) {
        auto* preview = dynamic_cast<CQorPreviewDialog*>(dlg);
        if (preview && preview->IsPreView())
            preview->StartPreView();
        else
            doc->UpdateAllViews(0);
        return;
    }
    SendToFirstView(*doc, kViewLevelChanged, 2);
}

void CChannelPaletteBar::OnSlider(unsigned message, int value) {
    // One number carries both the thumb's position and the phase of the drag.
    const SliderReport r = DecodeSliderReport(static_cast<std::uint32_t>(value));
    CLumivexDoc* doc = GetTargetDocument();
    // The view hears of the phase before the levels change, so that it knows it when the redraw
    // request arrives.
    if (doc && SliderPhaseTellsView(r.phase)) SendToFirstView(*doc, WM_RENDER_QUIET, r.phase);
    auto& model = histogram_->Model();
    const bool dragging = r.phase == 3;
    if (message == kSliderMessage1)
        (void)model.SetLevelPosMin(r.position, dragging);
    else if (message == kSliderMessage2)
        (void)model.SetLevelPosMax(r.position, dragging);
    else if (message == kSliderMessage4)
        model.SetLevelGmm(model.Pos4ToValue(r.position));
    else
        return;
    // The gamma thumb counts as no level thumb: a typed minimum above the maximum then stays as
    // typed while gamma is moved.
    UpdateLevels(false, message != kSliderMessage4);
    ApplyLevels();
    Idle();
}

void CChannelPaletteBar::OnEdit(int which) {
    if (!m_bCreated) return;
    // All three edits are read, though only the one named by which is passed to the model.
    ExchangeEdits(true);
    auto& model = histogram_->Model();
    if (which == 0)
        model.SetLevelMin(m_dLevelMin, false);
    else if (which == 1)
        model.SetLevelMax(m_dLevelMax, false);
    else
        model.SetLevelGmm(std::clamp(m_dGamma, 0.01, 9.99));
    // Both flags false: a typed minimum not below the maximum is left standing, so the user can
    // finish typing.
    UpdateLevels(false, false);
    ApplyLevels();
    Idle();
}

void CChannelPaletteBar::OnSpin(int which, int delta) {
    // Takes in what is typed first, so the step starts from the number on the screen.
    ExchangeEdits(true);
    if (which == 0)
        m_dLevelMin = StepPaletteLevel(m_dLevelMin, delta);
    else if (which == 1)
        m_dLevelMax = StepPaletteLevel(m_dLevelMax, delta);
    else
        m_dGamma = StepPaletteGamma(m_dGamma, delta);
    // The stepped value must be in the edit before OnEdit runs, as that reads the fields back from
    // the texts. A step thus follows the same path as typing.
    ExchangeEdits(false);
    OnEdit(which);
}

bool CChannelPaletteBar::eventFilter(QObject* watched, QEvent* event) {
    // CTRL+V and CTRL+C in the minimum and maximum edits paste and copy.
    if (event->type() == QEvent::KeyPress && (watched == edtMin_ || watched == edtMax_)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Other keys pressed with CTRL, and the gamma edit, go on to the normal handling;
        // returning true stops the key here.
        if (key->modifiers() & Qt::ControlModifier) {
            auto* edit = static_cast<QLineEdit*>(watched);
            if (key->key() == Qt::Key_V) {
                edit->paste();
                OnEdit(watched == edtMin_ ? 0 : 1);
                return true;
            }
            if (key->key() == Qt::Key_C) {
                edit->copy();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CChannelPaletteBar::SetHistogramImages(CLumivexDoc* doc) {
    // Without a document the histogram's images are taken away, so it holds none of a document
    // that has been closed.
    if (!doc) {
        histogram_->SetImage(nullptr, nullptr, nullptr);
        return;
    }
    histogram_->SetPreviewRunning(PreviewDialog() != nullptr);
    histogram_->SetImage(doc->m_pImage, selector_->State().hasMask ? doc->m_Mask.GetZylImage() : nullptr,
                         doc->m_pUndoImage);
}

void CChannelPaletteBar::RefreshFromDocument(bool forceHistogram, int histogramFlag) {
    // A hidden palette does no work; showEvent catches up when it appears again.
    if (!isVisible()) return;
    CLumivexDoc* doc = GetTargetDocument();
    if (ImageDialogCore* dlg = PreviewDialog())
        selector_->State().selectable = dlg->IsChannelPaletteDispEnable() != 0;
    else
        selector_->State().selectable = true;
    SelectorTakeDocument(selector_->State(), doc);
    // valid was just set by SelectorTakeDocument. Without a document or valid image the histogram
    // is emptied and the controls are refreshed for that state.
    if (doc && selector_->State().valid) {
        SetHistogramImages(doc);
        UpdateLevels(true, false, forceHistogram, histogramFlag);
    } else {
        selector_->State().valid = false;
        SetHistogramImages(nullptr);
        UpdateLevels(true, false, false, 1);
    }
    UpdatePixelInfoMode();
}

// The light form renews selection, enabled states and levels but sets no new images on the
// histogram; the other form takes everything from the document. Both redraw the selector and
// histogram.
void CChannelPaletteBar::UpdateChannelPalette(bool forceHistogram, bool light, int histogramFlag) {
    if (light) {
        SelectorState& s = selector_->State();
        ImageDialogCore* dlg = PreviewDialog();
        s.selectable = !dlg || dlg->IsChannelPaletteDispEnable() != 0;
        CLumivexDoc* doc = GetTargetDocument();
        // The channel falls back to 0 when there is no document or the preview dialog does not
        // allow a choice.
        s.paletteChannel = s.selectable && doc ? doc->m_nPaletteChannel : 0;
        RefreshState();
        UpdatePixelInfoMode();
        UpdateLevels(false, false, false, 1);
    } else {
        RefreshFromDocument(forceHistogram, histogramFlag);
    }
    selector_->Redraw();
    histogram_->repaint();
}

void CChannelPaletteBar::OnPaletteRequest(std::intptr_t wParam) {
    const PaletteRequest r = PaletteRequestFor(wParam);
    if (r.kind == PaletteRequest::Refresh) UpdateChannelPalette(r.forceHistogram, r.light, r.histogramFlag);
    if (r.kind == PaletteRequest::ClearMemory) SetLevelMemory(false);
}

void CChannelPaletteBar::SetLevelMemory(bool on) {
    CLumivexDoc* doc = GetTargetDocument();
    if (!doc) return;
    const int group = PaletteGroup(selector_->State().paletteChannel, doc->m_Mask.HaveMask());
    // Levels are saved only when the group has none yet. Pressing level 1 and then level 2
    // therefore keeps the levels from before the first press, and undo returns to those.
    if (!doc->HasLevelMemory(group) && on) doc->SaveLevelMemory(group, PreviewDialog() != nullptr);
    doc->SetLevelMemoryFlag(group, on);
    RefreshState();
}

void CChannelPaletteBar::ApplyLevelButton(int button) {
    CLumivexDoc* doc = GetTargetDocument();
    if (!doc || button < 0 || button >= kLevelButtonCount) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CLumivexDoc::ImagePtr preview;
    const CLumivexDoc::ImagePtr shown = doc->GetDisplayImages(preview);
    // The preview image is treated as well, but only while its dialog is open and the image has
    // content.
    const bool withPreview = PreviewDialog() && preview && !preview->IsEmpty();
    // Must come before the levels change, or undo would remember the new ones.
    SetLevelMemory(true);
    const std::string section = LevelButtonSection(button);
    // The button's settings for this run only: the image keeps its own key.
    auto run = [&section](CZylImage* image) {
        if (!image || image->IsEmpty()) return;
        // The automatic levels read their settings by the image's key, so the button's section is
        // put in its place for the call and the old key set back after it.
        const std::string key = image->GetRegKey();
        image->SetRegKey(section);
        CPrcAutoLevel::Do(image, nullptr, nullptr);
        image->SetRegKey(key);
    };
    run(shown.get());
    if (withPreview) run(preview.get());
    // The histogram takes the images again after their levels have changed, before the controls
    // are filled from its model.
    SetHistogramImages(doc);
    UpdateLevels(true, false);
    ApplyLevels();
    QApplication::restoreOverrideCursor();
}

void CChannelPaletteBar::UndoLevels() {
    CLumivexDoc* doc = GetTargetDocument();
    if (!doc) return;
    const int group = PaletteGroup(selector_->State().paletteChannel, doc->m_Mask.HaveMask());
    if (doc->HasLevelMemory(group)) doc->RestoreLevelMemory(group, PreviewDialog() != nullptr);
    SetHistogramImages(doc);
    UpdateLevels(true, false);
    ApplyLevels();
    // The memory is dropped last, because restoring needs it; the undo button is then refreshed
    // along with it.
    SetLevelMemory(false);
}

void CChannelPaletteBar::OnSelector(const SelectorHit& hit) {
    CLumivexDoc* doc = GetTargetDocument();
    SelectorState& s = selector_->State();
    // Decides from the state as it was at the click, before anything below changes it.
    const SelectorAction a = SelectorClick(hit, s);
    if (!doc || a.kind == SelectorAction::Nothing) return;
    if (a.kind == SelectorAction::ToggleMask) {
        if (hooks_.toggleMask) hooks_.toggleMask(*doc, a.value);
        // The state is read back from the document rather than toggled here, so the marks show
        // what the hook really did.
        SelectorTakeDocument(s, doc);
        selector_->Redraw();
        doc->UpdateAllViews(0);
        return;
    }
    if (a.kind == SelectorAction::ShowChannel) {
        // Kept in both the document and the selector, which would otherwise differ until the next
        // full refresh.
        s.showChannel = doc->m_nShownChannel = a.value;
        selector_->Redraw();
        UpdatePixelInfoMode();
        doc->UpdateAllViews(0);
        Idle();
        return;
    }
    // What remains is a choice of the channel whose levels are edited. The shown channel stays,
    // and an open preview dialog is told.
    s.paletteChannel = doc->m_nPaletteChannel = a.value;
    selector_->Redraw();
    UpdateLevels(true, false);
    if (ImageDialogCore* dlg = PreviewDialog()) dlg->UpdateChannel();
}

void CChannelPaletteBar::ShowPixelInfo(Point pixel, int colour, double step, const double (&raw)[3],
                                       const int (&display)[3], double luminance, double displayLuminance) {
    // Luminance goes last, matching the readout's four value lines.
    const double values[4] = {raw[0], raw[1], raw[2], luminance};
    readout_->Info().SetValues(pixel, colour != 0, step, values, display, displayLuminance);
    readout_->Info().ShowValues(true);
    readout_->Redraw();
}

void CChannelPaletteBar::ClearPixelInfo() {
    // Hides the values without clearing them; the next ShowPixelInfo sets new ones and shows them
    // again.
    readout_->Info().ShowValues(false);
    readout_->Redraw();
}

void CChannelPaletteBar::ShowHistogramMarker(msg::WindowHandle view, bool inside, Point client) {
    CLumivexDoc* doc = GetTargetDocument();
    if (!doc || !msg::is_target(view)) return;
    // The cast holds because Build creates the histogram as this class.
    auto* histogram = static_cast<PaletteHistogram*>(histogram_);
    if (!inside) {
        histogram->Unmark();
        return;
    }
    CPrcSpuit sample;
    // The message carries the address of a local object. That works because send_message returns
    // only after the view has filled it in. A result of 0 leaves the marker as it was.
    if (msg::send_message(view, WM_SPUIT_PICK, reinterpret_cast<msg::WPARAM>(&sample), PackPoint(client)) == 0) return;
    float v[4] = {};
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    const int channel = selector_->State().paletteChannel;
    const auto shown = doc->GetDisplayImage();
    // Channel 2 of an image with three planes marks v[2]; an image with fewer planes, or a channel
    // outside 1 to 3, marks v[0].
    histogram->Mark(shown && shown->GetPlanes() >= 3 && channel >= 1 && channel <= 3 ? v[channel] : v[0]);
}

void CChannelPaletteBar::UpdatePixelInfoMode() {
    CLumivexDoc* doc = GetTargetDocument();
    if (!doc) {
        readout_->Info().SetState(false, true);
    } else {
        const auto shown = doc->GetDisplayImage();
        // More than two planes counts as colour, and so does a document that has no image to show.
        readout_->Info().SetState(true, !shown || shown->GetPlanes() > 2);
    }
    readout_->Redraw();
}

void CChannelPaletteBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Not inside the show: the histogram of a large image reports progress,
    // and the progress runs the event loop. Qt shows a window's widgets over
    // copies of their child lists, and an event handled meanwhile may delete
    // one of those children (the main window's layout animations end so),
    // which the show would then touch. The refresh runs once it has returned.
    QTimer::singleShot(0, this, [this] {
        // The palette may have been hidden again before the timer fires. If it was destroyed, Qt
        // drops the call, since the timer is tied to this widget.
        if (!isVisible()) return;
        RefreshFromDocument(false, 1);
        selector_->Redraw();
        histogram_->repaint();
    });
}

}  // namespace lumivex
