/*
 * Holds the settings dialog for object name, focal length and camera, working on copies in members
 * until the user accepts. OnInitDialog loads the stored optics and the camera database, then fills
 * the two combos, with filling_ raised so that their signals don't overwrite what was just loaded.
 * Edits, spins and combo changes update focal_, maker_ and model_, and accept writes these three
 * through CPrcOptics. The object name goes another way: the chooseObject hook obtains it, and
 * accept doesn't touch it.
 */
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/PrcShift.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorpnl/qt/RawDevSettingsDlgs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <charconv>

namespace lumivex::pnl {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The focal length as the edit shows it ("C" locale, no trailing zeros).
QString FocalText(double value) {
    // to_chars writes no terminating zero, so the length comes from r.ptr. The shortest form of a
    // double fits easily in 64 characters; 50.5 gives "50.5" and 500.0 gives "500".
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

}  // namespace

CDlgRawDevMetcalf::CDlgRawDevMetcalf(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("メトカーフ設定"));
    auto* layout = new QVBoxLayout(this);
    auto* object = new QHBoxLayout;
    object->addWidget(WithControlId(new CQorStatic(Q("天体名："), this), 3400));
    name_ = WithControlId(new CQorStatic(QString(), this), kObjectName);
    name_->setMinimumWidth(180);
    object->addWidget(name_, 1);
    auto* choose = WithControlId(new CQorButton(Q("選択(&S)..."), this), kChoose);
    object->addWidget(choose);
    layout->addLayout(object);

    auto* optics = WithControlId(new CQorGroupBox(Q("光学系："), this), 3403);
    auto* grid = new QGridLayout(optics);
    focalEdit_ = WithControlId(new CQorEdit(optics), kFocal);
    auto* spin = WithControlId(new CDeltaSpin(optics), kFocalSpin);
    makers_ = WithControlId(new CQorComboBox(optics), kMaker);
    models_ = WithControlId(new CQorComboBox(optics), kModel);
    grid->addWidget(WithControlId(new CQorStatic(Q("焦点距離(&F)："), optics), 3404), 0, 0);
    grid->addWidget(focalEdit_, 0, 1);
    grid->addWidget(spin, 0, 2);
    grid->addWidget(WithControlId(new CQorStatic(Q("mm"), optics), 3407), 0, 3);
    grid->addWidget(WithControlId(new CQorStatic(Q("メーカー(&M)："), optics), 3408), 1, 0);
    grid->addWidget(makers_, 1, 1, 1, 3);
    grid->addWidget(WithControlId(new CQorStatic(Q("機種(&O)："), optics), 3410), 2, 0);
    grid->addWidget(models_, 2, 1, 1, 3);
    layout->addWidget(optics);
    layout->addWidget(CreateButtonBox(true));

    connect(choose, &QPushButton::clicked, this, [this] { onChoose(); });
    // textEdited fires for the user's typing but not for setText, so onFocalEdited can rewrite the
    // edit without calling itself.
    connect(focalEdit_, &QLineEdit::textEdited, this, [this] { onFocalEdited(); });
    connect(spin, &CDeltaSpin::deltaPos, this, [this](int delta, bool shift) { onSpin(delta, shift); });
    connect(makers_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_) onMaker(index);
    });
    connect(models_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_) onModel(index);
    });
    tell = [](const std::string& text) { (void)ShowMessage(text, MB_OK); };
    // Both hooks are plain members and can be replaced. A replacement for chooseObject must set
    // objectName_ itself before it returns 1, because onChoose shows that member.
    chooseObject = [this] {
        CPrcShift shift;
        if (shift.DialogObject() != 1) return 0;
        objectName_ = QString::fromStdString(shift.GetObjectName());
        return 1;
    };
}

bool CDlgRawDevMetcalf::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    const CPrcOptics optics;
    focal_ = optics.GetFocLen();
    maker_ = optics.GetVendorList();
    model_ = optics.GetCameraList();
    db_ = CCcdlistDB();
    (void)db_.Init(CPrcOptics::CameraListPath());
    // Without the flag, adding the first maker would select it and run onMaker, which sets model_
    // to 0 before the stored model has been shown.
    filling_ = true;
    makers_->clear();
    for (int v = 0; v < db_.GetVendorNum(); ++v) makers_->addItem(QString::fromStdString(db_.GetVendor(v).name));
    // A maker the database no longer has leaves the combo without selection.
    makers_->setCurrentIndex(maker_ >= 0 && maker_ < makers_->count() ? maker_ : -1);
    filling_ = false;
    FillModelList();
    // FillModelList lowers the flag when it ends, so it has to be raised again for this selection.
    filling_ = true;
    models_->setCurrentIndex(model_ >= 0 && model_ < models_->count() ? model_ : -1);
    filling_ = false;
    objectName_ = QString::fromStdString(CPrcShift().GetObjectName());
    // The combo's signal was held back, so the camera record is looked up by a direct call.
    onModel(model_);
    name_->setText(objectName_);
    ShowFocal();
    return focus;
}

void CDlgRawDevMetcalf::FillModelList() {
    filling_ = true;
    models_->clear();
    if (maker_ >= 0 && maker_ < db_.GetVendorNum()) {
        // The database numbers cameras in one run across all makers. With counts 3, 5 and 4, maker
        // 2 starts at 3 + 5 = 8 and its models are 8 to 11.
        int first = 0;
        for (int v = 0; v < maker_; ++v) first += db_.GetVendor(v).count;
        const int count = db_.GetVendor(maker_).count;
        for (int i = 0; i < count; ++i) models_->addItem(QString::fromStdString(db_.GetCamera(first + i).display));
    }
    models_->setCurrentIndex(models_->count() > 0 ? 0 : -1);
    filling_ = false;
}

void CDlgRawDevMetcalf::ShowFocal() {
    // focalText_ remembers the last text shown or accepted; onFocalEdited puts it back when a
    // character is refused.
    focalText_ = FocalText(focal_);
    focalEdit_->setText(focalText_);
}

void CDlgRawDevMetcalf::onMaker(int index) {
    maker_ = index;
    FillModelList();
    model_ = 0;
    // FillModelList selects the first model silently, so its camera is fetched here.
    onModel(0);
}

void CDlgRawDevMetcalf::onModel(int index) {
    model_ = index;
    const int flat = db_.GetCameraIndex(maker_, model_);
    // When the pair matches no camera, camera_ keeps its previous record.
    if (flat != -1) camera_ = db_.GetCamera(flat);
}

void CDlgRawDevMetcalf::onChoose() {
    if (chooseObject() != 1) return;
    name_->setText(objectName_);
}

void CDlgRawDevMetcalf::onFocalEdited() {
    const QString text = focalEdit_->text();
    // An emptied edit is let through so the user can type a new number; focal_ keeps its value
    // meanwhile.
    if (text.isEmpty()) return;
    const std::string utf8 = text.toStdString();
    if (utf8.find_first_not_of("0123456789.") != std::string::npos) {
        // The refused character goes: the previous text, the caret one back.
        const int caret = focalEdit_->cursorPosition();
        focalEdit_->setText(focalText_);
        focalEdit_->setCursorPosition(std::max(0, caret - 1));
        return;
    }
    double value = focal_;
    switch (lumivex::pnl::FocalLength::Check(utf8, &value)) {
        case lumivex::pnl::FocalLength::Accept:
            focal_ = value;
            // The text stays as typed, since reformatting it on each keystroke would move the
            // caret to the end.
            focalText_ = text;
            break;
        case lumivex::pnl::FocalLength::OutOfRange:
            tell(lumivex::pnl::FocalLength::RangeMessage());
            ShowFocal();
            break;
        default:
            // Not a number ("1.2.3"): the previous value.
            ShowFocal();
            break;
    }
}

void CDlgRawDevMetcalf::onSpin(int delta, bool shift) {
    // Takes over what is in the edit first, so the step starts from the number the user sees.
    onFocalEdited();
    const double value = lumivex::pnl::FocalLength::Step(focal_, -delta, shift);
    if (value == focal_) return;
    focal_ = value;
    ShowFocal();
}

void CDlgRawDevMetcalf::accept() {
    // Runs the check once more, so what gets saved is focal_, the last value that passed, and not
    // the raw text.
    onFocalEdited();
    CPrcOptics optics;
    optics.SetFocLen(focal_);
    // Indices that match no model keep the optics' camera and pixel size.
    (void)optics.SetVendorCamera(maker_, model_);
    optics.Save();
    CQorDialog::accept();
}

}  // namespace lumivex::pnl
