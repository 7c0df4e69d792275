/*
 * Edits a tone curve through five values, each with a text field and a spin button, plus either a
 * track or a thumb on the slider under the histogram. The model holds the values; every input is
 * stored there first and then goes through Update, which refreshes the controls, redraws the
 * histogram and restarts the preview. The filling_ flag marks changes made by code, so that they
 * are not taken for user input. Samples picked in the view and mouse moves over it arrive as
 * messages in OnViewMessage. The same model applies the curve and writes and reads the script
 * line.
 */
#include "qord01/qt/DlgPinpointToneCurve.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"

#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/NumberText.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using lumivex::dlg::PinpointModel;

namespace {

constexpr int kHistogramWidth = 302;
constexpr int kHistogramHeight = 140;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Puts x in the low and y in the high 16 bits. Going through uint16 keeps the sign bits of a
// negative x out of the y half: (-1, 2) becomes 0x0002FFFF.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

// Serves both as the maximum length of the edit and as the character count given to the exchange,
// so the two cannot disagree.
int CharsOf(PinpointModel::Field field) {
    return field == PinpointModel::Field::Strength || field == PinpointModel::Field::LocalContrast ? 7 : 10;
}

// v starts at 0.0, which is the result if the exchange stores nothing.
double Read(QLineEdit* e, int chars) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, chars);
    return v;
}

// The value is compared after rereading the text, not as strings. Leaving a matching text alone
// also keeps the caret in place, since setText would send it to the end during typing. An empty
// field is always rewritten, because it could read as 0 and would then stay blank for a value of
// 0.
void Show(QLineEdit* e, double v, int chars) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e, chars) == v) return;
    // The shared exchange leaves an empty field for 0; the dialog shows it.
    if (v == 0.0)
        e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    else
        lumivex::DDX_Double(false, e, v, 1, chars);
}

std::string LevelText(double v) { return lumivex::dlg::FormatReal("%.f", v); }

}  // namespace

CDlgPinpointToneCurve::CDlgPinpointToneCurve(QWidget* parent)
    : CQorModelessDialog(TYPE_PINPOINT_TONE_CURVE, kTemplate, parent) {
    setWindowTitle(Q("ピンポイント・トーンカーブ調整"));
    paletteDisp_ = 0;
    paletteLevel_ = 0;
    auto* layout = new QVBoxLayout(this);

    hstArea_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistogram);
    hstArea_->setFixedSize(kHistogramWidth, kHistogramHeight);
    layout->addWidget(hstArea_);
    slider_ = WithControlId(new lumivex::CMinMaxSlider(this), kSlider);
    slider_->setFixedSize(kHistogramWidth, slider_->sizeHint().height());
    layout->addWidget(slider_);
    // The slider reports its three thumbs through different message numbers; any other message is
    // dropped. Thumbs placed by code are screened out by filling_. Only the low 16 bits of the
    // value are used as the position.
    connect(slider_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_) return;
        Field field;
        if (message == lumivex::kSliderMessage1)
            field = Field::Shadow;
        else if (message == lumivex::kSliderMessage2)
            field = Field::Highlight;
        else if (message == lumivex::kSliderMessage3)
            field = Field::StretchPoint;
        else
            return;
        (void)model_.OnThumb(field, value & 0xFFFF);
        Update(field);
    });
    auto* ends = new QHBoxLayout;
    levelMinLabel_ = WithControlId(new lumivex::CQorStatic(QString(), this), kLevelMin);
    levelMaxLabel_ = WithControlId(new lumivex::CQorStatic(QString(), this), kLevelMax);
    levelMaxLabel_->setAlignment(Qt::AlignRight);
    ends->addWidget(levelMinLabel_);
    ends->addWidget(levelMaxLabel_);
    layout->addLayout(ends);

    auto* grid = new QGridLayout;
    struct RowSpec {
        Field field;
        const char* label;
        int edit, spin;
    };
    // The order here gives the grid rows from top to bottom. The loop below creates the edit, spin
    // and label of each entry, and a track for two of them.
    const RowSpec rows[] = {
        {Field::StretchPoint, "ストレッチポイント(&S)：", kEditStretchPoint, kSpinStretchPoint},
        {Field::Strength, "ストレッチ強度(&D)：", kEditStrength, kSpinStrength},
        {Field::LocalContrast, "ローカルコントラスト(&B)：", kEditLocalContrast, kSpinLocalContrast},
        {Field::Shadow, "シャドウ復元(&L)：", kEditShadow, kSpinShadow},
        {Field::Highlight, "ハイライト復元(&E)：", kEditHighlight, kSpinHighlight},
    };
    int r = 0;
    for (const RowSpec& row : rows) {
        const Field field = row.field;
        auto* edit = WithControlId(new lumivex::CQorEdit(this), row.edit);
        edit->setMaxLength(CharsOf(field));
        // Indexed by the enum value, which is how EditOf finds the edit again. ReadAll and
        // ShowValues visit all five fields, so each of them needs a row here.
        edits_[int(field)] = edit;
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), row.spin);
        auto* label = new lumivex::CQorStatic(Q(row.label), this);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(spin, r, 2);
        // textEdited is emitted for typing but not for setText. All fields are read, yet only the
        // edited one is passed to Update, whose range check then applies to that field alone.
        connect(edit, &QLineEdit::textEdited, this, [this, field] {
            if (filling_) return;
            ReadAll();
            Update(field);
        });
        // The texts are read first so that the step starts from what is on screen.
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, field](int delta, bool) {
            ReadAll();
            (void)model_.OnSpin(field, delta);
            Update(field);
        });
        if (field == Field::Strength || field == Field::LocalContrast) {
            auto* track = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this),
                                        field == Field::Strength ? kSliderStrength : kSliderLocalContrast);
            // Track positions are integers in the model's own scale; OnTrack and TrackPos convert
            // between them and the setting. The local contrast track reaches below zero, the
            // strength track does not.
            track->setRange(field == Field::Strength ? 0 : -5000, field == Field::Strength ? 10000 : 15000);
            track->setTickInterval(100);
            grid->addWidget(track, r, 3);
            (field == Field::Strength ? strengthSlider_ : contrastSlider_) = track;
            // valueChanged fires for setValue as well, so without the filling_ test Update would
            // re-enter itself through the track.
            connect(track, &QSlider::valueChanged, this, [this, field](int pos) {
                if (filling_) return;
                (void)model_.OnTrack(field, pos);
                Update(field);
            });
        }
        ++r;
    }
    layout->addLayout(grid);
    auto* reset = WithControlId(new lumivex::CQorButton(Q("リセット(&R)"), this), kReset);
    connect(reset, &QPushButton::clicked, this, [this] { OnPinpointBtnRst(); });
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    resetRow->addWidget(reset);
    layout->addLayout(resetRow);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgPinpointToneCurve::~CDlgPinpointToneCurve() = default;

QLineEdit* CDlgPinpointToneCurve::EditOf(Field field) const { return edits_[int(field)]; }

void CDlgPinpointToneCurve::AfterSet(CPrcSpuit* spuit) { m_pSpuit = spuit; }

// Takes the levels at index 0 of the image. Without an image the earlier levels and texts stay in
// place.
void CDlgPinpointToneCurve::ReadLevels() {
    if (!GetImage()) return;
    model_.levelMin = GetImage()->GetLevelMin(0);
    model_.levelMax = GetImage()->GetLevelMax(0);
    levelMinText_ = LevelText(model_.levelMin);
    levelMaxText_ = LevelText(model_.levelMax);
}

// The order matters: levels and column count come first because the start values and thumb
// positions are worked out from them, then the slider is set up, then stored parameters are
// applied, and only then are values shown and the preview started.
bool CDlgPinpointToneCurve::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    ReadLevels();
    // At least one column, so that the slider range from 0 to columns is never empty.
    model_.columns = std::max(histView_.Attach(hstArea_), 1);
    filling_ = true;
    slider_->CustomShowSlider1(1, 0);
    slider_->CustomShowSlider2(1, 0);
    slider_->CustomShowSlider3(1, 0);
    slider_->CustomSetSliderRange(0, model_.columns, 0);
    slider_->CustomSetSliderPos1(0, 0);
    slider_->CustomSetSliderPos2(model_.columns, 0);
    slider_->CustomSetSliderPos3(model_.columns / 2, 0);
    slider_->CustomShowSliderScale(1, 0);
    slider_->CustomSetSliderStyle(1, 1);
    filling_ = false;
    // Start values come from the image levels; parameters handed to the dialog are applied
    // afterwards and so take precedence.
    if (fresh_) model_.StartFromLevels();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // Has to be set before the next calls: ShowValues moves the thumbs, and UpdateHistogram draws,
    // only once opened_ is true.
    opened_ = true;
    ShowValues();
    const CVmImage* memory = GetImage() ? GetImage()->GetVmImage() : nullptr;
    if (memory && memory->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(40, 0);
    // This first drawing asks for the histogram to be computed; the later calls in this class pass
    // 0, because a change of the curve leaves the image's distribution as it was.
    UpdateHistogram(1);
    if (GetImage()) StartPreView();
    return focus;
}

// Stores the texts without a range check, so the model can briefly hold a value outside its range.
// Update tests the range afterwards.
void CDlgPinpointToneCurve::ReadAll() {
    for (Field f : {Field::StretchPoint, Field::Strength, Field::LocalContrast, Field::Shadow, Field::Highlight})
        model_.Value(f) = Read(EditOf(f), CharsOf(f));
}

// Writes every field from the model, so text that has not been read yet would be overwritten.
// Handlers that react to samples or mouse moves therefore call ReadAll first. filling_ is false on
// return, whatever it was before.
void CDlgPinpointToneCurve::ShowValues() {
    filling_ = true;
    for (Field f : {Field::StretchPoint, Field::Strength, Field::LocalContrast, Field::Shadow, Field::Highlight})
        Show(EditOf(f), model_.Value(f), CharsOf(f));
    levelMinLabel_->setText(QString::fromStdString(levelMinText_));
    levelMaxLabel_->setText(QString::fromStdString(levelMaxText_));
    // The thumbs follow the values wherever they are shown (values read
    // from a line or a history step included).
    if (opened_) {
        slider_->CustomSetSliderPos1(model_.ValueToPos(model_.shadow), 1);
        slider_->CustomSetSliderPos2(model_.ValueToPos(model_.highlight), 1);
        slider_->CustomSetSliderPos3(model_.ValueToPos(model_.stretchPoint), 1);
    }
    filling_ = false;
}

// Does nothing until the dialog is open and has an image. The curve is computed before Draw
// because the view paints the one it was last given. pixel carries the value under the mouse when
// the call comes from OnNcMouseMove.
void CDlgPinpointToneCurve::UpdateHistogram(int recompute, double pixel) {
    if (!GetImage() || !opened_) return;
    ShowValues();
    model_.Curve(*GetImage(), &curve_);
    histView_.SetToneCurve(curve_);
    histView_.m_bSampling = 0;
    histView_.Draw(GetImage().get(), model_.levelMin, model_.levelMax, &levelMinText_, &levelMaxText_, recompute,
                   model_.stretchPoint, model_.shadow, model_.highlight, pixel);
    // Draw receives the level texts by pointer and can change them, so the labels are written
    // again after it.
    levelMinLabel_->setText(QString::fromStdString(levelMinText_));
    levelMaxLabel_->setText(QString::fromStdString(levelMaxText_));
}

void CDlgPinpointToneCurve::Update(Field field) {
    // A value outside its range stays as typed and moves nothing else.
    if (!model_.InRange(field)) return;
    ShowValues();
    // Set again here because ShowValues has just cleared it.
    filling_ = true;
    // ShowValues does not touch the strength and local contrast tracks; they are positioned here.
    switch (field) {
        case Field::Strength: strengthSlider_->setValue(PinpointModel::TrackPos(model_.strength)); break;
        case Field::LocalContrast: contrastSlider_->setValue(PinpointModel::TrackPos(model_.localContrast)); break;
        case Field::Shadow: slider_->CustomSetSliderPos1(model_.ValueToPos(model_.shadow), 1); break;
        case Field::Highlight: slider_->CustomSetSliderPos2(model_.ValueToPos(model_.highlight), 1); break;
        case Field::StretchPoint: slider_->CustomSetSliderPos3(model_.ValueToPos(model_.stretchPoint), 1); break;
    }
    filling_ = false;
    UpdateHistogram(0);
    if (GetImage()) StartPreView();
}

// All five values are set before the first Update, since each Update shows every field. The
// stretch point goes midway between the levels: 0 and 65535 give 32767.5.
void CDlgPinpointToneCurve::OnPinpointBtnRst() {
    Preview().SetOrgLevel();
    model_.shadow = model_.levelMin;
    model_.highlight = model_.levelMax;
    model_.strength = 0.0;
    model_.localContrast = 0.0;
    model_.stretchPoint = (model_.levelMin + model_.levelMax) / 2.0;
    for (Field f : {Field::StretchPoint, Field::Strength, Field::LocalContrast, Field::Shadow, Field::Highlight})
        Update(f);
    // The levels are read again after the loop, so one more pass is needed to show and draw with
    // them.
    ReadLevels();
    ShowValues();
    UpdateHistogram(0);
    if (GetImage()) StartPreView();
}

// Takes over the samples picked for the stretch point, shadow and highlight, in that order. A slot
// without a sample is skipped, so one message can set one, two or three values.
void CDlgPinpointToneCurve::OnDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    ReadAll();
    const std::pair<int, Field> order[] = {{PinpointModel::kSlotStretchPoint, Field::StretchPoint},
                                           {PinpointModel::kSlotShadow, Field::Shadow},
                                           {PinpointModel::kSlotHighlight, Field::Highlight}};
    for (const auto& [slot, field] : order) {
        if (!m_pSpuit->Exist(slot)) continue;
        float v[4];
        m_pSpuit->Get(&v[0], &v[1], &v[2], &v[3], slot);
        // Zero means the sample was accepted; any other result is the number of the message to
        // show. Only the first component of the sample is used. A messages_ callback, when set,
        // replaces the message box.
        if (const int refused = model_.TakeSample(slot, v[0])) {
            if (messages_)
                messages_(refused);
            else
                (void)lumivex::ShowMessage(PinpointModel::MessageText(refused),
                                           lumivex::MB_OK | lumivex::MB_ICONWARNING);
        } else {
            Update(field);
        }
        // Cleared after a refusal too, otherwise the next message would take the same sample
        // again.
        m_pSpuit->Clear(slot);
    }
}

// A mapper_ callback, when set, takes the place of the normal conversion. A false result makes the
// caller ignore the position.
bool CDlgPinpointToneCurve::ToViewClient(QPoint screen, QPoint& client) const {
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

void CDlgPinpointToneCurve::OnNcMouseMove(int hitTest, QPoint screen) {
    QPoint client;
    if (!GetView() || hitTest != 1 || !ToViewClient(screen, client)) return;
    CPrcSpuit sample;
    // The address of a local object travels in wParam, so the view has to fill it before the call
    // returns. An answer of 0 means there is no sample at this point, and the histogram stays as
    // it is.
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0)
        return;
    float v[4];
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    // UpdateHistogram rewrites the fields from the model, so the typed texts are collected first.
    ReadAll();
    UpdateHistogram(0, v[0]);
}

lumivex::msg::LRESULT CDlgPinpointToneCurve::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                           lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        OnDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE) {
        // The casts to int16 bring back the sign. A low word of 0xFFF6 is x = -10, as happens on a
        // monitor left of the primary one.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        OnNcMouseMove(int(wParam), screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

// The section passed in is ignored; the settings go under the model's own section.
void CDlgPinpointToneCurve::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, PinpointModel::kSection);
}

void CDlgPinpointToneCurve::SetImageParameters(const lumivex::ImageParameters& params) {
    model_.SetImageParameters(params);
}

// Returns 0 when there is no image to work on. An undo image without planes counts as none, and
// the model then receives a null source.
int CDlgPinpointToneCurve::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

void CDlgPinpointToneCurve::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// The result of the base call is dropped; what counts is whether there is an image to replay the
// parameters on.
int CDlgPinpointToneCurve::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgPinpointToneCurve::ScriptToCmd(std::string& script, std::string& display) {
    display = PinpointModel::ScriptToCmd(script);
}

int CDlgPinpointToneCurve::SetCmd() {
    // The display text is derived from the script line, so the line has to be built first.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
