/*
 * Edits three stretch coefficients, each through a text edit, a spin and a slider, with a library
 * dialog as a further source. A handler that takes a new value changes the model first, then Keep
 * copies it into the record and Show redraws all three rows. filling_ is set while Show writes, so
 * the sliders' own signals do not come back as user input. SetRecord has to run before the dialog
 * opens, because it loads the model without touching the controls.
 */
#include "qorcst/qt/QorControls.h"
#include "qord01/qt/DlgAutoStretchFilter.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorpnl/qt/RawDevSettingsDlgs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace lumivex::pnl {

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgRawDevAutoStretch::CDlgRawDevAutoStretch(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("オートストレッチ設定"));
    auto* layout = new QVBoxLayout(this);
    auto* group = WithControlId(new CQorGroupBox(Q("フィルタ係数："), this), 3700);
    auto* grid = new QGridLayout(group);
    const char* labels[] = {"赤(&R)：", "緑(&G)：", "青(&B)："};
    for (int c = 0; c < 3; ++c) {
        const auto i = std::size_t(c);
        auto* slider = WithControlId(new CQorSlider(Qt::Horizontal, group), kSlider[i]);
        slider->setRange(0, AutoStretchModel::kSliderMax);
        slider->setTickInterval(AutoStretchModel::kSliderMax);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(160);
        auto* edit = WithControlId(new CQorEdit(group), kEdit[i]);
        edit->setMaxLength(kEditChars);
        auto* spin = WithControlId(new CDeltaSpin(group), kSpin[i]);
        // The caption's id is one below its slider's, so the kSlider ids need a free number before
        // them.
        grid->addWidget(WithControlId(new CQorStatic(Q(labels[c]), group), kSlider[i] - 1), c, 0);
        grid->addWidget(slider, c, 1);
        grid->addWidget(edit, c, 2);
        grid->addWidget(spin, c, 3);
        sliders_[i] = slider;
        edits_[i] = edit;
        // textEdited reports typing only, so the text Show writes does not call onEdit.
        connect(edit, &QLineEdit::textEdited, this, [this, c] { onEdit(c); });
        connect(spin, &CDeltaSpin::deltaPos, this, [this, c](int delta, bool) {
            onSpin(c, delta, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
        });
        // Every move but the release that ends a drag.
        connect(slider, &QSlider::valueChanged, this, [this, c](int position) {
            if (!filling_) onSlider(c, position);
        });
    }
    auto* library = WithControlId(new CQorButton(Q("ライブラリ(&L)..."), this), kLibrary);
    connect(library, &QPushButton::clicked, this, [this] { onLibrary(); });
    grid->addWidget(library, 3, 1, 1, 3, Qt::AlignRight);
    layout->addWidget(group);
    layout->addWidget(CreateButtonBox(true));
    // onLibrary runs the dialog through this callable, so it can be replaced without changing the
    // handler; it must not be left empty.
    runLibrary = [](CDlgAutoStretchFilter& dialog) { return dialog.DoModal(); };
}

CDlgRawDevAutoStretch::~CDlgRawDevAutoStretch() = default;

void CDlgRawDevAutoStretch::SetRecord(const CRawDevImgInfo& record) {
    record_ = record;
    // The coefficients are taken as stored, with no clamp at this point.
    for (std::size_t i = 0; i < 3; ++i) model_.coef[i] = record_.devParam.dASFilter[i];
}

bool CDlgRawDevAutoStretch::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    Show();
    return focus;
}

// The members into the record copy: every handler keeps the two together.
void CDlgRawDevAutoStretch::Keep() {
    for (std::size_t i = 0; i < 3; ++i) record_.devParam.dASFilter[i] = model_.coef[i];
}

void CDlgRawDevAutoStretch::Show() {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        // -1 stands for an empty edit: a coefficient held at 0 or more cannot equal it, so the
        // number is written below. Otherwise the compare spares the typed form: "0.50" reads as
        // 0.5, equals the model and keeps its last zero.
        double shown = -1.0;
        if (!edits_[i]->text().isEmpty()) DDX_Double(true, edits_[i], shown, 0, kEditChars);
        // The edit being typed into keeps its text while it says the same.
        // An empty edit reads as 0: it starts from "0" so a zero shows too.
        if (edits_[i]->text().isEmpty()) edits_[i]->setText(QStringLiteral("0"));
        if (shown != model_.coef[i]) DDX_Double(false, edits_[i], model_.coef[i], 0, kEditChars);
        // The slider holds whole hundredths, so 0.125 sits at 12; without filling_ that move would
        // reach onSlider and feed the coarser number into the model.
        sliders_[i]->setValue(model_.SliderPos(int(i)));
    }
    filling_ = false;
}

void CDlgRawDevAutoStretch::onEdit(int colour) {
    if (filling_) return;
    double value = model_.coef[std::size_t(colour)];
    DDX_Double(true, edits_[std::size_t(colour)], value, 0, kEditChars);
    model_.Edit(colour, value);
    Keep();
    Show();
}

void CDlgRawDevAutoStretch::onSpin(int colour, int delta, bool ctrl) {
    // The window's delta counts up as -1.
    model_.Spin(colour, -delta, ctrl);
    Keep();
    Show();
}

void CDlgRawDevAutoStretch::onSlider(int colour, int position) {
    model_.Slide(colour, position);
    Keep();
    Show();
}

void CDlgRawDevAutoStretch::onLibrary() {
    if (libraryFolder_.empty()) return;
    CDlgAutoStretchFilter library(nullptr);
    library.SetAppDataPath(libraryFolder_);
    library.SetFilter({record_.devParam.dASFilter[0], record_.devParam.dASFilter[1], record_.devParam.dASFilter[2]});
    // The callback may run while the library is still open, and it updates this dialog at once. It
    // captures this, which has to outlive the local library dialog.
    library.Library().filterValuesChosen = [this](double r, double g, double b) { onLibrarySet(r, g, b); };
    // The library's own answer is not used: a read set has arrived already.
    (void)runLibrary(library);
}

void CDlgRawDevAutoStretch::onLibrarySet(double r, double g, double b) {
    model_.FromLibrary(r, g, b);
    Keep();
    Show();
}

}  // namespace lumivex::pnl
