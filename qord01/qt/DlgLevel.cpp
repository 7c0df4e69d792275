#include "qord01/qt/DlgLevel.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::LevelModel;
using Field = LevelModel::Field;

namespace {

constexpr unsigned kTemplate = 8003;
constexpr int kBins = 256;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    return widget;
}

const char* MaxLabel(bool range) { return range ? "レンジ(&X)：" : "最大値(&X)："; }

}  // namespace

CDlgLevel::CDlgLevel(QWidget* parent) : CQorModelessDialog(TYPE_LEVEL, kTemplate, parent) {
    setWindowTitle(Q("レベル調整"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);
    auto* ends = new QHBoxLayout;
    hstStart_ = WithId(new lumivex::CQorStatic(QString(), this), 1154);
    hstEnd_ = WithId(new lumivex::CQorStatic(QString(), this), 1155);
    ends->addWidget(hstStart_);
    ends->addStretch();
    ends->addWidget(hstEnd_);
    layout->addLayout(ends);

    auto* fields = new QGridLayout;
    auto edit = [this](int id) {
        auto* e = WithId(new lumivex::CQorEdit(this), id);
        e->setMaxLength(10);
        return e;
    };
    min_ = edit(kEditMin);
    gamma_ = edit(kEditGamma);
    max_ = edit(kEditMax);
    maxLabel_ = WithId(new lumivex::CQorStatic(Q(MaxLabel(false)), this), kLabelMax);
    fields->addWidget(new lumivex::CQorStatic(Q("最小値(&I)："), this), 0, 0);
    fields->addWidget(min_, 0, 1);
    fields->addWidget(new lumivex::CQorStatic(Q("ガンマ(&D)："), this), 0, 2);
    fields->addWidget(gamma_, 0, 3);
    fields->addWidget(maxLabel_, 0, 4);
    fields->addWidget(max_, 0, 5);
    layout->addLayout(fields);

    range_ = WithId(new lumivex::CQorCheckBox(Q("レンジ指定(&G)"), this), kCheckRange);
    bright_ = WithId(new lumivex::CQorCheckBox(Q("輝度で表示(&B)"), this), 1450);
    log_ = WithId(new lumivex::CQorCheckBox(Q("対数スケール(&L)"), this), 2075);
    peak_ = WithId(new lumivex::CQorCheckBox(Q("ピークを表示(&K)"), this), 2129);
    auto* checks = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(range_), static_cast<QWidget*>(bright_), static_cast<QWidget*>(log_),
                       static_cast<QWidget*>(peak_)})
        checks->addWidget(w);
    layout->addLayout(checks);

    auto* channelBox = WithId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), 1210);
    auto* channelRow = new QHBoxLayout(channelBox);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        auto* b = WithId(new lumivex::CQorRadioButton(Q(names[i]), channelBox), kRadioRgb + i);
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    layout->addWidget(channelBox);

    auto* zoom = new QHBoxLayout;
    zoomIn_ = WithId(new lumivex::CQorButton(Q("ヒストグラム拡大(&M)"), this), kZoomIn);
    zoomOut_ = WithId(new lumivex::CQorButton(Q("ヒストグラム縮小(&R)"), this), kZoomOut);
    zoom->addWidget(zoomIn_);
    zoom->addWidget(zoomOut_);
    zoom->addWidget(PreviewCheckBox());
    layout->addLayout(zoom);
    layout->addWidget(CreateButtonBox(true));

    auto onEdit = [this](QLineEdit* e, Field f) {
        connect(e, &QLineEdit::textEdited, this, [this, e, f] {
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, f != Field::Gamma, 10);
            onEditChanged(f, v);
        });
    };
    onEdit(min_, Field::Min);
    onEdit(max_, Field::Max);
    onEdit(gamma_, Field::Gamma);
    connect(range_, &QCheckBox::clicked, this, [this](bool on) { onUseRange(on); });
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) { onChannel(id); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] {
        model_.ZoomIn();
        ShowFields();
    });
    connect(zoomOut_, &QPushButton::clicked, this, [this] {
        model_.ZoomOut();
        ShowFields();
    });
}

CDlgLevel::~CDlgLevel() = default;

bool CDlgLevel::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    // The pixels are not changed, and the levels apply to the whole image.
    EnableUndo(0);
    if (GetImage()) {
        model_.SetUseRange(m_bUseRange != 0);
        model_.Init(*GetImage(), GetDispChannelPalette(), kBins, fresh_ == 0);
        if (HasParameters()) model_.SetImageParameters(GetParameters());
        const bool colour = GetImage()->IsColor();
        for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
        bright_->setEnabled(colour);
    }
    ShowFields();
    return focus;
}

bool CDlgLevel::DoDataExchange(bool save) {
    if (save) {
        m_bUseRange = range_->isChecked();
        m_bHistogramBright = bright_->isChecked();
        m_bHistLog = log_->isChecked();
        m_bHistPeak = peak_->isChecked();
    } else {
        range_->setChecked(m_bUseRange != 0);
        bright_->setChecked(m_bHistogramBright != 0);
        log_->setChecked(m_bHistLog != 0);
        peak_->setChecked(m_bHistPeak != 0);
    }
    return CQorModelessDialog::DoDataExchange(save);
}

void CDlgLevel::ShowFields() {
    filling_ = true;
    double mn = model_.LevelMin(), mx = model_.MaxField(), g = model_.Gamma();
    // An empty edit reads as 0, so the exchange alone would leave a zero
    // unwritten.
    for (auto [edit, v] : {std::pair{min_, mn}, std::pair{max_, mx}, std::pair{gamma_, g}})
        if (edit->text().isEmpty()) edit->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    lumivex::DDX_Double(false, min_, mn, 1, 10);
    lumivex::DDX_Double(false, max_, mx, 1, 10);
    lumivex::DDX_Double(false, gamma_, g, 0, 10);
    maxLabel_->setText(Q(MaxLabel(model_.UseRange())));
    range_->setChecked(model_.UseRange());
    if (QAbstractButton* b = channel_->button(model_.Channel())) b->setChecked(true);
    hstStart_->setText(QString::fromStdString(lumivex::dlg::FormatReal("%g", model_.HstStart())));
    hstEnd_->setText(QString::fromStdString(lumivex::dlg::FormatReal("%g", model_.HstEnd())));
    zoomIn_->setEnabled(model_.CanZoomIn());
    zoomOut_->setEnabled(model_.CanZoomOut());
    filling_ = false;
}

void CDlgLevel::Changed(bool /*rangeChanged*/) {
    if (filling_) return;
    ShowFields();
    if (GetImage()) StartPreView();
    update();
}

void CDlgLevel::onEditChanged(Field field, double value) { Changed(model_.OnEditChanged(field, value)); }

void CDlgLevel::onSpin(Field field, int delta, unsigned modifiers) { Changed(model_.OnSpin(field, delta, modifiers)); }

void CDlgLevel::onThumb(int thumb, int pos) { Changed(model_.OnThumb(thumb, pos)); }

void CDlgLevel::onChannel(int channel) {
    const bool changed = model_.ChangePlane(channel);
    SetDispChannelPalette(model_.Channel(), 1);
    Changed(changed);
}

void CDlgLevel::onUseRange(bool on) {
    model_.OnUseRange(on);
    m_bUseRange = on;
    ShowFields();
}

void CDlgLevel::onDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    const double width = GetImage()->GetLevelRange().empty() ? 0.0 : GetImage()->GetLevelRange(0);
    const double oldMin = model_.LevelMin(), oldMax = model_.LevelMax();
    for (const std::string& text : model_.OnDialogSpuit(*m_pSpuit, width))
        (void)lumivex::ShowMessage(text, lumivex::MB_ICONWARNING);
    if (model_.LevelMin() != oldMin || model_.LevelMax() != oldMax) {
        Changed(false);
        QLineEdit* edit = model_.LevelMin() != oldMin ? min_ : max_;
        edit->setFocus();
        edit->selectAll();
    }
    update();
}

lumivex::msg::LRESULT CDlgLevel::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                               lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        onDialogSpuit();
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

void CDlgLevel::UpdateChannel() { onChannel(GetDispChannelPalette()); }

int CDlgLevel::ImageProc(Context*, int) {
    if (GetImage()) (void)model_.Apply(*GetImage());
    return 1;
}

void CDlgLevel::SetScriptParam(std::string& param) {
    if (GetImage()) model_.SetColour(GetImage()->IsColor());
    model_.SetScriptParam(param);
}

int CDlgLevel::ScriptProc(std::string& param) {
    EnableUndo(0);
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    SetScriptParam(param);
    model_.SetPerChannelApply(true);
    const lumivex::ImageParameters params = model_.HistoryParameters(false);
    auto step = lumivex::make_unary_history_committer(GetImage().get(), LevelModel::kOperation, GetImage().get(),
                                                      params, nullptr);
    const int result = ReplayImageProc(param);
    step.commit();
    model_.SetPerChannelApply(false);
    return result;
}

void CDlgLevel::ScriptToCmd(std::string& script, std::string& display) { display = LevelModel::ScriptToCmd(script); }

int CDlgLevel::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

void CDlgLevel::UpdateRegistry(int bSave, const char* /*section*/) {
    // The dialog keeps its own section whatever the caller names.
    CQorModelessDialog::UpdateRegistry(bSave, LevelModel::kSection);
    (void)UpdateReg(LevelModel::kSection, "UseRange", 0, m_bUseRange, lumivex::CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(LevelModel::kSection, "HistogramBright", 0, m_bHistogramBright, lumivex::CRegistry::TYPE_BOOL,
                    bSave);
    (void)UpdateReg(LevelModel::kSection, "Log", 0, m_bHistLog, lumivex::CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(LevelModel::kSection, "ShowPeak", 0, m_bHistPeak, lumivex::CRegistry::TYPE_BOOL, bSave);
}

void CDlgLevel::OnOK() {
    ClearChannelPaletteLevelBtn();
    const lumivex::ImageParameters params = model_.HistoryParameters(true);
    if (!GetImage()) {
        CQorModelessDialog::OnOK();
        return;
    }
    auto step = lumivex::make_unary_history_committer(GetImage().get(), LevelModel::kOperation, GetImage().get(),
                                                      params, nullptr);
    CQorModelessDialog::OnOK();
    // A refused or deferred OK leaves no step behind.
    if (GetResult() != kIdOk) {
        step.abort();
        return;
    }
    lumivex::dlg::CommitLevelStep(*GetImage(), step, params, lumivex::dlg::ReadHistorySimplify());
}
