/*
 * Shifts the hues within a chosen range and lets the user pick the hue from the image. The edits,
 * spins and sliders go through the model and UpdateColor, which shows the result and may start a
 * preview. Messages from the view come in through OnViewMessage: pointer moves show the hue under
 * the pointer in the bar, a right click asks for the menu, and the spuit message brings the picked
 * sample. ImageProc applies the model from the undo image to the current one.
 */
#include "qord01/qt/DlgHueAdjustment.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"
#include "qord01/qt/HueStatic.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QVBoxLayout>

using lumivex::dlg::HueAdjustModel;
using lumivex::dlg::HueBarLayout;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;
constexpr int kSliderWidth = 260;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Packs x into the low and y into the high 16 bits. The step through uint16_t keeps a negative x
// out of the upper half: (-1, 2) becomes 0x0002FFFF.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

// v starts at 0.0, so the result is defined even if no number is stored in it.
double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, kEditChars);
    return v;
}

HueAdjustModel::Field FieldOf(int i) { return static_cast<HueAdjustModel::Field>(i); }

}  // namespace

CDlgHueAdjustment::CDlgHueAdjustment(QWidget* parent) : CQorModelessDialog(TYPE_HUE, kTemplate, parent) {
    setWindowTitle(Q(HueAdjustModel::kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Rows in the order of the fields: hue, adjustment, range.
    const char* labels[] = {"色相(&C)：", "調整(&A)：", "範囲(&R)："};
    int row = 0;
    // Each field takes a row for its edit and one for its slider, and the hue one more for the bar
    // between them. Hue fills rows 0 to 2, adjustment 3 and 4, range 5 and 6.
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Field f = FieldOf(i);
        edits_[k] = WithControlId(new lumivex::CQorEdit(this), kEdit[k]);
        edits_[k]->setMaxLength(kEditChars);
        spins_[k] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[k]);
        sliders_[k] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[k]);
        sliders_[k]->setRange(0, HueAdjustModel::SliderMax(f));
        // A negative tick means that this slider gets no marks.
        if (HueAdjustModel::SliderTick(f) >= 0) {
            sliders_[k]->setTickInterval(HueAdjustModel::SliderTick(f));
            sliders_[k]->setTickPosition(QSlider::TicksBelow);
        }
        sliders_[k]->setFixedWidth(kSliderWidth);
        auto* caption = new lumivex::CQorStatic(Q(labels[i]), this);
        caption->setBuddy(edits_[k]);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edits_[k], row, 1);
        grid->addWidget(spins_[k], row, 2);
        ++row;
        if (f == Field::kHue) {
            hueBar_ = WithControlId(new CHueStatic(this), kHueBar);
            // As wide as the sliders, so that the bar lines up with the hue slider below it.
            hueBar_->setFixedSize(kSliderWidth, 24);
            grid->addWidget(hueBar_, row++, 0, 1, 3, Qt::AlignHCenter);
        }
        grid->addWidget(sliders_[k], row++, 0, 1, 3, Qt::AlignHCenter);
        QLineEdit* e = edits_[k];
        connect(e, &QLineEdit::textEdited, this, [this, e, f] { onEdit(f, Read(e)); });
        connect(spins_[k], &lumivex::CDeltaSpin::deltaPos, this, [this, f](int delta, bool) { onSpin(f, delta); });
        // setValue in UpdateColor fires this signal too; without the guard the rounded slider
        // position would overwrite the value in the model.
        connect(sliders_[k], &QSlider::valueChanged, this, [this, f](int pos) {
            if (!filling_) onSlider(f, pos);
        });
    }
    layout->addLayout(grid);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgHueAdjustment::~CDlgHueAdjustment() = default;

// The image handed along wherever a sample is turned into a hue; null when there is none.
const CZylImage* CDlgHueAdjustment::Levels() const { return GetImage().get(); }

bool CDlgHueAdjustment::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    hueBar_->Init();
    // Opened from the program it starts from the fixed values, whatever the
    // settings hold.
    if (fresh_) model_.Reset();
    // Comes after the reset, so that parameters belonging to the image win over the fixed values.
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    hueBar_->SetSpuit(m_pSpuit, Levels());
    UpdateColor(false);
    // Without an image the second setting is taken, the same as for a fixed-size allocation.
    if (GetImage() && GetImage()->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(100, 0);
    return focus;
}

bool CDlgHueAdjustment::DoDataExchange(bool save) {
    if (!save) UpdateColor(false);
    return CQorModelessDialog::DoDataExchange(save);
}

// Brings edits and sliders into line with the model under filling_. An empty field gets the value
// through EditText, a filled one is rewritten only if it reads differently. The preview starts
// after the flag is cleared, and only with an image.
void CDlgHueAdjustment::UpdateColor(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        const Field f = FieldOf(static_cast<int>(i));
        double v = model_.Get(f);
        // A text that already reads as the value stays as typed ("12.").
        if (edits_[i]->text().isEmpty())
            edits_[i]->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
        else if (Read(edits_[i]) != v)
            lumivex::DDX_Double(false, edits_[i], v, 1, kEditChars);
        sliders_[i]->setValue(HueAdjustModel::SliderPos(f, v));
    }
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

void CDlgHueAdjustment::onEdit(Field f, double value) {
    if (filling_) return;
    model_.OnEdit(f, value);
    UpdateColor(true);
}

void CDlgHueAdjustment::onSpin(Field f, int delta) {
    // The field as typed is the value the step starts from.
    model_.OnEdit(f, Read(edits_[static_cast<std::size_t>(f)]));
    model_.OnSpin(f, delta);
    UpdateColor(true);
}

void CDlgHueAdjustment::onSlider(Field f, int pos) {
    model_.OnSlider(f, pos);
    UpdateColor(true);
}

// Takes over a hue picked from the image. The slot is cleared only after its hue has been read,
// and the new hue is shown without starting a preview. When no hue is available, the model stays
// as it was and only the display is refreshed.
void CDlgHueAdjustment::OnDialogSpuit() {
    hueBar_->SetSpuit(m_pSpuit, Levels());
    double h = 0.0;
    if (CHueStatic::GetSpuitHue(m_pSpuit, Levels(), &h)) {
        model_.hue = HueAdjustModel::PickedHue(h);
        UpdateColor(false);
        m_pSpuit->Clear(HueBarLayout::kHueSlot);
        // Back where the right click on the image was; a platform without a
        // pointer (offscreen) has nowhere to put it.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) QCursor::setPos(pointer_);
    }
    hueBar_->update();
    update();
}

// A mapper_ that has been set replaces the usual conversion completely, including its verdict on
// whether the point lies in the view.
bool CDlgHueAdjustment::ToViewClient(QPoint screen, QPoint& client) const {
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

void CDlgHueAdjustment::OnNcMouseMove(int hitTest, QPoint screen) {
    if (!GetView()) return;
    QPoint client;
    if (hitTest != 1) {
        hueBar_->ErasePixelInfo();
        return;
    }
    // Remembered before the conversion, because OnDialogSpuit puts the pointer back at this screen
    // position.
    pointer_ = screen;
    if (!ToViewClient(screen, client)) {
        hueBar_->ErasePixelInfo();
        return;
    }
    // The view fills this object through the pointer in wParam while send_message runs, so a local
    // is enough. An answer of 0 leaves the bar showing what it had.
    CPrcSpuit sample;
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0)
        return;
    float v[4];
    // Reads slot 0 of the sample; the first of the four values is not used for the hue.
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    hueBar_->DrawPixelInfo(HueBarLayout::SampleHue(v[1], v[2], v[3], Levels()));
}

// Passes the click on as a request for the menu, in the view's coordinates. Nothing happens
// without a view, without a callback or when the point cannot be converted.
void CDlgHueAdjustment::OnNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!GetView() || !ToViewClient(screen, client)) return;
    // The menu whose command fills the slot this dialog reads.
    if (menuRequest_) menuRequest_(kHueSpuitMenu, client);
}

// Handles three messages and answers them with 0; everything else goes to the base class.
lumivex::msg::LRESULT CDlgHueAdjustment::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                       lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        OnDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The coordinates are signed 16-bit halves: 0xFFFF has to become -1, not 65535, as screens
        // left of or above the main one have negative positions.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            OnNcMouseMove(int(wParam), screen);
        else
            OnNcRButtonUp(screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

// Passes the three values through UpdateReg, each under its own name, with bSave giving the
// direction. The section argument is ignored in favour of the model's own.
void CDlgHueAdjustment::UpdateRegistry(int bSave, const char* /*unused*/) {
    const char* section = HueAdjustModel::kSection;
    (void)UpdateReg(section, "Hue", 0.0, model_.hue, bSave);
    (void)UpdateReg(section, "Range", 90.0, model_.range, bSave);
    (void)UpdateReg(section, "Adjust", 0.0, model_.adjust, bSave);
    CQorPreviewDialog::UpdateRegistry(bSave, HueAdjustModel::kSection);
}

int CDlgHueAdjustment::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image keeps repeated previews from shifting hues that have already been shifted;
    // the current image serves when there is no undo image with planes.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    model_.Apply(*GetImage(), *source, context, final);
    return 1;
}

int CDlgHueAdjustment::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // A replay needs an image, so the script step reports 0 without one.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgHueAdjustment::ScriptToCmd(std::string& script, std::string& display) {
    display = HueAdjustModel::ScriptToCmd(script);
}

int CDlgHueAdjustment::SetCmd() {
    script_ = model_.ScriptLine();
    // Uses the script line stored just above as the source of the display text.
    ScriptToCmd(script_, cmdText_);
    return 1;
}
