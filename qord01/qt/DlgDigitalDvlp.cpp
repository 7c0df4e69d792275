/*
 * Drives the modeless dialog for level range, digital development with edge and colour mask, and
 * gamma. A control change is written to model_ and, for most values, passes through an Update
 * method that limits it, stores it for the shown channel, rewrites the controls and starts the
 * preview. Processing reads from Source, normally the undo image, and writes to the dialog's
 * image. Messages from the view bring in picked pixels and mouse positions. The histogram is not
 * drawn until OnInitDialog has set opened_, and PreImageProc has to prepare the model before
 * ImageProc.
 */
#include "qord01/qt/DlgDigitalDvlp.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/NumberText.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

using lumivex::dlg::DigitalDevelopModel;
using Linked = DigitalDevelopModel::Linked;

namespace {

using lumivex::WithControlId;

Q_LOGGING_CATEGORY(lcDigitalDevelop, "lumivex.qord01.digitaldevelop")

constexpr int kEditChars = 7;
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 110;

// Puts x in the low and y in the high 16 bits. Going through uint16 keeps a negative x from
// spilling into y: (-1, 2) becomes 0x0002FFFF. OnViewMessage unpacks points in the same layout.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Levels and highlight pass 1 for negatives, edge and gamma pass 0. Show compares through this
// function, so a field needs the same flag in both.
double Read(QLineEdit* e, int negatives) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, negatives, kEditChars);
    return v;
}

// ShowValues calls this for every field after a change, including the one being typed in. Leaving
// equal text alone keeps the caret and a half-typed number in place.
void Show(QLineEdit* e, double v, int negatives) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e, negatives) == v) return;
    // An empty edit reads as 0, so the exchange alone would leave a zero
    // unwritten.
    if (v == 0.0)
        e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    else
        lumivex::DDX_Double(false, e, v, negatives, kEditChars);
}

}  // namespace

CDlgDigitalDvlp::CDlgDigitalDvlp(QWidget* parent) : CQorModelessDialog(TYPE_LEVEL, kTemplate, parent) {
    setWindowTitle(Q("デジタル現像/色彩強調/ガンマ調整"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);

    // Builds one row of label, field and spin button. The field comes back through the reference,
    // so the handlers reach it through the member when they run; the spin button is not kept and
    // is later found by its id. Typing is ignored while filling_ is set.
    auto spinRow = [&](QGridLayout* grid, int r, const char* label, int editId, int spinId, QLineEdit*& edit,
                       auto onEdit, auto onSpin) {
        edit = WithControlId(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), spinId);
        grid->addWidget(new lumivex::CQorStatic(Q(label), this), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(spin, r, 2);
        connect(edit, &QLineEdit::textEdited, this, [this, onEdit] {
            if (!filling_) onEdit();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [onSpin](int delta, bool) { onSpin(delta); });
    };

    auto* levels = new lumivex::CQorGroupBox(Q("レベル調整："), this);
    auto* lg = new QGridLayout(levels);
    auto* histBox = new QVBoxLayout;
    hstArea_ = WithControlId(new QWidget(this), kHistogram);
    hstArea_->setFixedSize(kHistogramWidth, kHistogramHeight);
    histBox->addWidget(hstArea_);
    slider_ = WithControlId(new lumivex::CMinMaxSlider(this), kSlider);
    slider_->setFixedSize(kHistogramWidth, slider_->sizeHint().height());
    histBox->addWidget(slider_);
    // Messages 1, 2 and 3 belong to the minimum, maximum and highlight thumbs. value is a position
    // along the slider, which PosToValue turns into a pixel level of the current histogram range.
    connect(slider_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_) return;
        if (message == lumivex::kSliderMessage1) {
            model_.levelMin = PosToValue(value);
            UpdateLevel(true, true, false, true);
        } else if (message == lumivex::kSliderMessage2) {
            model_.levelMax = PosToValue(value);
            UpdateLevel(false, true, false, true);
        } else if (message == lumivex::kSliderMessage3) {
            model_.highLight = PosToValue(value);
            UpdateA(true, false);
            UpdateLevel(false, true, false, true);
        }
    });
    auto* ends = new QHBoxLayout;
    hstStart_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistMin);
    hstEnd_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistMax);
    hstEnd_->setAlignment(Qt::AlignRight);
    ends->addWidget(hstStart_);
    ends->addWidget(hstEnd_);
    histBox->addLayout(ends);
    layout->addLayout(histBox);
    // Reads just the field that was edited and leaves the other end as the model has it. The third
    // argument marks the value as still being typed.
    auto level = [this](bool isMin) {
        model_.levelMin = isMin ? Read(levelMin_, 1) : model_.levelMin;
        model_.levelMax = isMin ? model_.levelMax : Read(levelMax_, 1);
        UpdateLevel(isMin, true, true, true);
    };
    // A delta below 1 raises the value and any other lowers it, so -1 adds 1.0. UpdateLevel then
    // limits the result, and the spin button cannot leave the histogram range.
    auto levelSpin = [this](bool isMin, int delta) {
        double& v = isMin ? model_.levelMin : model_.levelMax;
        v += delta < 1 ? 1.0 : -1.0;
        UpdateLevel(isMin, true, false, true);
    };
    // [=] copies the helper lambda into the connection, which lives on after the constructor has
    // returned and its locals are gone.
    spinRow(
        lg, 0, "最小値(&I)：", kEditLevelMin, kSpinLevelMin, levelMin_, [=] { level(true); },
        [=](int d) { levelSpin(true, d); });
    spinRow(
        lg, 1, "最大値(&X)：", kEditLevelMax, kSpinLevelMax, levelMax_, [=] { level(false); },
        [=](int d) { levelSpin(false, d); });
    for (bool isMin : {true, false}) {
        // While typing, a value beyond the end stays in the model but is not applied. With a
        // histogram from 0 to 1000, a typed minimum of -50 waits as -50; leaving the field moves
        // histMin to -50, and the limit in UpdateLevel then lets the value through.
        connect(isMin ? levelMin_ : levelMax_, &QLineEdit::editingFinished, this, [this, isMin] {
            // Leaving the field widens the histogram to a value beyond it.
            if (isMin && model_.levelMin < model_.histMin) model_.histMin = model_.levelMin;
            if (!isMin && model_.levelMax > model_.histMax) model_.histMax = model_.levelMax;
            UpdateLevel(isMin, true, false, true);
        });
    }
    zoomIn_ = WithControlId(new lumivex::CQorButton(Q("ヒストグラム拡大(&M)"), this), kZoomIn);
    zoomOut_ = WithControlId(new lumivex::CQorButton(Q("ヒストグラム縮小(&R)"), this), kZoomOut);
    lg->addWidget(zoomIn_, 2, 0, 1, 2);
    lg->addWidget(zoomOut_, 2, 2);
    // Zooming changes the shown range, so no preview is started. The highlight is limited to the
    // new range, but the levels are passed without limiting and push the range out again where
    // needed: if zooming in sets the maximum to 500 while levelMax is 700, histMax goes back to
    // 700.
    auto zoom = [this](bool in) {
        if (in)
            model_.ZoomIn();
        else
            model_.ZoomOut();
        UpdateA(false, false);
        UpdateLevel(true, false, false, false);
        UpdateLevel(false, false, false, false);
        UpdateStatus();
        QPushButton* pressed = in ? zoomIn_ : zoomOut_;
        // If the pressed button has just been disabled at its limit, the focus goes to the other
        // one.
        if (!pressed->isEnabled()) (in ? zoomOut_ : zoomIn_)->setFocus();
    };
    connect(zoomIn_, &QPushButton::clicked, this, [=] { zoom(true); });
    connect(zoomOut_, &QPushButton::clicked, this, [=] { zoom(false); });
    layout->addWidget(levels);

    auto* dev = new lumivex::CQorGroupBox(QString(), this);
    auto* dg = new QGridLayout(dev);
    develop_ = WithControlId(new lumivex::CQorCheckBox(Q("デジタル現像(&D)："), this), kCheckDevelop);
    dg->addWidget(develop_, 0, 0, 1, 3);
    spinRow(
        dg, 1, "ハイライト(&L)：", kEditHighLight, kSpinHighLight, highLight_,
        [this] {
            model_.highLight = Read(highLight_, 1);
            UpdateA(true, true);
        },
        [this](int d) {
            model_.highLight += d < 1 ? 1.0 : -1.0;
            UpdateA(true, false);
        });
    spinRow(
        dg, 2, "エッジ(&E)：", kEditEdge, kSpinEdge, edge_,
        [this] {
            model_.edge = Read(edge_, 0);
            UpdateEdge();
        },
        [this](int d) {
            model_.edge += d < 1 ? 0.1 : -0.1;
            UpdateEdge();
        });
    edgeSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderEdge);
    // The slider counts in tenths, so 0 to 300 stands for the edge range 0.0 to 30.0 and position
    // 125 means 12.5.
    edgeSlider_->setRange(0, 300);
    dg->addWidget(edgeSlider_, 3, 0, 1, 3);
    connect(edgeSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.edge = pos / 10.0;
        UpdateEdge();
    });
    maskBox_ = WithControlId(new lumivex::CQorGroupBox(Q("色彩強調マスク(&A)："), this), kGroupMask);
    auto* mg = new QGridLayout(maskBox_);
    const char* cols[] = {"r", "g", "b", "s"};
    const char* rows[] = {"R", "G", "B"};
    // The ids run on across the r, g and b columns, but the s column has numbers of its own, so
    // they are listed rather than computed.
    const int firstIds[3][4] = {{1063, 1064, 1065, 1084}, {1066, 1067, 1068, 1085}, {1069, 1070, 1071, 1086}};
    for (int c = 0; c < 4; ++c) mg->addWidget(new lumivex::CQorStatic(Q(cols[c]), maskBox_), 0, c + 1);
    for (int r = 0; r < 3; ++r) {
        mg->addWidget(new lumivex::CQorStatic(Q(rows[r]), maskBox_), r + 1, 0);
        // One group per row makes the four buttons exclusive within that row. Without it, all
        // twelve would exclude each other because they share a parent. The column number is the
        // button id and so becomes the mask value, 0 to 3.
        mask_[r] = new QButtonGroup(this);
        for (int c = 0; c < 4; ++c) {
            auto* b = WithControlId(new lumivex::CQorRadioButton(QString(), maskBox_), firstIds[r][c]);
            mask_[r]->addButton(b, c);
            mg->addWidget(b, r + 1, c + 1);
        }
        connect(mask_[r], &QButtonGroup::idClicked, this, [this] {
            // checkedId is -1 when no button in the row is chosen; the max turns that into column
            // 0.
            model_.maskR = std::max(mask_[0]->checkedId(), 0);
            model_.maskG = std::max(mask_[1]->checkedId(), 0);
            model_.maskB = std::max(mask_[2]->checkedId(), 0);
            // The model holds the mask both as three values and as an array, so the array has to
            // be refreshed whenever one of the three changes.
            model_.mask = {model_.maskR, model_.maskG, model_.maskB};
            if (GetImage()) StartPreView();
        });
    }
    dg->addWidget(maskBox_, 4, 0, 1, 3);
    // clicked comes from the user, not from setChecked, so this handler needs no filling_ test.
    connect(develop_, &QCheckBox::clicked, this, [this](bool on) {
        model_.develop = on ? 1 : 0;
        UpdateStatus();
        if (GetImage()) StartPreView();
    });
    layout->addWidget(dev);

    auto* gam = new lumivex::CQorGroupBox(QString(), this);
    auto* gg = new QGridLayout(gam);
    gammaCheck_ = WithControlId(new lumivex::CQorCheckBox(Q("ガンマ調整(&G)："), this), kCheckGamma);
    gg->addWidget(gammaCheck_, 0, 0, 1, 3);
    spinRow(
        gg, 1, "ガンマ値：", kEditGamma, kSpinGamma, gamma_,
        [this] {
            // Other text waits until it becomes a valid gamma.
            const double g = Read(gamma_, 0);
            if (!(g > 0.1 && g <= 10.0)) return;
            model_.gamma = g;
            UpdateGamma(true);
        },
        [this](int d) {
            // The spin step and the slider scale both depend on whether gamma is applied after
            // development, so the flag goes along with each conversion.
            model_.gamma = DigitalDevelopModel::GammaSpin(model_.gamma, d, model_.gammaAfterDDP != 0);
            UpdateGamma(true);
        });
    gammaSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderGamma);
    gg->addWidget(gammaSlider_, 2, 0, 1, 3);
    connect(gammaSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.gamma = DigitalDevelopModel::GammaFromSlider(pos, model_.gammaAfterDDP != 0);
        UpdateGamma(true);
    });
    gammaAfter_ = WithControlId(new lumivex::CQorCheckBox(Q("デジタル現像後にガンマ調整"), this), kCheckGammaAfter);
    gg->addWidget(gammaAfter_, 3, 0, 1, 3);
    connect(gammaCheck_, &QCheckBox::clicked, this, [this](bool on) {
        model_.gammaOn = on ? 1 : 0;
        model_.gamma = Read(gamma_, 0);
        UpdateGamma(true);
    });
    // Switching the order also changes the slider's range; UpdateGamma sets that through
    // ShowValues.
    connect(gammaAfter_, &QCheckBox::clicked, this, [this](bool on) {
        model_.gammaAfterDDP = on ? 1 : 0;
        UpdateGamma(true);
    });
    layout->addWidget(gam);

    channelBox_ = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(names[i]), channelBox_), kRadioRgb + i);
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    // A first argument of 0 tells ChangePlane to take the channel from the radio buttons and
    // ignore the second.
    connect(channel_, &QButtonGroup::idClicked, this, [this](int) { ChangePlane(0, 0); });
    layout->addWidget(channelBox_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgDigitalDvlp::~CDlgDigitalDvlp() = default;

// The undo image is preferred because it holds the pixels from before the processing, so repeated
// previews do not build on each other. Without planes in it, the dialog's image is the source.
CZylImage* CDlgDigitalDvlp::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// The setting is looked up again at each call, so a change made elsewhere counts from the next
// stored value on. It starts out as on.
bool CDlgDigitalDvlp::Seamless() const {
    int on = 1;
    // Read only: the value has no control and is never written back.
    (void)UpdateReg(DigitalDevelopModel::kSection, "SeamlessRGB", 1, on, lumivex::CRegistry::TYPE_BOOL, 0);
    return on != 0;
}

// Only the pointer is kept, so the object must live as long as the dialog uses it.
void CDlgDigitalDvlp::AfterSet(CPrcSpuit* spuit) {
    m_pSpuit = spuit;
    Preview().SetPreView(1);
}

// Sets up the slider, then the model, and last the controls. The values of the shown channel have
// to be picked out of the per-channel arrays before ShowValues writes them. Slot 0 of those arrays
// stands for RGB and slots 1 to 3 for R, G and B.
bool CDlgDigitalDvlp::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    // The width is a divisor in PosToValue, so it is kept at 1 or more.
    histWidth_ = std::max(histogram_.SetWindow(hstArea_), 1);
    slider_->CustomSetSliderRange(0, histWidth_, 0);
    slider_->CustomShowSlider3(1, 0);
    slider_->CustomShowSlider4(0, 0);
    slider_->CustomShowSliderScale(1, 0);
    slider_->CustomSetSliderStyle(1, 1);
    const CZylImage* image = GetImage().get();
    if (image) {
        // The first opening takes its starting values from the image. A later one keeps what the
        // model holds and takes over just the display channel, which is 0 unless the image has
        // three planes.
        if (fresh_)
            model_.OpenInteractive(*image, GetDispChannelPalette());
        else
            model_.channel = image->GetPlanes() == 3 ? std::clamp(GetDispChannelPalette(), 0, 3) : 0;
        // Given parameters replace the model's values and also name the channel to display. This
        // comes before the slot is chosen, since it may change the channel.
        if (HasParameters()) SetDispChannelPalette(model_.SetImageParameters(GetParameters(), *image), 1);
        const auto c = static_cast<std::size_t>(std::clamp(model_.channel, 0, 3));
        model_.edge = model_.edgeCh[c];
        model_.gamma = model_.gammaCh[c];
        // Kept or given values may lie outside the stored histogram range, so the range of every
        // slot is widened to take in the image's levels, the chosen levels and the highlight.
        if (!fresh_ || HasParameters()) {
            model_.levelMin = model_.levelMinCh[c];
            model_.levelMax = model_.levelMaxCh[c];
            model_.highLight = model_.highLightVal;
            for (std::size_t k = 0; k < 4; ++k) {
                // Slot 0 uses plane 0 and slot 2 uses plane 1; an image with fewer than three
                // planes uses plane 0 for every slot.
                const int plane = k == 0 || image->GetPlanes() < 3 ? 0 : int(k) - 1;
                const double lo = image->GetLevelMin(plane), hi = image->GetLevelMax(plane);
                // A stored minimum of exactly 0.0 counts as not yet set and gives way to the
                // image's own level.
                model_.histMinCh[k] = std::min({model_.histMinCh[k] == 0.0 ? lo : model_.histMinCh[k], lo,
                                                model_.levelMinCh[k], model_.highLightVal});
                // The range reaches at least twice the image's level span above its minimum:
                // levels of 100 and 600 give an end of 1100 or more.
                model_.histMaxCh[k] =
                    std::max({model_.histMaxCh[k], lo + 2.0 * (hi - lo), model_.levelMaxCh[k], model_.highLightVal});
            }
            model_.histMin = model_.histMinCh[c];
            model_.histMax = model_.histMaxCh[c];
        }
    }
    if (m_pSpuit) histogram_.SetSpuit(*m_pSpuit);
    model_.mask = {model_.maskR, model_.maskG, model_.maskB};
    const bool colour = image && image->GetPlanes() == 3;
    channelBox_->setEnabled(colour);
    // This must be set before the calls below, because PaintHistogram returns at once until then.
    // UpdateChannel also ignores palette changes up to this point, so the palette call above
    // cannot switch channels halfway through the setup.
    opened_ = true;
    UpdateGamma(false);
    ShowValues();
    UpdateStatus();
    Preview().SetBand(50, 0);
    return focus;
}

// Draws from the source pixels, so the bars do not follow the preview. Draw returns the texts for
// both ends of the range, and the thumbs are then placed for the same range.
void CDlgDigitalDvlp::PaintHistogram() {
    CZylImage* image = Source();
    if (!image || !opened_) return;
    // RGB shows the brightness histogram, a channel that plane's bars.
    const int plane = model_.channel > 0 && image->GetPlanes() == 3 ? model_.channel - 1 : -1;
    const double zeros[3] = {0, 0, 0};
    std::string lo, hi;
    histogram_.Draw(*image, model_.histMin, model_.histMax, zeros, zeros, plane, nullptr, nullptr, lo, hi,
                    plane < 0 ? 1 : 0, 0);
    hstStart_->setText(QString::fromStdString(lo));
    hstEnd_->setText(QString::fromStdString(hi));
    slider_->CustomSetSliderPos3(model_.ValueToPos(model_.highLight, histWidth_), 0);
    slider_->CustomSetSliderPos1(model_.ValueToPos(model_.levelMin, histWidth_), 0);
    slider_->CustomSetSliderPos2(model_.ValueToPos(model_.levelMax, histWidth_), 1);
}

// The way back from ValueToPos. With a range of 0 to 5160 over 258 positions one step is 20, so
// position 100 gives 2000.
double CDlgDigitalDvlp::PosToValue(int pos) const {
    // Cut down to the decimals of one slider step.
    const double w = model_.histMax - model_.histMin;
    return CFltPtrCtrl::V(model_.histMin + double(pos) / histWidth_ * w, w / histWidth_);
}

// Takes over picked pixels: kMinSlot sets the minimum and kMaxSlot the maximum. Each slot is
// cleared after use, so a later message does not apply the same pick again.
void CDlgDigitalDvlp::OnDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    histogram_.SetSpuit(*m_pSpuit);
    for (int slot : {kMinSlot, kMaxSlot}) {
        if (!m_pSpuit->Exist(slot)) continue;
        float v[4];
        m_pSpuit->Get(&v[0], &v[1], &v[2], &v[3], slot);
        // Shown with the decimals of a tenth of a 1024-bin step.
        CFltPtrCtrl text;
        // 0.0009765625 is 1/1024. With a level range of 65536 a bin is 64 wide, and the text is
        // made for a step of 6.4.
        const std::string& shown = text.Str(v[0], GetImage()->GetLevelRange(0) * 0.0009765625 / 10.0);
        double picked = 0.0;
        (void)std::from_chars(shown.data(), shown.data() + shown.size(), picked);
        const bool isMin = slot == kMinSlot;
        (isMin ? model_.levelMin : model_.levelMax) = picked;
        // The value is limited to the histogram range, unlike one typed into the field, which can
        // widen it.
        UpdateLevel(isMin, true, false, true);
        QLineEdit* edit = isMin ? levelMin_ : levelMax_;
        edit->setFocus();
        edit->selectAll();
        m_pSpuit->Clear(slot);
    }
    update();
}

// mapper_, when set, replaces the usual conversion through the view. A false result means that
// client must not be used.
bool CDlgDigitalDvlp::ToViewClient(QPoint screen, QPoint& client) const {
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

// Shows the histogram mark for the pixel under the mouse. When there is no usable point or the
// view returns 0, the mark is erased so that an old one does not stay behind.
void CDlgDigitalDvlp::OnNcMouseMove(int hitTest, QPoint screen) {
    if (!GetView()) return;
    QPoint client;
    if (hitTest != 1 || !ToViewClient(screen, client)) {
        histogram_.ErasePixelInfo();
        return;
    }
    CPrcSpuit sample;
    // The view fills the local sample through the pointer in wParam. The sample is read right
    // after the call, so the message has to be sent and not queued.
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0) {
        histogram_.ErasePixelInfo();
        return;
    }
    float v[4];
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    histogram_.DrawPixelInfo(v[0]);
}

// Passes the right click on to the view in its own coordinates; a point that cannot be converted
// is dropped.
void CDlgDigitalDvlp::OnNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!GetView() || !ToViewClient(screen, client)) return;
    (void)lumivex::msg::send_message(GetView(), WM_SPUIT_MENU, 0, PackPoint(client));
}

lumivex::msg::LRESULT CDlgDigitalDvlp::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                     lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        OnDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The int16 casts bring the sign back: 0x0002FFFF unpacks to (-1, 2). Screen coordinates
        // can be negative on a monitor to the left of or above the main one.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            OnNcMouseMove(int(wParam), screen);
        else
            OnNcRButtonUp(screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

// Writes the whole model to the controls with filling_ set. Without the flag the sliders would
// answer their own update: an edge of 12.34 sets position 123, whose handler would turn the value
// into 12.3. The flag is cleared at the end whatever it was before, so a caller cannot rely on it
// staying set.
void CDlgDigitalDvlp::ShowValues() {
    PaintHistogram();
    filling_ = true;
    Show(levelMin_, model_.levelMin, 1);
    Show(levelMax_, model_.levelMax, 1);
    Show(highLight_, model_.highLight, 1);
    Show(edge_, model_.edge, 0);
    Show(gamma_, model_.gamma, 0);
    edgeSlider_->setValue(static_cast<int>(std::trunc(10.0 * model_.edge)));
    const bool after = model_.gammaAfterDDP != 0;
    // The range goes in before the position, because a slider cuts a position to the range it has
    // at that moment.
    gammaSlider_->setRange(DigitalDevelopModel::GammaSliderMin(after), DigitalDevelopModel::GammaSliderMax(after));
    gammaSlider_->setValue(DigitalDevelopModel::GammaSliderPos(model_.gamma, after));
    develop_->setChecked(model_.develop != 0);
    gammaCheck_->setChecked(model_.gammaOn != 0);
    gammaAfter_->setChecked(after);
    const int rows[3] = {model_.maskR, model_.maskG, model_.maskB};
    for (int r = 0; r < 3; ++r)
        if (QAbstractButton* b = mask_[r]->button(std::clamp(rows[r], 0, 3))) b->setChecked(true);
    if (QAbstractButton* b = channel_->button(std::clamp(model_.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

void CDlgDigitalDvlp::UpdateStatus() {
    zoomIn_->setEnabled(model_.CanZoomIn());
    // Whether zooming out is possible also depends on the histogram's width in pixels.
    zoomOut_->setEnabled(model_.CanZoomOut(histWidth_));
    const bool dev = model_.develop != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{highLight_, edge_, edgeSlider_}) w->setEnabled(dev);
    // spinRow kept no pointers to the spin buttons, so they are looked up by id.
    for (int id : {kSpinHighLight, kSpinEdge})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(dev);
    // The colour mask needs development switched on and an image with three planes.
    maskBox_->setEnabled(dev && GetImage() && GetImage()->GetPlanes() == 3);
    const bool g = model_.gammaOn != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{gamma_, gammaSlider_, gammaAfter_}) w->setEnabled(g);
    if (QWidget* w = GetDlgItem(kSpinGamma)) w->setEnabled(g);
}

// Takes one end of the level range from the model, limits it if clamp is set, stores it for the
// channel and refreshes the controls. While typing, a value that lands on its own end of the
// histogram returns early: the field is not rewritten under the user's hands and the model keeps
// the number as typed.
void CDlgDigitalDvlp::UpdateLevel(bool isMin, bool preview, bool typing, bool clamp) {
    double v = isMin ? model_.levelMin : model_.levelMax;
    if (clamp) v = std::clamp(v, model_.histMin, model_.histMax);
    // A value still being typed beyond the histogram's end is left alone.
    if (typing && v == (isMin ? model_.histMin : model_.histMax)) return;
    (isMin ? model_.levelMin : model_.levelMax) = v;
    // The model is told which value changed and whether the channels are linked, so that it can
    // store it where it belongs.
    if (GetImage()) model_.StoreShown(*GetImage(), isMin ? Linked::LevelMin : Linked::LevelMax, Seamless());
    // Without limiting, the value may lie outside the range; the range then grows to hold it, both
    // for display and in the channel's slot.
    if (model_.histMin > v) model_.histMin = model_.histMinCh[std::size_t(std::max(model_.channel, 0))] = v;
    if (model_.histMax < v) model_.histMax = model_.histMaxCh[std::size_t(std::max(model_.channel, 0))] = v;
    ShowValues();
    UpdateStatus();
    if (preview && GetImage()) StartPreView();
}

// Limits the highlight to the histogram range. There is one highlight for all channels, so
// highLightVal is set with it. While typing, a result at the lower end is left alone: with a range
// starting at 100, the 5 of an intended 500 would otherwise be replaced by 100 at once.
void CDlgDigitalDvlp::UpdateA(bool preview, bool typing) {
    const double v = std::clamp(model_.highLight, model_.histMin, model_.histMax);
    if (typing && v == model_.histMin) return;
    model_.highLight = model_.highLightVal = v;
    ShowValues();
    if (preview && GetImage()) StartPreView();
}

void CDlgDigitalDvlp::UpdateEdge() {
    // The handlers may hand over a value just outside the range, so a spin step up from 30.0 ends
    // at 30.0 again.
    model_.edge = std::clamp(model_.edge, 0.0, 30.0);
    if (GetImage()) model_.StoreShown(*GetImage(), Linked::Edge, Seamless());
    ShowValues();
    if (GetImage()) StartPreView();
}

// The preview comes last, after the gamma has been stored for the channel. Opening the dialog
// passes false, so it stores the value without starting a preview from here.
void CDlgDigitalDvlp::UpdateGamma(bool preview) {
    ShowValues();
    UpdateStatus();
    if (GetImage()) model_.StoreShown(*GetImage(), Linked::Gamma, Seamless());
    if (preview && GetImage()) StartPreView();
}

// Switches the shown channel, either from the palette with the channel given or from the radio
// buttons. The new channel is recorded before SetDispChannelPalette is called; if that call leads
// back here through UpdateChannel, the equal channel ends the round.
void CDlgDigitalDvlp::ChangePlane(int fromPalette, int channel) {
    const int ch = std::clamp(fromPalette ? channel : std::max(channel_->checkedId(), 0), 0, 3);
    if (ch == model_.channel) return;
    model_.channel = ch;
    const auto c = static_cast<std::size_t>(ch);
    // The highlight is shared, so it may have been set under another channel to a value outside
    // this one's range. The range is widened before it is shown.
    model_.histMinCh[c] = std::min(model_.histMinCh[c], model_.highLightVal);
    model_.histMaxCh[c] = std::max(model_.histMaxCh[c], model_.highLightVal);
    model_.histMin = model_.histMinCh[c];
    model_.histMax = model_.histMaxCh[c];
    model_.levelMin = model_.levelMinCh[c];
    model_.levelMax = model_.levelMaxCh[c];
    // Stored edge and gamma are brought into the ranges that the controls accept.
    model_.edge = std::clamp(model_.edgeCh[c], 0.0, 30.0);
    model_.gamma = std::clamp(model_.gammaCh[c], 0.1, 10.0);
    ShowValues();
    UpdateStatus();
    if (GetImage()) StartPreView();
    SetDispChannelPalette(ch, 0);
}

// Palette changes are ignored until the dialog has been set up; ChangePlane would otherwise work
// on values that are not loaded yet.
void CDlgDigitalDvlp::UpdateChannel() {
    if (opened_) ChangePlane(1, GetDispChannelPalette());
}

// The caller's section name is not used; the base class and the values here share the model's
// section.
void CDlgDigitalDvlp::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, DigitalDevelopModel::kSection);
    const char* s = DigitalDevelopModel::kSection;
    // The stored gamma is kept, but an opening always starts at 1.0.
    double storedGamma = model_.gamma;
    (void)UpdateReg(s, "Gamma", 1.0, storedGamma, bSave);
    (void)UpdateReg(s, "GammaCheck", 1, model_.gammaOn, lumivex::CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "GammaRange", 1, model_.gammaRange, lumivex::CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "GammaAfterDDP", 1, model_.gammaAfterDDP, lumivex::CRegistry::TYPE_BOOL, bSave);
}

// Returns 1 when the values may be used, or 0 after showing the reason. A code that is neither of
// the two named ones gets the edge text.
int CDlgDigitalDvlp::CheckValue() {
    const int message = model_.CheckValues();
    if (message == 0) return 1;
    const char* text = message == DigitalDevelopModel::kLevelsCrossed ? "レベル調整の最小値が最大値を超えています。"
                       : message == DigitalDevelopModel::kGammaOutOfRange
                           ? "ガンマ値には0.1以上10以下の値を入力してください。"
                           : "エッジには0以上30以下の値を入力してください。";
    (void)lumivex::ShowMessage(text, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return 0;
}

// Has to succeed before ImageProc, since it lets the model prepare itself from the source pixels.
// Returns 0 when there is no image.
int CDlgDigitalDvlp::PreImageProc(Context* context, int) {
    qCDebug(lcDigitalDevelop) << "PreImageProc";
    if (!GetImage() || !Source()) return 0;
    model_.Prepare(*GetImage(), *Source(), context);
    return 1;
}

// Without a context the model gets a null rectangle in place of a part of the image.
int CDlgDigitalDvlp::ImageProc(Context* context, int final) {
    if (!GetImage() || !Source()) return 0;
    model_.Process(*GetImage(), *Source(), context ? context->partial_rect() : nullptr, final);
    return 1;
}

// Puts back the level range the image had, taken from the model's restore arrays.
void CDlgDigitalDvlp::UndoLevel() {
    CZylImage* image = GetImage().get();
    if (!image) return;
    // For RGB display, plane 0 uses slot 0 and planes 1 and 2 use slots 2 and 3; with fewer than
    // three planes slot 0 serves them all. When a single channel is shown, planes 0 to 2 use slots
    // 1 to 3.
    if (model_.channel <= 0 || image->GetPlanes() < 3) {
        for (int p = 0; p < std::min(image->GetPlanes(), 3); ++p)
            (void)image->SetLevel(p, model_.restoreMinCh[std::size_t(p == 0 || image->GetPlanes() < 3 ? 0 : p + 1)],
                                  model_.restoreMaxCh[std::size_t(p == 0 || image->GetPlanes() < 3 ? 0 : p + 1)]);
    } else {
        for (int p = 0; p < 3; ++p)
            (void)image->SetLevel(p, model_.restoreMinCh[std::size_t(p + 1)], model_.restoreMaxCh[std::size_t(p + 1)]);
    }
}

// The levels are restored before the base class ends the dialog.
void CDlgDigitalDvlp::OnCancel() {
    UndoLevel();
    slider_->CustomShowSlider3(0, 1);
    CQorPreviewDialog::OnCancel();
}

// The model needs the image to read the parameters, and returns the channel that the palette
// should then show.
void CDlgDigitalDvlp::SetScriptParam(std::string& param) {
    if (GetImage()) SetDispChannelPalette(model_.SetScriptParam(param, *GetImage()), 1);
}

// Replays a recorded command without the controls. The parameters must be in the model before it
// is prepared.
int CDlgDigitalDvlp::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    SetScriptParam(param);
    model_.minMaxDone = 0;
    Context context = Context::make_partial_context(&GetSelectionRect());
    // Preparation gets no context, while the processing after it is confined to the selection.
    // Processing runs even if preparation returned 0, but the result is 1 only when both
    // succeeded.
    const int prepared = PreImageProc(nullptr, 1);
    const int processed = RunImageProc(&context, 1);
    return prepared && processed ? 1 : 0;
}

void CDlgDigitalDvlp::ScriptToCmd(std::string& script, std::string& display) {
    display = DigitalDevelopModel::ScriptToCmd(script);
}

int CDlgDigitalDvlp::SetCmd() {
    // The line depends on the number of planes and the displayed channel; without an image one
    // plane is assumed. The display text is then derived from the finished line.
    script_ = model_.ScriptLine(GetImage() ? GetImage()->GetPlanes() : 1, GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
