/*
 * Lets the user resample an image to a size given in pixels or percent, with a choice of aspect
 * rule and interpolation method, through a ResolutionModel. An edit or spin step is read into the
 * model, the model works out the dependent values, and the outcome is written back to all four
 * size edits, of which ShowUnit shows one pair. Opening follows a fixed order: the image's size
 * goes into the model, the base call may load other values over it, and then the combos and edits
 * are filled. The model also runs the resampling and builds the script line.
 */
#include "qord01/qt/DlgResolution.h"

#include "qord01/ResizeModel.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

#include <cstdio>

using lumivex::dlg::ResolutionModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorSpinButton* MakeSpin(QWidget* parent, int id) {
    auto* spin = WithControlId(new lumivex::CQorSpinButton(parent), id);
    spin->setRange(-1, 1);
    spin->setValue(0);
    spin->setFixedWidth(18);
    return spin;
}

QString Pixels(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%5d", value);
    return QString::fromLatin1(text) + Q("ピクセル");
}

// Selects the item whose data equals value and writes the data of the item finally selected back
// to value, so combo and model agree even after a bad stored setting. A mode of 7, which no item
// carries, selects index 0 and becomes that item's data, 0. The blocker keeps the change handlers
// from running on a selection the user did not make.
void SelectByData(QComboBox* combo, int& value) {
    const QSignalBlocker quiet(combo);
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
    value = combo->currentData().toInt();
}

}  // namespace

CDlgResolution::CDlgResolution(QWidget* parent) : CQorImageDialog(8005, parent) {
    setWindowTitle(Q("画像解像度"));
    applyMask_ = 0;  // the whole image is resampled: no blend with the source
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    width_ = WithControlId(new lumivex::CQorEdit(this), kEditWidth);
    height_ = WithControlId(new lumivex::CQorEdit(this), kEditHeight);
    widthPercent_ = WithControlId(new lumivex::CQorEdit(this), kEditWidthPercent);
    heightPercent_ = WithControlId(new lumivex::CQorEdit(this), kEditHeightPercent);
    for (QLineEdit* e : {width_, height_, widthPercent_, heightPercent_}) e->setMaxLength(7);
    spinWidth_ = MakeSpin(this, kSpinWidth);
    spinHeight_ = MakeSpin(this, kSpinHeight);
    grid->addWidget(new lumivex::CQorStatic(Q("幅(&X)："), this), 0, 0);
    grid->addWidget(width_, 0, 1);
    // The percent edit shares the grid cell of the pixel edit, which works because ShowUnit keeps
    // just one of the two visible.
    grid->addWidget(widthPercent_, 0, 1);
    grid->addWidget(spinWidth_, 0, 2);
    grid->addWidget(new lumivex::CQorStatic(Q("高さ(&Y)："), this), 1, 0);
    grid->addWidget(height_, 1, 1);
    grid->addWidget(heightPercent_, 1, 1);
    grid->addWidget(spinHeight_, 1, 2);
    unit_ = WithControlId(new lumivex::CQorComboBox(this), kComboUnit);
    unit_->addItem(Q("ピクセル"), 0);
    unit_->addItem(Q("%"), 1);
    aspect_ = WithControlId(new lumivex::CQorComboBox(this), kComboAspect);
    aspect_->addItem(Q("固定"), 0);
    aspect_->addItem(Q("自由"), 1);
    aspect_->addItem(Q("ST6"), 2);
    aspect_->addItem(Q("D1X"), 3);
    method_ = WithControlId(new lumivex::CQorComboBox(this), kComboMethod);
    // The items carry no data and DoDataExchange stores the plain index, so the order in which
    // they are added decides what a stored method number means.
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        method_->addItem(QString::fromStdString(CInterp::GetString(static_cast<CInterp::Method>(m))));
    grid->addWidget(new lumivex::CQorStatic(Q("単位(&U)："), this), 2, 0);
    grid->addWidget(unit_, 2, 1);
    grid->addWidget(new lumivex::CQorStatic(Q("縦横比(&R)："), this), 3, 0);
    grid->addWidget(aspect_, 3, 1);
    grid->addWidget(new lumivex::CQorStatic(Q("ピクセル補間(&I)："), this), 4, 0);
    grid->addWidget(method_, 4, 1);
    layout->addLayout(grid);
    auto* current = WithControlId(new lumivex::CQorGroupBox(Q("現在："), this), 2128);
    auto* currentLayout = new QVBoxLayout(current);
    currentWidth_ = WithControlId(new lumivex::CQorStatic(QString(), current), kCurrentWidth);
    currentHeight_ = WithControlId(new lumivex::CQorStatic(QString(), current), kCurrentHeight);
    currentLayout->addWidget(currentWidth_);
    currentLayout->addWidget(currentHeight_);
    layout->addWidget(current);
    layout->addWidget(CreateButtonBox(true));

    connect(width_, &QLineEdit::textEdited, this, [this] { Edited(true, false); });
    connect(height_, &QLineEdit::textEdited, this, [this] { Edited(false, false); });
    connect(widthPercent_, &QLineEdit::textEdited, this, [this] { Edited(true, true); });
    connect(heightPercent_, &QLineEdit::textEdited, this, [this] { Edited(false, true); });
    // A click is handled as read, step, write, so typed text counts as the starting point. The box
    // first goes back to 0 under a blocker, which lets the same direction be clicked again without
    // a second call from the reset.
    const auto spin = [this](QSpinBox* box, bool widthSide, int v) {
        if (!v) return;
        {
            const QSignalBlocker quiet(box);
            box->setValue(0);
        }
        (void)DoDataExchange(true);
        if (widthSide)
            model_.SpinWidth(v > 0 ? -1 : 1);
        else
            model_.SpinHeight(v > 0 ? -1 : 1);
        (void)DoDataExchange(false);
    };
    connect(spinWidth_, &QSpinBox::valueChanged, this, [this, spin](int v) { spin(spinWidth_, true, v); });
    connect(spinHeight_, &QSpinBox::valueChanged, this, [this, spin](int v) { spin(spinHeight_, false, v); });
    // The combos are connected after their items are added: the first addItem moves the index from
    // -1 to 0, and an earlier connection would run the handler in the middle of construction.
    connect(aspect_, &QComboBox::currentIndexChanged, this, [this](int) {
        model_.mode = aspect_->currentData().toInt();
        (void)DoDataExchange(true);
        model_.UpdateWidth();  // the height follows the width under the new mode
        (void)DoDataExchange(false);
    });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this](int) {
        const int unit = unit_->currentData().toInt();
        // Choosing the current unit again needs no work. Otherwise the edits are read before the
        // unit changes, so text typed under the old unit is in the model when ShowUnit rewrites
        // the edits.
        if (unit == model_.unit) return;
        (void)DoDataExchange(true);
        model_.unit = unit;
        ShowUnit();
    });
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int) { (void)DoDataExchange(true); });
}

CDlgResolution::~CDlgResolution() = default;

void CDlgResolution::UpdateRegistry(int bSave, const char*) {
    CQorImageDialog::UpdateRegistry(bSave, ResolutionModel::kSection);
    const char* section = ResolutionModel::kSection;
    if (bSave) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(section, "Unit", model_.unit, CRegistry::TYPE_INT);
        (void)CRegistry::Write(section, "Aspect", model_.mode, CRegistry::TYPE_INT);
        (void)CRegistry::Write(section, "KeepParam", std::string(keep_ ? "yes" : "no"));
        (void)CRegistry::Write(section, "Method", model_.method, CRegistry::TYPE_INT);
        // The size is stored only when keep_ is set; unit, aspect, method and the flag itself are
        // stored in either case.
        if (keep_) {
            (void)CRegistry::Write(section, "PixelWidth", model_.width, CRegistry::TYPE_INT);
            (void)CRegistry::Write(section, "PixelHeight", model_.height, CRegistry::TYPE_INT);
            (void)CRegistry::Write(section, "PercentWidth", model_.percentWidth);
            (void)CRegistry::Write(section, "PercentHeight", model_.percentHeight);
        }
        return;
    }
    (void)CRegistry::Read(section, "Unit", 0, &model_.unit, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "Aspect", 0, &model_.mode, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "KeepParam", 0, &keep_, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(section, "Method", 1, &model_.method, CRegistry::TYPE_INT);
    // Depends on keep_ having been read just above. The pixel sizes pass their current values as
    // defaults, so a missing entry leaves the size already in the model, while a missing
    // percentage falls back to 100.
    if (keep_) {
        (void)CRegistry::Read(section, "PixelWidth", model_.width, &model_.width, CRegistry::TYPE_INT);
        (void)CRegistry::Read(section, "PixelHeight", model_.height, &model_.height, CRegistry::TYPE_INT);
        (void)CRegistry::Read(section, "PercentWidth", 100.0, &model_.percentWidth);
        (void)CRegistry::Read(section, "PercentHeight", 100.0, &model_.percentHeight);
    }
}

bool CDlgResolution::OnInitDialog() {
    // Goes before the base call so that values loaded there replace the image's size; the other
    // way round, Open would come after them and could overwrite them.
    if (const CZylImage* image = GetImage().get()) model_.Open(image->GetWidth(), image->GetHeight());
    const bool focus = CQorImageDialog::OnInitDialog();
    if (const CZylImage* image = GetImage().get()) {
        currentWidth_->setText(Pixels(image->GetWidth()));
        currentHeight_->setText(Pixels(image->GetHeight()));
    }
    model_.SyncVal();
    // The ratio is height over width, so 4000 by 3000 gives 0.75. The cast matters, since 3000 /
    // 4000 in integers is 0, and a width of 0 falls back to 1.0 instead of dividing.
    model_.aspect = model_.width > 0 ? static_cast<double>(model_.height) / model_.width : 1.0;
    // The combos are set after loading is complete, and both calls may correct the model, so they
    // have to come before ShowUnit, which reads model_.unit.
    SelectByData(aspect_, model_.mode);
    SelectByData(unit_, model_.unit);
    {
        const QSignalBlocker quiet(method_);
        // A method outside 0 to 4 selects index 1. The model keeps its number until the next
        // reading exchange stores the combo's index.
        method_->setCurrentIndex(model_.method >= 0 && model_.method <= 4 ? model_.method : 1);
    }
    ShowUnit();
    return focus;
}

void CDlgResolution::ShowUnit() {
    // Hiding a pair does not stop its exchange: the call below fills all four edits, so the pair
    // that appears already shows the model's values.
    const bool percent = model_.unit == ResolutionModel::kPercent;
    width_->setVisible(!percent);
    height_->setVisible(!percent);
    widthPercent_->setVisible(percent);
    heightPercent_->setVisible(percent);
    (void)DoDataExchange(false);
}

bool CDlgResolution::DoDataExchange(bool save) {
    // Makes Edited return at once if it is called while values are being moved, when model and
    // edits may only partly agree.
    exchanging_ = true;
    if (save) {
        lumivex::DDX_Int(true, width_, model_.width, 0, 7);
        lumivex::DDX_Int(true, height_, model_.height, 0, 7);
        lumivex::DDX_Double(true, widthPercent_, model_.percentWidth, 0, 7);
        lumivex::DDX_Double(true, heightPercent_, model_.percentHeight, 0, 7);
        // The method is only read here, never written to its combo, and unit and aspect are not
        // exchanged at all: their handlers and OnInitDialog look after them.
        model_.method = method_->currentIndex();
    } else {
        lumivex::DDX_Int(false, width_, model_.width, 0, 7);
        lumivex::DDX_Int(false, height_, model_.height, 0, 7);
        lumivex::DDX_Double(false, widthPercent_, model_.percentWidth, 0, 7);
        lumivex::DDX_Double(false, heightPercent_, model_.percentHeight, 0, 7);
    }
    exchanging_ = false;
    return true;
}

void CDlgResolution::Edited(bool widthSide, bool percent) {
    if (exchanging_) return;
    QLineEdit* edit = widthSide ? (percent ? widthPercent_ : width_) : (percent ? heightPercent_ : height_);
    // An edit cleared before a new number is typed leaves the model and the other fields as they
    // were.
    if (edit->text().isEmpty()) return;
    (void)DoDataExchange(true);
    if (!percent) {
        int& v = widthSide ? model_.width : model_.height;
        // Raises the side before the other values are worked out from it, so a typed 0 is treated
        // as 1. Percentages are not raised here.
        if (v < 1) v = 1;
    }
    // The edited side is the source and the other one follows from it; calling the opposite update
    // would let the old value of the other side win over the typed one.
    if (widthSide)
        model_.UpdateWidth();
    else
        model_.UpdateHeight();
    // The typed field keeps its text; the others follow.
    const QSignalBlocker quiet(edit);
    // The writing exchange also rewrites the edit being typed in, so its text and caret are saved
    // here and put back after it. With a typed 0 the model holds 1 and the exchange writes that,
    // but the user still sees 0 and can go on typing.
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    (void)DoDataExchange(false);
    edit->setText(typed);
    // Has to follow setText, which moves the caret to the end of the text.
    edit->setCursorPosition(cursor);
}

void CDlgResolution::OnOK() {
    (void)DoDataExchange(true);
    const CZylImage* image = GetImage().get();
    // The same size: nothing to do and nothing to record.
    if (image && model_.width == image->GetWidth() && model_.height == image->GetHeight() && !HasParameters()) {
        // Only the pixel size was compared, so a new method, unit or aspect rule alone ends here
        // as a cancel, unless the step was opened with parameters.
        OnCancel();
        return;
    }
    CQorImageDialog::OnOK();
}

void CDlgResolution::SetImageParameters(const lumivex::ImageParameters* params) {
    if (params) model_.SetImageParameters(*params);
}

int CDlgResolution::CheckValue() {
    // A usable size returns early, so the borrowed check runs only when a side is below 1, such as
    // 0 by 600.
    if (model_.width >= 1 && model_.height >= 1) return 1;
    lumivex::dlg::ResizeModel check;  // the same test and message as the canvas size
    check.width = model_.width;
    check.height = model_.height;
    return check.Check();
}

int CDlgResolution::ImageProc(Context* context, int final) {
    return model_.Run(GetImage().get(), GetUndoImage().get(), context, final);
}

void CDlgResolution::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgResolution::PreScriptProc() { return lumivex::dlg::AskGeometryReplay(*this, ResolutionModel::kQuestion); }

int CDlgResolution::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int CDlgResolution::AfterScriptProc() {
    // The base completes its own work before the document hears of the new size, and a failing
    // result does not hold the notice back.
    const int ok = ImageDialogCore::AfterScriptProc();
    lumivex::dlg::NotifySizeChanged(GetDoc());
    return ok;
}

void CDlgResolution::ScriptToCmd(std::string& script, std::string& display) {
    display = ResolutionModel::ScriptToCmd(script);
}

int CDlgResolution::SetCmd() {
    // The script line has to be built first, because the display text is derived from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
