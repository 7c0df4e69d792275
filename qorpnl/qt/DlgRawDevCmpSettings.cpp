/*
 * Shows the composite options and hands them back inside a copy of the caller's settings.
 * SetSettings loads the copy and the model, OnInitDialog puts the model on the controls, a change
 * reads the controls back, and accept writes four values into the copy. The model's reduced flag
 * hides the whole composite group, whose controls still hold and return their values. filling_
 * marks the time when the controls are being written, so that their signals are ignored.
 */
#include "qorcst/qt/QorControls.h"
#include "qorpnl/qt/RawDevSettingsDlgs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace lumivex::pnl {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgRawDevCmpSettings::CDlgRawDevCmpSettings(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("コンポジット・詳細設定"));
    auto* layout = new QVBoxLayout(this);
    auto* lighten = WithControlId(new CQorGroupBox(Q("比較明(ハイパーイーブンオッド)："), this), kLighten);
    auto* lg = new QVBoxLayout(lighten);
    countRound_ =
        WithControlId(new CQorCheckBox(Q("カウント値を元画像のビット数範囲に丸め込む(&R)"), lighten), kCountRound);
    lg->addWidget(countRound_);
    layout->addWidget(lighten);

    auto* composite = WithControlId(new CQorGroupBox(Q("コンポジット："), this), kComposite);
    auto* cg = new QGridLayout(composite);
    interpolation_ = WithControlId(new CQorComboBox(composite), kInterpolation);
    format_ = WithControlId(new CQorComboBox(composite), kFormat);
    noOverwrite_ =
        WithControlId(new CQorCheckBox(Q("すでにファイルが存在する場合は上書きしない(&V)"), composite), kNoOverwrite);
    cg->addWidget(WithControlId(new CQorStatic(Q("位置合わせの補間方法(&P)："), composite), 3003), 0, 0);
    cg->addWidget(interpolation_, 0, 1);
    cg->addWidget(WithControlId(new CQorStatic(Q("保存形式(&T)："), composite), 3005), 1, 0);
    cg->addWidget(format_, 1, 1);
    cg->addWidget(noOverwrite_, 2, 0, 1, 2);
    layout->addWidget(composite);

    auto* defaults = WithControlId(new CQorButton(Q("デフォルト(&D)"), this), kDefault);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(CreateButtonBox(true));
    layout->addLayout(buttons);

    // The texts are the interpolation's own, taken when the dialog is made.
    for (const std::string& text : CmpSettingsModel::InterpolationTexts())
        interpolation_->addItem(QString::fromStdString(text));
    // Both lists are filled before the signals are connected: the first item added to an empty
    // combo box becomes current and emits currentIndexChanged, which would save half-built
    // controls over the model.
    for (const char* text : OutFileTypeTexts()) format_->addItem(Q(text));

    auto changed = [this] {
        if (filling_) return;
        UpdateData(true);
        UpdateControls();
    };
    // clicked comes from the user, while currentIndexChanged also follows setCurrentIndex; the
    // filling_ test in changed is there for the two combo boxes.
    connect(countRound_, &QCheckBox::clicked, this, changed);
    connect(noOverwrite_, &QCheckBox::clicked, this, changed);
    connect(interpolation_, &QComboBox::currentIndexChanged, this, changed);
    connect(format_, &QComboBox::currentIndexChanged, this, changed);
    connect(defaults, &QPushButton::clicked, this, [this] { onDefault(); });
}

void CDlgRawDevCmpSettings::SetSettings(const RawDevSettings& settings) {
    settings_ = settings;
    model_.countRound = settings.compositInfo.param.bCountRound;
    model_.posInterpolation = settings.compositInfo.param.nPosInterpolation;
    model_.outFileType = settings.nCompositOutFileType;
    model_.outOverWrite = settings.compositInfo.bOverWrite;
}

bool CDlgRawDevCmpSettings::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    UpdateData(false);
    UpdateControls();
    // The reduced form keeps only the lighten group: the window closes up.
    adjustSize();
    return focus;
}

void CDlgRawDevCmpSettings::UpdateData(bool save) {
    if (save) {
        model_.Save(countRound_->isChecked(), interpolation_->currentIndex(), format_->currentIndex(),
                    noOverwrite_->isChecked());
        return;
    }
    // Setting the first combo box would otherwise run changed, and its save would replace the
    // model's file type with the row the second one still shows.
    filling_ = true;
    countRound_->setChecked(model_.countRound != 0);
    interpolation_->setCurrentIndex(model_.InterpolationIndex());
    format_->setCurrentIndex(model_.FormatIndex());
    noOverwrite_->setChecked(model_.NoOverwriteChecked());
    filling_ = false;
}

void CDlgRawDevCmpSettings::UpdateControls() {
    const bool full = !model_.reduced;
    // The loop needs the group's ids to lie together between these two; a number with no control
    // gives null and is passed over.
    for (int id = kComposite; id <= kNoOverwrite; ++id)
        if (QWidget* w = GetDlgItem(id)) {
            w->setEnabled(full);
            w->setVisible(full);
        }
}

void CDlgRawDevCmpSettings::onDefault() {
    // The hidden values of the reduced form stay as they are.
    UpdateData(true);
    model_.Defaults();
    UpdateData(false);
    UpdateControls();
}

void CDlgRawDevCmpSettings::accept() {
    // The controls can only return listed values, so an odd stored one is normalised: file type 12
    // was shown as the first row and goes back as 1.
    UpdateData(true);
    settings_.compositInfo.param.bCountRound = model_.countRound;
    settings_.compositInfo.param.nPosInterpolation = model_.posInterpolation;
    settings_.nCompositOutFileType = model_.outFileType;
    settings_.compositInfo.bOverWrite = model_.outOverWrite;
    CQorDialog::accept();
}

}  // namespace lumivex::pnl
