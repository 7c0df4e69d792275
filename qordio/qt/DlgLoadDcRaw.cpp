/*
 * Shows the raw load options in a Qt window and keeps it in step with a RawLoadOptionsModel, which
 * holds the values and the rules. Build creates the controls once, and OnInitDialog starts the
 * model and fills them. After that each handler copies the controls into the model, lets the model
 * act, and writes the fields back, because the model may have changed more than the user did. OK
 * closes the window only when the model accepts, and InstallRawLoadDialogs registers the window as
 * the runner that the loading code calls.
 */
#include "qordio/qt/DlgLoadDcRaw.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorControls.h"
#include "qorthm/FileOpenRoute.h"
#include "qordio/ZylImageDscIO.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace lumivex::dio;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorStatic* Value(QWidget* parent, int id) {
    auto* s = WithControlId(new lumivex::CQorStatic(QString(), parent), id);
    s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    s->setMinimumWidth(180);
    return s;
}

// A radio button wide enough for its caption beside the themed indicator.
lumivex::CQorRadioButton* Radio(const char* text, QWidget* parent, int id) {
    auto* b = WithControlId(new lumivex::CQorRadioButton(Q(text), parent), id);
    // The 36 pixels on top of the caption's width leave room for the indicator and the gap beside
    // it.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 36);
    return b;
}

// The wait cursor for the reads of headers and dark frames.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope ensures that on early exits too, and copying is barred because a copy would
    // restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// The model belongs to the caller, who reads the results from it after the window closes, so it
// must outlive the window. The title set here is provisional: OnInitDialog replaces it once the
// model has started.
CDlgLoadDcRaw::CDlgLoadDcRaw(RawLoadOptionsModel& model, QWidget* parent)
    : CQorDialog(model.IsHoneycomb() ? kRafTemplate : kTemplate, parent), model_(model) {
    setWindowTitle(Q(model.IsHoneycomb() ? strings::kRafCaption : "形式読み込み設定"));
    Build();
}

CDlgLoadDcRaw::~CDlgLoadDcRaw() = default;

void CDlgLoadDcRaw::Build() {
    const bool raf = model_.IsHoneycomb();
    auto* layout = new QVBoxLayout(this);
    // The window always takes the layout's size, so it shrinks when the dark group is hidden and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* info =
        WithControlId(new lumivex::CQorGroupBox(Q("画像情報："), this), raf ? ctl::kRafInfoGroup : ctl::kInfoGroup);
    auto* infoGrid = new QGridLayout(info);
    infoGrid->addWidget(new lumivex::CQorStatic(Q("機種名："), info), 0, 0);
    infoGrid->addWidget(Value(info, ctl::kModel), 0, 1);
    infoGrid->addWidget(new lumivex::CQorStatic(Q("露出時間："), info), 1, 0);
    infoGrid->addWidget(Value(info, ctl::kExposure), 1, 1);
    layout->addWidget(info);

    auto* image = WithControlId(new lumivex::CQorGroupBox(Q("画像(&I)："), this), ctl::kImageGroup);
    auto* imageRow = new QHBoxLayout(image);
    imageMode_ = new QButtonGroup(this);
    auto* mosaic = Radio(raf ? "ハニカム配列" : "ベイヤー配列", image, ctl::kMosaic);
    auto* develop = Radio("RAW現像", image, ctl::kDevelop);
    // The ids in the button groups are the field values themselves: 0 is mosaic and 1 is
    // development in imageMode. ReadControls and WriteControls rely on this and convert nothing.
    imageMode_->addButton(mosaic, 0);
    imageMode_->addButton(develop, 1);
    imageRow->addWidget(mosaic);
    imageRow->addWidget(develop);
    layout->addWidget(image);

    auto* dev = WithControlId(new lumivex::CQorGroupBox(Q("RAW現像設定："), this), ctl::kDevelopGroup);
    auto* devGrid = new QGridLayout(dev);
    int row = 0;
    // Adds one caption with two choices and moves to the next row. The group is taken by
    // reference, so the member pointer is set here. The second button gets firstId + 1, so the
    // control ids of a pair must be consecutive.
    auto radioRow = [&](int labelId, const char* label, QButtonGroup*& group, int firstId, const char* a,
                        const char* b) {
        auto* caption = WithControlId(new lumivex::CQorStatic(Q(label), dev), labelId);
        devGrid->addWidget(caption, row, 0);
        group = new QButtonGroup(this);
        auto* ra = Radio(a, dev, firstId);
        auto* rb = Radio(b, dev, firstId + 1);
        // The caption's mnemonic reaches the group's first choice.
        caption->setBuddy(ra);
        group->addButton(ra, 0);
        group->addButton(rb, 1);
        auto* line = new QHBoxLayout;
        line->setSpacing(16);
        line->addWidget(ra);
        line->addWidget(rb);
        line->addStretch(1);
        devGrid->addLayout(line, row, 1, 1, 3);
        ++row;
        return line;
    };
    radioRow(ctl::kColorLabel, "色(&C)：", colorMode_, ctl::kColor, "カラー画像", "モノクロ画像");
    QHBoxLayout* adjustLine = radioRow(ctl::kAdjustLabel, "調整(&A)：", colorAdjust_, ctl::kAuto, "自動", "手動");
    auto* settings = WithControlId(new lumivex::CQorButton(Q("設定(&S)..."), dev), ctl::kSettings);
    // The row already ends in a stretch, so the button lands at its right edge.
    adjustLine->addWidget(settings);
    for (const SummaryRow& r : SummaryRows()) {
        devGrid->addWidget(WithControlId(new lumivex::CQorStatic(Q(r.caption), dev), r.label), row, 0);
        devGrid->addWidget(WithControlId(new lumivex::CQorStatic(QString(), dev), r.value), row, 1, 1, 3);
        ++row;
    }
    // Only the honeycomb window gets these controls. Elsewhere direction_ and range_ are expected
    // to be null, and later code tests them before use.
    if (raf) {
        auto* directionCaption = WithControlId(new lumivex::CQorStatic(Q("展開方向(&E)："), dev), ctl::kDirectionLabel);
        devGrid->addWidget(directionCaption, row, 0);
        direction_ = new QButtonGroup(this);
        const char* names[] = {"水平", "垂直", "水平・垂直"};
        auto* line = new QHBoxLayout;
        line->setSpacing(16);
        for (int i = 0; i < 3; ++i) {
            // The control ids run on from kHorizontal, while the group ids 0 to 2 are the values
            // of the direction field.
            auto* b = Radio(names[i], dev, ctl::kHorizontal + i);
            if (i == 0) directionCaption->setBuddy(b);
            direction_->addButton(b, i);
            line->addWidget(b);
        }
        line->addStretch(1);
        devGrid->addLayout(line, row, 1, 1, 3);
        ++row;
        auto* rangeCaption =
            WithControlId(new lumivex::CQorStatic(Q("ダイナミックレンジ(&Y)："), dev), ctl::kRangeLabel);
        devGrid->addWidget(rangeCaption, row, 0);
        range_ = WithControlId(new lumivex::CQorComboBox(dev), ctl::kRangeList);
        rangeCaption->setBuddy(range_);
        // Items keep the order of DynamicRangeList, so that an index from DynamicRangeIndexOf
        // picks the right one.
        for (const DynamicRangeEntry& e : DynamicRangeList()) range_->addItem(Q(e.text));
        devGrid->addWidget(range_, row, 1, 1, 3);
        ++row;
    }
    devGrid->addWidget(
        WithControlId(new lumivex::CQorCheckBox(Q("読み込み後にオートストレッチを実行(&U)"), dev), ctl::kAutoStretch),
        row, 0, 1, 4);
    layout->addWidget(dev);

    darkGroup_ = WithControlId(new lumivex::CQorGroupBox(QString(), this), ctl::kDarkGroup);
    auto* darkGrid = new QGridLayout(darkGroup_);
    darkGrid->addWidget(WithControlId(new lumivex::CQorCheckBox(Q("ダーク補正(&D)："), darkGroup_), ctl::kDark), 0, 0,
                        1, 3);
    darkGrid->addWidget(
        WithControlId(new lumivex::CQorStatic(Q("ダーク補正画像ファイル："), darkGroup_), ctl::kDarkFileLabel), 1, 0, 1,
        3);
    darkList_ = WithControlId(new lumivex::CQorComboBox(darkGroup_), ctl::kDarkList);
    darkList_->setMinimumWidth(260);
    darkGrid->addWidget(darkList_, 2, 0, 1, 2);
    darkGrid->addWidget(WithControlId(new lumivex::CQorButton(Q("参照(&R)..."), darkGroup_), ctl::kDarkBrowse), 2, 2);
    darkGrid->addWidget(WithControlId(new lumivex::CQorStatic(Q("機種名："), darkGroup_), ctl::kDarkModelLabel), 3, 0);
    darkGrid->addWidget(Value(darkGroup_, ctl::kDarkModel), 3, 1, 1, 2);
    darkGrid->addWidget(WithControlId(new lumivex::CQorStatic(Q("露出時間："), darkGroup_), ctl::kDarkExposureLabel), 4,
                        0);
    darkGrid->addWidget(Value(darkGroup_, ctl::kDarkExposure), 4, 1, 1, 2);
    layout->addWidget(darkGroup_);
    layout->addWidget(CreateButtonBox(true));

    // The clicked and activated signals come from the user, not from setChecked or
    // setCurrentIndex, so WriteControls and RefillDarkList do not set off these handlers again.
    // Direction, range and auto stretch have no handler; their values are picked up at the next
    // read.
    for (QButtonGroup* g : {imageMode_, colorMode_, colorAdjust_})
        connect(g, &QButtonGroup::idClicked, this, [this](int) { OnOptionClicked(); });
    if (auto* dark = qobject_cast<QCheckBox*>(GetDlgItem(ctl::kDark)))
        connect(dark, &QCheckBox::clicked, this, [this] { OnOptionClicked(); });
    connect(settings, &QPushButton::clicked, this, [this] { OnDevelopSettings(); });
    connect(darkList_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnDarkSelChange(i); });
    if (auto* browse = qobject_cast<QPushButton*>(GetDlgItem(ctl::kDarkBrowse)))
        connect(browse, &QPushButton::clicked, this, [this] { OnDarkBrowse(); });
}

// The section passed in is ignored: the position goes under the model's own section, beside the
// choices.
void CDlgLoadDcRaw::UpdateRegistry(int bSave, const char* /*section*/) {
    // Only the window position belongs to the window; the choices are saved
    // by the model at OK.
    CQorDialog::UpdateRegistry(bSave, model_.F().section.c_str(), parentWidget());
}

bool CDlgLoadDcRaw::OnInitDialog() {
    // Runs once per window, so a second initialisation does not start the model again over the
    // user's choices.
    if (!started_) {
        started_ = true;
        WaitCursor wait;
        // Must come before everything below, which shows what Start has put into the model: title,
        // dark list, fields and enabled states.
        model_.Start(GetDarkFrameDocuments());
        setWindowTitle(Q(model_.Title()));
        RefillDarkList();
        if (range_) range_->setCurrentIndex(DynamicRangeIndexOf(model_.F().dynamicRange));
        WriteControls();
        ApplyStates();
        if (model_.F().hideDark) HideDarkPart();
    }
    (void)AttachControls();
    return CQorDialog::OnInitDialog();
}

void CDlgLoadDcRaw::HideDarkPart() {
    darkGroup_->hide();
    adjustSize();
}

void CDlgLoadDcRaw::RefillDarkList() {
    darkList_->clear();
    // Items are added in the order of the model's entries, so a combo index can be passed straight
    // to Select.
    for (const DarkFrameListModel::Entry& e : model_.Darks().Entries()) darkList_->addItem(Q(e.text));
    darkList_->setCurrentIndex(model_.Darks().Selected());
    darkList_->setToolTip(Q(model_.F().darkPath));
}

// A group with nothing checked reports -1, and the field then keeps its value instead of taking
// -1. The dynamic range is not read here but in accept.
void CDlgLoadDcRaw::ReadControls() {
    auto& f = model_.F();
    f.imageMode = imageMode_->checkedId() < 0 ? f.imageMode : imageMode_->checkedId();
    f.colorMode = colorMode_->checkedId() < 0 ? f.colorMode : colorMode_->checkedId();
    f.colorAdjust = colorAdjust_->checkedId() < 0 ? f.colorAdjust : colorAdjust_->checkedId();
    if (direction_ && direction_->checkedId() >= 0) f.direction = direction_->checkedId();
    if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(ctl::kAutoStretch))) f.autoStretch = c->isChecked() ? 1 : 0;
    if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(ctl::kDark))) f.darkCorrect = c->isChecked() ? 1 : 0;
}

void CDlgLoadDcRaw::WriteControls() {
    const auto& f = model_.F();
    auto setText = [this](int id, const std::string& text) {
        if (auto* l = qobject_cast<QLabel*>(GetDlgItem(id))) l->setText(Q(text));
    };
    auto check = [](QButtonGroup* g, int id) {
        // A null group, as direction_ is outside the honeycomb window, or a value with no button
        // leaves the checks as they are.
        if (QAbstractButton* b = g ? g->button(id) : nullptr) b->setChecked(true);
    };
    setText(ctl::kModel, f.cameraModel);
    setText(ctl::kExposure, f.exposure);
    check(imageMode_, f.imageMode);
    check(colorMode_, f.colorMode);
    check(colorAdjust_, f.colorAdjust);
    check(direction_, f.direction);
    // The order must match the index in SummaryRows, which picks from these eight strings and so
    // has to stay within 0 to 7.
    const std::string* summary[] = {&f.summary.Image,         &f.summary.WBGain,         &f.summary.WBGainMethod,
                                    &f.summary.WBGainValue,   &f.summary.Gamma,          &f.summary.SubMinCountMethod,
                                    &f.summary.DisposeMethod, &f.summary.ThumbnailAdjust};
    for (const SummaryRow& r : SummaryRows()) setText(r.value, *summary[r.index]);
    if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(ctl::kAutoStretch))) c->setChecked(f.autoStretch != 0);
    if (auto* c = qobject_cast<QCheckBox*>(GetDlgItem(ctl::kDark))) c->setChecked(f.darkCorrect != 0);
    setText(ctl::kDarkModel, f.darkModel);
    setText(ctl::kDarkExposure, f.darkExposure);
}

void CDlgLoadDcRaw::ApplyStates() {
    // Ids without a control in this window are skipped, so the model can keep states for both
    // layouts.
    for (const auto& [id, on] : model_.Enabled())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

// The write back is needed because the rules may overrule the click. On an Olympus model outside
// the automatic list colorAdjust 0 becomes 1, and the window must then show manual as checked.
void CDlgLoadDcRaw::OnOptionClicked() {
    ReadControls();
    model_.UpdateControlStates();
    WriteControls();
    ApplyStates();
}

void CDlgLoadDcRaw::OnDevelopSettings() {
    // Reading first saves choices that have no handler. Without it, picking direction 1 and then
    // opening the settings would let WriteControls check the old direction 0 again.
    ReadControls();
    (void)model_.OnDevelopSettings();
    WriteControls();
}

void CDlgLoadDcRaw::OnDarkSelChange(int index) {
    ReadControls();
    // The selection is set first, since OnDarkSelected takes no index and works on the selected
    // entry.
    model_.Darks().Select(index);
    {
        WaitCursor wait;
        model_.OnDarkSelected();
    }
    darkList_->setToolTip(Q(model_.F().darkPath));
    WriteControls();
}

void CDlgLoadDcRaw::AddDarkFile(const std::string& path) {
    model_.Darks().AddFile(path);
    RefillDarkList();
    // Refilling the list sends no activated signal, so the handler is called directly, with the
    // new file taken as entry 0.
    OnDarkSelChange(0);
}

void CDlgLoadDcRaw::OnDarkBrowse() {
    CFileDlgEx front(model_.Manager());
    CFileDlgEx::tagFileOpenParam param;
    param.nType = lumivex::thm::FileOpenType::kReference;
    param.bMultiSelect = 0;
    param.nDirType = 1;  // the darks' folder
    param.strRegKey = param.strRegKeyPath = model_.Darks().ThumbnailRegKey();
    // Cancelling or an empty result leaves the list and the selection untouched. Multiple
    // selection is off, so the first path is the whole answer.
    if (!front.FileOpenDialog(&param) || param.arrFile.empty()) return;
    AddDarkFile(param.arrFile.front());
}

void CDlgLoadDcRaw::accept() {
    ReadControls();
    // The range has to reach the model before OnOK. It is read as text and turned back into a
    // value, and windows without the list leave the field alone.
    if (range_) {
        const std::string chosen = range_->currentText().toStdString();
        model_.F().dynamicRange = DynamicRangeValueOf(chosen, model_.F().dynamicRange);
    }
    RawLoadOptionsModel::OkResult result;
    {
        WaitCursor wait;
        result = model_.OnOK();
    }
    // Done even when OK is refused, so that the window, which then stays open, shows the fields as
    // OnOK left them.
    WriteControls();
    if (result == RawLoadOptionsModel::OkResult::Accept) CQorDialog::accept();
}

// Each request builds a fresh window on the stack and blocks in exec until it closes. The result
// is translated to IDOK or IDCANCEL because the caller compares with IDOK. The lambda captures
// nothing, so the registration depends on no other object's lifetime.
void InstallRawLoadDialogs() {
    SetRawLoadDialogRunner([](RawLoadOptionsModel& model) {
        CDlgLoadDcRaw dialog(model, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted ? lumivex::IDOK : lumivex::IDCANCEL;
    });
}
