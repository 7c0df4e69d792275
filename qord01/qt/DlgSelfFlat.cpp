/*
 * Drives a modeless flat-correction dialog whose settings, an upper level and a radius, can be
 * changed by histogram marker, text field, spin, slider or a pick from the image view. Each input
 * changes model_ first and then goes through UpdateSelfFlat, which refreshes the histogram and the
 * controls and starts a preview. While ShowValues writes the controls it holds filling_ true, so
 * that their change signals are not taken for user input. For a preview, PreImageProc builds the
 * flat from the measured image and ImageProc applies it piece by piece; the final run is left to
 * the model in one call.
 */
#include "qord01/qt/DlgSelfFlat.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"

#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSelfFlat, "lumivex.dialog.selfflat")

using lumivex::dlg::SelfFlatModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 110;

// Packs x into the low and y into the high 16 bits. The 16-bit casts keep a negative x from
// spilling into y: (-2, 3) becomes 0x0003FFFE.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

double Read(QLineEdit* e) {
    // Starting from 0.0 gives the caller a defined number even if the exchange stores nothing.
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 0, kEditChars);
    return v;
}

void Show(QLineEdit* e, double v) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e) == v) return;
    // Zero is written directly and not through the exchange, so a box that is still empty gets a
    // visible zero. That is also why the test above lets empty text through, as it could otherwise
    // read as 0 and stay blank.
    if (v == 0.0)
        e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    else
        lumivex::DDX_Double(false, e, v, 0, kEditChars);
}

}  // namespace

CDlgSelfFlat::CDlgSelfFlat(QWidget* parent) : CQorModelessDialog(TYPE_SELF_FLAT, kTemplate, parent) {
    setWindowTitle(Q("セルフフラット補正"));
    auto* layout = new QVBoxLayout(this);

    hstArea_ = WithControlId(new QWidget(this), kHistogram);
    hstArea_->setFixedSize(kHistogramWidth, kHistogramHeight);
    layout->addWidget(hstArea_);
    marker_ = WithControlId(new lumivex::CMinMaxSlider(this), kMarker);
    marker_->setFixedSize(kHistogramWidth, marker_->sizeHint().height());
    layout->addWidget(marker_);
    // Only the second marker's messages count, and not while the dialog itself is moving it. The
    // position is the low 16 bits of value. When the model refuses the move, nothing is redrawn;
    // otherwise UpdateVal first widens the histogram range if the new level lies outside it.
    connect(marker_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int code) {
        if (filling_ || message != lumivex::kSliderMessage2) return;
        if (!model_.SlideMarker(code, value & 0xFFFF)) return;
        UpdateVal(true);
        UpdateSelfFlat(true);
    });
    auto* ends = new QHBoxLayout;
    hstLow_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistLow);
    hstHigh_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistHigh);
    hstHigh_->setAlignment(Qt::AlignRight);
    ends->addWidget(hstLow_);
    ends->addWidget(hstHigh_);
    layout->addLayout(ends);

    auto* zooms = new QHBoxLayout;
    auto zoomButton = [&](const char* text, int id) {
        auto* b = WithControlId(new lumivex::CQorButton(Q(text), this), id);
        b->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
        zooms->addWidget(b);
        return b;
    };
    zoomIn_ = zoomButton("ヒストグラム拡大(&M)", kZoomIn);
    zoomOut_ = zoomButton("ヒストグラム縮小(&R)", kZoomOut);
    connect(zoomIn_, &QPushButton::clicked, this, [this] {
        model_.ZoomIn();
        RedrawHst(1);
    });
    connect(zoomOut_, &QPushButton::clicked, this, [this] {
        model_.ZoomOut();
        RedrawHst(1);
    });
    layout->addLayout(zooms);

    auto* values = new QGridLayout;
    // Builds one caption, field and spin row. The edit parameter refers to a member and is filled
    // before any signal can arrive, so the handlers can use that member. The handlers are copied
    // into the connections because this lambda ends with the constructor.
    auto spinRow = [&](int r, const char* label, int editId, int spinId, QLineEdit*& edit, auto onEdit, auto onSpin) {
        edit = WithControlId(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), spinId);
        auto* caption = new lumivex::CQorStatic(Q(label), this);
        // The caption's mnemonic reaches its field.
        caption->setBuddy(edit);
        values->addWidget(caption, r, 0);
        values->addWidget(edit, r, 1);
        values->addWidget(spin, r, 2);
        connect(edit, &QLineEdit::textEdited, this, [this, onEdit] {
            if (!filling_) onEdit();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [onSpin](int delta, bool) { onSpin(delta); });
    };
    spinRow(
        0, "最大値(&X)：", kEditLevelHigh, kSpinLevelHigh, levelHigh_,
        [this] {
            model_.TypeLevelHigh(Read(levelHigh_));
            UpdateSelfFlat(true);
        },
        [this](int d) {
            model_.SpinLevelHigh(d);
            UpdateSelfFlat(true);
        });
    spinRow(
        1, "半径(&I)：", kEditRadius, kSpinRadius, radius_,
        [this] {
            model_.TypeRadius(Read(radius_));
            UpdateSelfFlat(true);
        },
        [this](int d) {
            model_.SpinRadius(d);
            UpdateSelfFlat(true);
        });
    radiusSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderRadius);
    radiusSlider_->setRange(0, 100);
    values->addWidget(radiusSlider_, 2, 0, 1, 3);
    // valueChanged also fires when code moves the slider, so the filling_ test is essential. A
    // radius of 12.7 puts the slider at 12; without the test, SlideRadius(12) would then overwrite
    // the typed 12.7.
    connect(radiusSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.SlideRadius(pos);
        UpdateSelfFlat(true);
    });
    layout->addLayout(values);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgSelfFlat::~CDlgSelfFlat() = default;

// Prefers the undo image as soon as it has planes, so that measuring uses the source and not a
// picture already altered by a preview. Falls back to the current image, and the result can be
// null, which callers have to check.
CZylImage* CDlgSelfFlat::Measured() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// Keeps the pointer only. Null is allowed, as both places that use it test it first.
void CDlgSelfFlat::AfterSet(CPrcSpuit* spuit) { m_pSpuit = spuit; }

bool CDlgSelfFlat::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    // At least 1, so the marker's range from 0 to histWidth is never empty. It is set before the
    // model opens the image and before the marker takes its range from it.
    model_.histWidth = std::max(histogram_.SetWindow(hstArea_), 1);
    if (GetImage()) {
        model_.Open(*GetImage(), fresh_ != 0);
        Preview().SetBand(SelfFlatModel::PreviewAmount(GetImage()->GetWidth(), GetImage()->GetHeight()), 0);
    }
    if (m_pSpuit) histogram_.SetSpuit(*m_pSpuit);
    marker_->CustomSetSliderRange(0, model_.histWidth, 0);
    marker_->CustomSetSliderPos2(model_.histWidth, 0);
    marker_->CustomShowSliderScale(1, 0);
    marker_->CustomSetSliderStyle(1, 0);
    marker_->CustomShowSlider1(0, 0);
    marker_->CustomShowSlider2(1, 1);
    // Given parameters are applied after Open, so they win over the values Open has set from the
    // image.
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // PaintHistogram does nothing until this is set, so the first drawing happens with the model
    // filled. The update that follows passes false, and opening the dialog starts no preview.
    opened_ = true;
    UpdateSelfFlat(false);
    return focus;
}

void CDlgSelfFlat::PaintHistogram() {
    CZylImage* image = Measured();
    if (!image || !opened_) return;
    double mins[3], maxs[3];
    int posMin[3], posMax[3];
    for (int i = 0; i < 3; ++i) {
        // Slot 0 of dispMin and dispMax holds the levels set in UpdateVal; the three pairs for
        // drawing are slots 1 to 3, hence the offset.
        mins[i] = model_.dispMin[std::size_t(i) + 1];
        maxs[i] = model_.dispMax[std::size_t(i) + 1];
        posMin[i] = model_.ValueToPos(mins[i]);
        posMax[i] = model_.ValueToPos(maxs[i]);
    }
    std::string lo, hi;
    // The texts lo and hi start empty, are passed to Draw and then go into the two labels under
    // the histogram.
    histogram_.Draw(*image, model_.histLow, model_.histHigh, mins, maxs, model_.GetPlane(image->IsColor()), posMin,
                    posMax, lo, hi, 0, 0);
    hstLow_->setText(QString::fromStdString(lo));
    hstHigh_->setText(QString::fromStdString(hi));
}

void CDlgSelfFlat::ShowValues() {
    PaintHistogram();
    // From here to the reset below, the marker, slider and field handlers ignore changes. An early
    // return in between would leave the controls dead.
    filling_ = true;
    marker_->CustomSetSliderPos2(model_.ValueToPos(model_.levelHigh), 1);
    // The slider takes whole numbers from 0 to 100, so a larger radius shows at its end, while the
    // field below shows the value itself.
    radiusSlider_->setValue(static_cast<int>(std::trunc(model_.radius)));
    Show(levelHigh_, model_.levelHigh);
    Show(radius_, model_.radius);
    filling_ = false;
}

void CDlgSelfFlat::RedrawHst(int recalc) {
    histogram_.Redraw(recalc);
    zoomIn_->setEnabled(true);
    zoomOut_->setEnabled(true);
    ShowValues();
}

void CDlgSelfFlat::UpdateSelfFlat(bool preview) {
    // The histogram is marked for redraw before ShowValues paints it, so a range the model has
    // just changed appears in the same pass.
    if (model_.FollowLevel()) histogram_.Redraw(1);
    ShowValues();
    if (preview && GetImage()) StartPreView();
}

// Stretches the histogram range to take in both levels and never narrows it. With histHigh at 1000
// and levelHigh at 1200, histHigh becomes 1200 and a redraw is requested; a levelHigh of 900
// leaves it at 1000.
void CDlgSelfFlat::UpdateVal(bool preview) {
    model_.dispMin[0] = model_.levelLow;
    model_.dispMax[0] = model_.levelHigh;
    if (model_.histLow > model_.levelLow) {
        model_.histLow = model_.levelLow;
        histogram_.Redraw(1);
    }
    if (model_.levelHigh > model_.histHigh) {
        model_.histHigh = model_.levelHigh;
        histogram_.Redraw(1);
    }
    zoomIn_->setEnabled(true);
    zoomOut_->setEnabled(true);
    ShowValues();
    if (preview && GetImage()) StartPreView();
}

void CDlgSelfFlat::wheelEvent(QWheelEvent* e) {
    // The wheel does nothing over the dialog.
    e->accept();
}

void CDlgSelfFlat::OnDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    histogram_.SetSpuit(*m_pSpuit);
    // The slot is cleared once it has been used, so a later message without a new pick does not
    // set the level again. Only the first of the four components is used.
    if (m_pSpuit->Exist(kPickSlot)) {
        float v[4];
        m_pSpuit->Get(&v[0], &v[1], &v[2], &v[3], kPickSlot);
        model_.levelHigh = SelfFlatModel::PickedLevel(v[0], GetImage()->GetLevelRange(0));
        qCDebug(lcSelfFlat, "%f", model_.levelHigh);
        UpdateSelfFlat(true);
        // Focus and selection let the user type straight over the picked level.
        levelHigh_->setFocus();
        levelHigh_->selectAll();
        m_pSpuit->Clear(kPickSlot);
    }
    update();
}

bool CDlgSelfFlat::ToViewClient(QPoint screen, QPoint& client) const {
    // A mapper_, when set, takes the place of the view's own conversion entirely, including its
    // verdict on whether the point counts.
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

void CDlgSelfFlat::OnNcMouseMove(int hitTest, QPoint screen) {
    if (!GetView()) return;
    QPoint client;
    // Off the view, the pixel readout is erased, so it does not keep showing a value for a point
    // the pointer has left.
    if (hitTest != 1 || !ToViewClient(screen, client)) {
        histogram_.ErasePixelInfo();
        return;
    }
    CPrcSpuit sample;
    // The view gets the address of a local object, so it has to fill it before send_message
    // returns and must not keep it. A reply of 0 means no sample, and the readout then stays as it
    // was.
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0)
        return;
    float v[4];
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    histogram_.DrawPixelInfo(v[0]);
}

void CDlgSelfFlat::OnNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!GetView() || !ToViewClient(screen, client)) return;
    (void)lumivex::msg::send_message(GetView(), WM_SPUIT_MENU, 0, PackPoint(client));
}

lumivex::msg::LRESULT CDlgSelfFlat::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                  lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        OnDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The 16-bit signed casts undo the packing: a low word of 0xFFFE is read as -2. Without
        // them, points on a screen left of or above the primary one would turn into large positive
        // numbers.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            OnNcMouseMove(int(wParam), screen);
        else
            OnNcRButtonUp(screen);
        return 0;
    }
    // Messages not handled above go on to the base class, which decides the result.
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

void CDlgSelfFlat::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, SelfFlatModel::kSection);
}

int CDlgSelfFlat::PreImageProc(Context* /*context*/, int final) {
    // The final run needs no flat from here, as ImageProc hands it to the model's Final. For a
    // preview the flat has to be built before the pieces are processed, and without an image the
    // answer is 0.
    if (final) return 1;
    CZylImage* source = Measured();
    if (!source) return 0;
    return model_.MakeFlat(*source);
}

int CDlgSelfFlat::ImageProc(Context* context, int final) {
    if (!GetImage() || !Measured()) return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int result = 1;
    if (!final) {
        // With no flat built, the preview leaves the image alone and still returns 1.
        if (model_.HasFlat()) model_.PreviewPiece(*GetImage(), *Measured(), context);
    } else {
        // Only the final run takes its result from the model.
        result = model_.Final(*GetImage(), *Measured(), context);
    }
    // Qt stacks override cursors, so each call has to be matched by one restore; a return added
    // between the two would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    return result;
}

void CDlgSelfFlat::SetScriptParam(std::string& param) {
    // The model needs the image to take in the parameters; without one, the string is left unread
    // and the settings stay as they were.
    if (GetImage()) model_.SetScriptParam(param, *GetImage());
}

int CDlgSelfFlat::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class has already been given the parameters when a missing image ends the replay
    // with 0.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgSelfFlat::ScriptToCmd(std::string& script, std::string& display) {
    display = SelfFlatModel::ScriptToCmd(script);
}

int CDlgSelfFlat::SetCmd() {
    script_ = model_.ScriptLine();
    // Works from the script_ just stored, so the display text matches the recorded line.
    ScriptToCmd(script_, cmdText_);
    return 1;
}
