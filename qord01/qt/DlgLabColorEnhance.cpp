/*
 * Adjusts four colour factors of an image in Lab space, each with an edit, a spin and a slider
 * that share one value in model_. A user's change goes into the model first, then UpdateColor
 * refills the controls under filling_ and starts the preview. The processing needs lab_, a Lab
 * copy made from the image and the undo image when the dialog opens and released in OnDestroy; a
 * script run makes and releases its own. The derived dialog adds a histogram below each factor,
 * counted from that same Lab copy.
 */
#include "qord01/qt/DlgLabColorEnhance.h"

#include "qord01/ScriptText.h"
#include "qord01/qt/DlgRgbToLab.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using lumivex::dlg::LabEnhanceModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The first argument of the exchange sets the direction: true reads the text into v, while
// UpdateColor passes false to write.
double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, kEditChars);
    return v;
}

// The rows in the order of the window: red, green, blue, yellow.
constexpr std::array<LabEnhanceModel::Factor, 4> kRowOrder{LabEnhanceModel::kRed, LabEnhanceModel::kGreen,
                                                           LabEnhanceModel::kBlue, LabEnhanceModel::kYellow};

}  // namespace

CDlgLabColorEnhance::CDlgLabColorEnhance(QWidget* parent) : CDlgLabColorEnhance(kTemplate, parent) {}

// The grid is built here, in the base constructor, so that a derived dialog finds it ready when
// its own constructor adds widgets to it.
CDlgLabColorEnhance::CDlgLabColorEnhance(unsigned templateId, QWidget* parent) : CQorPreviewDialog(templateId, parent) {
    setWindowTitle(Q(LabEnhanceModel::kTitle));
    Build();
}

CDlgLabColorEnhance::~CDlgLabColorEnhance() = default;

// Arrays are indexed by factor, and kRowOrder alone decides the order in the window. Blue is third
// there, so r = 2 gives it grid row 4 and leaves row 5 free below its fields.
void CDlgLabColorEnhance::Build() {
    auto* layout = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    const char* labels[] = {"赤(&R)：", "緑(&G)：", "青(&B)：", "黄(&Y)："};
    for (std::size_t r = 0; r < kRowOrder.size(); ++r) {
        const Factor f = kRowOrder[r];
        const auto k = static_cast<std::size_t>(f);
        // Each factor takes two grid rows: its fields, then what a form adds.
        rows_[k] = int(r) * 2;
        edits_[k] = WithControlId(new lumivex::CQorEdit(this), kEdit[k]);
        edits_[k]->setMaxLength(kEditChars);
        spins_[k] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[k]);
        sliders_[k] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[k]);
        sliders_[k]->setRange(0, 200);
        sliders_[k]->setTickInterval(100);
        sliders_[k]->setTickPosition(QSlider::TicksBelow);
        sliders_[k]->setMinimumWidth(200);
        auto* caption = new lumivex::CQorStatic(Q(labels[r]), this);
        caption->setBuddy(edits_[k]);
        grid_->addWidget(caption, rows_[k], 0);
        grid_->addWidget(edits_[k], rows_[k], 1);
        grid_->addWidget(spins_[k], rows_[k], 2);
        grid_->addWidget(sliders_[k], rows_[k], 3);
        QLineEdit* e = edits_[k];
        // textEdited fires for typing but not for setText, so the texts written by UpdateColor do
        // not come back here.
        connect(e, &QLineEdit::textEdited, this, [this, e, f] { onEdit(f, Read(e)); });
        connect(spins_[k], &lumivex::CDeltaSpin::deltaPos, this, [this, f](int delta, bool) { onSpin(f, delta); });
        // valueChanged also fires when code moves the slider. Without the filling_ test,
        // UpdateColor would feed its own position back as input and enter itself again.
        connect(sliders_[k], &QSlider::valueChanged, this, [this, f](int pos) {
            if (!filling_) onSlider(f, pos);
        });
    }
    layout->addLayout(grid_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

// Stored parameters are taken before the controls are filled. UpdateColor(false) starts no
// preview, because lab_ does not exist until MakeWorkImg has run.
bool CDlgLabColorEnhance::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    UpdateColor(false);
    MakeWorkImg();
    FactorChanged();
    return focus;
}

void CDlgLabColorEnhance::OnDestroy() {
    DeleteWorkImg();
    CQorPreviewDialog::OnDestroy();
}

// On failure lab_ stays empty after the message. The dialog remains open, and CheckValues and
// ImageProc test lab_ before they go on.
void CDlgLabColorEnhance::MakeWorkImg() {
    if (!GetImage()) return;
    lab_ = LabEnhanceModel::MakeWorkImage(*GetImage(), GetUndoImage().get());
    if (!lab_) (void)lumivex::ShowMessage(kNoMemory, lumivex::MB_OK);
}

// Text that already reads as the model's value stays as typed: "1.0" is not rewritten while the
// factor is 1. Rewriting it at each keystroke would disturb the user's typing.
void CDlgLabColorEnhance::UpdateColor(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 4; ++i) {
        double v = model_.factor[i];
        // An empty edit reads as 0, so for a factor of 0 the comparison below would find no
        // difference and leave the field blank.
        if (edits_[i]->text().isEmpty())
            edits_[i]->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
        else if (Read(edits_[i]) != v)
            lumivex::DDX_Double(false, edits_[i], v, 1, kEditChars);
        sliders_[i]->setValue(LabEnhanceModel::SliderPos(v));
    }
    filling_ = false;
    if (preview && GetImage()) StartPreView();
    if (preview) FactorChanged();
}

void CDlgLabColorEnhance::onEdit(Factor f, double value) {
    if (filling_) return;
    model_.OnEdit(f, value);
    UpdateColor(true);
}

// The edit's text goes into the model before the step is applied, so the step starts from the
// number on the screen.
void CDlgLabColorEnhance::onSpin(Factor f, int delta) {
    model_.OnEdit(f, Read(edits_[static_cast<std::size_t>(f)]));
    model_.OnSpin(f, delta);
    UpdateColor(true);
}

void CDlgLabColorEnhance::onSlider(Factor f, int pos) {
    model_.OnSlider(f, pos);
    UpdateColor(true);
}

void CDlgLabColorEnhance::UpdateRegistry(int bSave, const char* /*unused*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, LabEnhanceModel::kSection);
}

// Gives 1 when the Lab copy exists and 0 when it does not. A preview fails without a message,
// which would otherwise return with each change of a factor.
int CDlgLabColorEnhance::CheckValues(int forPreview) {
    if (lab_) return 1;
    if (!forPreview) (void)lumivex::ShowMessage(kNoMemory, lumivex::MB_OK);
    return 0;
}

int CDlgLabColorEnhance::ImageProc(Context* context, int final) {
    // Without a Lab image the preview leaves the restored source as it is.
    if (!GetImage() || !lab_) return 0;
    model_.Apply(*GetImage(), *lab_, context, final);
    return 1;
}

// Accepts colour images only. The parameters are set and the Lab copy is built before the replay,
// since ImageProc does nothing without lab_; the copy is dropped once the replay has returned.
int CDlgLabColorEnhance::ScriptProc(std::string& param) {
    if (!GetImage() || !GetImage()->IsColor()) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    SetScriptParam(param);
    lab_ = LabEnhanceModel::MakeWorkImage(*GetImage(), GetUndoImage().get());
    if (!lab_) return 0;
    const int done = ReplayImageProc(param);
    DeleteWorkImg();
    return done;
}

void CDlgLabColorEnhance::ScriptToCmd(std::string& script, std::string& display) {
    display = LabEnhanceModel::ScriptToCmd(script);
}

// script_ comes first because the display text is derived from it.
int CDlgLabColorEnhance::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// Histograms go into the spare row below each factor, under its slider. The last factor in the
// window has fields in row 6 and its histogram in row 7, so the button takes row 8.
CDlgLabColorEnhanceHg::CDlgLabColorEnhanceHg(QWidget* parent) : CDlgLabColorEnhance(kTemplate, parent) {
    for (std::size_t k = 0; k < 4; ++k) {
        histograms_[k] = WithControlId(new QLabel(this), kHistogram[k]);
        histograms_[k]->setFixedSize(kHistogramWidth, kHistogramHeight);
        histograms_[k]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Grid()->addWidget(histograms_[k], RowOf(static_cast<Factor>(k)) + 1, 3);
    }
    test_ = WithControlId(new lumivex::CQorButton(Q("テスト"), this), kTestButton);
    connect(test_, &QPushButton::clicked, this, [this] { OnBnClickedLceBtnTest(); });
    Grid()->addWidget(test_, 8, 3, Qt::AlignRight);
}

CDlgLabColorEnhanceHg::~CDlgLabColorEnhanceHg() = default;

void CDlgLabColorEnhanceHg::OnBnClickedLceBtnTest() {
    // A calculator beside the adjustment: what it shows is not taken back.
    CDlgRgbToLab converter;
    (void)converter.DoModal();
}

// The bins are emptied before anything can fail, so an image without a Lab copy shows no counts
// from an earlier one. If the counting fails, partly filled bins are dropped too.
void CDlgLabColorEnhanceHg::MakeWorkImg() {
    CDlgLabColorEnhance::MakeWorkImg();
    for (auto& b : bins_) b.clear();
    if (!lab_) return;
    std::array<int*, 4> arrays{};
    for (std::size_t k = 0; k < 4; ++k) {
        bins_[k].assign(LabEnhanceModel::kBins, 0);
        arrays[k] = bins_[k].data();
    }
    if (!lab_->MakeAnHistGram(arrays.data(), LabEnhanceModel::kBins))
        for (auto& b : bins_) b.clear();
}

QImage CDlgLabColorEnhanceHg::HistogramImage(Factor f) const {
    const QLabel* label = histograms_[static_cast<std::size_t>(f)];
    return label->pixmap().toImage();
}

// The picture takes the size inside the label's frame. Empty bins are passed as null with a count
// of 0. A run is drawn as joined segments, so a run of one point draws nothing.
void CDlgLabColorEnhanceHg::PaintHistograms() {
    // Light red, green, yellow and blue by factor.
    static const std::array<QColor, 4> colours{QColor(255, 128, 128), QColor(128, 255, 128), QColor(255, 255, 128),
                                               QColor(128, 128, 255)};
    for (std::size_t k = 0; k < 4; ++k) {
        const QSize size = histograms_[k]->contentsRect().size();
        const int w = size.width(), h = size.height();
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(8, 8, 8));
        const auto d = LabEnhanceModel::DrawHistogram(bins_[k].empty() ? nullptr : bins_[k].data(),
                                                      int(bins_[k].size()), Model().factor[k], w, h);
        QPainter p(&image);
        p.setPen(QColor(128, 128, 128));
        for (int x : d.grid) p.drawLine(x, 0, x, h);
        p.setPen(colours[k]);
        for (const auto& run : d.runs)
            for (std::size_t i = 1; i < run.size(); ++i) p.drawLine(run[i - 1].x, run[i - 1].y, run[i].x, run[i].y);
        // The painter has to let go of the image before it is turned into a pixmap.
        p.end();
        histograms_[k]->setPixmap(QPixmap::fromImage(image));
    }
}
