/*
 * Runs the small modal forms that ask for an image's title, size, colour mode or target, and for a
 * file or folder name. The dialogs share one pattern: the constructor builds the controls,
 * OnInitDialog copies members into them, and the typed values come back into the members in
 * accept() or through Exchange(true). The limits and message texts come from the rule classes,
 * which return a DialogVerdict that Tell() shows when it refuses. Title tests use the caller's
 * m_unique if it is set and the open documents otherwise. A caller fills the members before
 * running the dialog and reads them after IDOK.
 */
#include "qordcm/qt/NameDialogs.h"

#include "qordcm/QorDoc.h"
#include "qordcm/qt/DlgHelperSettings.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorMessageBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdlib>

namespace lumivex {

namespace {

// The texts in this file are UTF-8, both the literals and the std::string members, so these two
// overloads are the way into Qt's UTF-16 strings.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// An empty std::function counts as false, so a dialog whose m_unique was not set falls back to
// asking CQorDoc whether the title is still free.
TitleTest OrOpenDocuments(const TitleTest& test) {
    if (test) return test;
    return [](const std::string& t) { return CQorDoc::IsUniqueTitle(t) != 0; };
}

// The field's text read as a decimal integer, 0 when it holds none.
int IntOf(const QLineEdit* edit) {
    // strtol stops at the first character that is not part of a number, so " 640 " gives 640,
    // "12ab" gives 12, and an empty field gives 0. The range checks of the callers therefore have
    // to deal with 0 and with negative values.
    const std::string s = edit->text().trimmed().toStdString();
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// An icon of 0 leaves plain MB_OK, a box without an icon. The answer is dropped because OK is the
// only button.
void Tell(QWidget* parent, const DialogVerdict& v, unsigned icon) { (void)showMessage(parent, v.text, MB_OK | icon); }

}  // namespace

// --- CDlgCreateNew ---

CDlgCreateNew::CDlgCreateNew(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("新規作成"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    title_ = WithControlId(new CQorEdit(this), 1046);
    auto* sizeBox = WithControlId(new CQorGroupBox(Q("画像サイズ(&S)："), this), 1008);
    width_ = WithControlId(new CQorEdit(sizeBox), 1028);
    height_ = WithControlId(new CQorEdit(sizeBox), 1029);
    auto* sizeRow = new QHBoxLayout(sizeBox);
    sizeRow->addWidget(width_);
    sizeRow->addWidget(new QLabel(Q("×"), sizeBox));
    sizeRow->addWidget(height_);
    auto* modeBox = WithControlId(new CQorGroupBox(Q("モード(&M)："), this), 1009);
    // Both radio buttons have modeBox as parent, and Qt makes sibling radio buttons exclusive, so
    // checking one clears the other without a button group.
    colour_ = WithControlId(new CQorRadioButton(Q("カラー"), modeBox), 1026);
    mono_ = WithControlId(new CQorRadioButton(Q("モノクロ"), modeBox), 1027);
    auto* modeRow = new QHBoxLayout(modeBox);
    modeRow->addWidget(colour_);
    modeRow->addWidget(mono_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(title_);
    all->addWidget(sizeBox);
    all->addWidget(modeBox);
    all->addWidget(CreateButtonBox(false));
}

// The section passed in is ignored: this dialog keeps its own fixed one whatever the caller names.
void CDlgCreateNew::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\CreateNew");
}

bool CDlgCreateNew::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // The limit is set before the text because QLineEdit cuts a longer text to the limit in force
    // when setText runs.
    title_->setMaxLength(NameDialogRules::kMaxChars);
    title_->setText(Q(m_strTitle));
    // Only the displayed number goes through Shown(); m_nWidth and m_nHeight keep their values
    // until OK is accepted.
    width_->setText(QString::number(CreateNewRules::Shown(m_nWidth)));
    height_->setText(QString::number(CreateNewRules::Shown(m_nHeight)));
    (m_bColor ? colour_ : mono_)->setChecked(true);
    return focus;
}

// Works on local copies until the verdict is in. A refusal leaves the dialog open with the members
// untouched, so a later Cancel still gives the caller the values it passed.
void CDlgCreateNew::accept() {
    const std::string title = title_->text().toStdString();
    const int w = IntOf(width_), h = IntOf(height_);
    const DialogVerdict v = CreateNewRules::CheckOk(title, w, h, OrOpenDocuments(m_unique));
    if (!v.Accepted()) {
        Tell(this, v, MB_ICONINFORMATION);
        return;
    }
    m_strTitle = title;
    m_nWidth = w;
    m_nHeight = h;
    m_bColor = colour_->isChecked() ? 1 : 0;
    done(IDOK);
}

// --- CDlgEditFileName ---

CDlgEditFileName::CDlgEditFileName(const std::string& caption, QWidget* parent)
    : CQorDialog(kTemplate, parent), m_strCaption(caption) {
    Build();
}

CDlgEditFileName::CDlgEditFileName(const std::string& caption, bool folderMode, QWidget* parent)
    : CQorDialog(kTemplate, parent), m_strCaption(caption), m_bFolder(folderMode) {
    Build();
}

// Shared by both constructors, which differ only in whether m_bFolder is passed. The window title
// set here lasts until OnInitDialog puts m_strCaption in its place.
void CDlgEditFileName::Build() {
    setWindowTitle(Q("名前の変更"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    label_ = WithControlId(new CQorStatic(QString(), this), 1581);
    name_ = WithControlId(new CQorEdit(this), 1580);
    name_->setMaxLength(NameDialogRules::kMaxChars);
    name_->setMinimumWidth(280);
    auto* all = new QVBoxLayout(this);
    all->addWidget(label_);
    all->addWidget(name_);
    all->addWidget(CreateButtonBox(false));
}

bool CDlgEditFileName::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    setWindowTitle(Q(m_strCaption));
    label_->setText(Q(NameDialogRules::LabelText(m_bFolder)));
    name_->setText(Q(m_strName));
    return focus;
}

// The cleaned name is what gets checked and also what gets stored, so the caller never receives a
// spelling that was not tested. On refusal the field keeps the text as typed.
void CDlgEditFileName::accept() {
    const std::string name = NameDialogRules::Clean(name_->text().toStdString());
    const DialogVerdict v = NameDialogRules::CheckName(name, m_bFolder);
    if (!v.Accepted()) {
        // The verdict picks the icon: a warning gets the warning sign, other refusals get a box
        // without one.
        Tell(this, v, v.warning ? MB_ICONWARNING : 0);
        return;
    }
    m_strName = name;
    done(IDOK);
}

// --- CDlgNewImage ---

CDlgNewImage::CDlgNewImage(QWidget* parent) : CDlgNewImage(kTemplate, parent) {}

// Also serves as the base constructor of CDlgNewImageWithSize, which passes its own template id.
// That id selects the window title here and decides whether the buttons are added now.
CDlgNewImage::CDlgNewImage(unsigned templateId, QWidget* parent) : CQorDialog(templateId, parent) {
    setWindowTitle(Q(templateId == CDlgNewImageWithSize::kTemplate ? "新規画像" : "新規"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    title_ = WithControlId(new CQorEdit(this), 1440);
    title_->setMaxLength(NameDialogRules::kMaxChars);
    title_->setMinimumWidth(240);
    auto* all = new QVBoxLayout(this);
    all->addWidget(WithControlId(new CQorStatic(Q("タイトル(&T)："), this), 1468));
    all->addWidget(title_);
    // Only the plain dialog gets its buttons here. The dialog with a size adds its group box first
    // and then the buttons, so that they end up at the bottom.
    if (templateId == kTemplate) all->addWidget(CreateButtonBox(false));
}

void CDlgNewImage::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\NewImage");
}

bool CDlgNewImage::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // An empty caption keeps the title chosen in the constructor.
    if (!m_strCaption.empty()) setWindowTitle(Q(m_strCaption));
    Exchange(false);
    return focus;
}

// Moves data one way per call: true reads the field into m_strTitle, false writes m_strTitle into
// the field.
void CDlgNewImage::Exchange(bool save) {
    if (save)
        m_strTitle = title_->text().toStdString();
    else
        title_->setText(Q(m_strTitle));
}

// Returns 1 for a usable title, or 0 after telling the user why not. The exchange comes first, so
// m_strTitle holds the typed text even when the answer is 0.
int CDlgNewImage::CheckValue() {
    Exchange(true);
    const DialogVerdict v = NewImageRules::CheckTitle(m_strTitle, OrOpenDocuments(m_unique));
    if (v.Accepted()) return 1;
    Tell(this, v, 0);
    return 0;
}

void CDlgNewImage::accept() {
    Exchange(true);
    done(IDOK);
}

// --- CDlgNewImageWithSize ---

CDlgNewImageWithSize::CDlgNewImageWithSize(QWidget* parent) : CDlgNewImage(kTemplate, parent) {
    auto* box = WithControlId(new CQorGroupBox(Q("画像サイズ："), this), 1007);
    width_ = WithControlId(new CQorEdit(box), 1441);
    height_ = WithControlId(new CQorEdit(box), 1443);
    widthSpin_ = WithControlId(new CDeltaSpin(box), 1442);
    heightSpin_ = WithControlId(new CDeltaSpin(box), 1444);
    // Seven characters allow at most 9999999, which fits an int, so IntOf() cannot overflow on
    // these fields.
    for (QLineEdit* e : {width_, height_}) e->setMaxLength(7);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(Q("幅(&X)："), box), 0, 0);
    grid->addWidget(width_, 0, 1);
    grid->addWidget(widthSpin_, 0, 2);
    grid->addWidget(new QLabel(Q("高さ(&Y)："), box), 1, 0);
    grid->addWidget(height_, 1, 1);
    grid->addWidget(heightSpin_, 1, 2);
    connect(widthSpin_, &CDeltaSpin::deltaPos, this, [this](int d, bool) { Step(m_nWidth, d); });
    connect(heightSpin_, &CDeltaSpin::deltaPos, this, [this](int d, bool) { Step(m_nHeight, d); });
    // Relies on the base constructor having installed a QVBoxLayout. If the base changes its
    // layout type, this cast must change with it.
    auto* all = static_cast<QVBoxLayout*>(layout());
    all->addWidget(box);
    all->addWidget(CreateButtonBox(false));
}

void CDlgNewImageWithSize::Exchange(bool save) {
    CDlgNewImage::Exchange(save);
    if (save) {
        m_nWidth = IntOf(width_);
        m_nHeight = IntOf(height_);
    } else {
        width_->setText(QString::number(m_nWidth));
        height_->setText(QString::number(m_nHeight));
    }
}

// value refers to m_nWidth or m_nHeight. The first exchange overwrites it with what is in the
// field, so a step starts from a number just typed and not from an older one; the second shows the
// result.
void CDlgNewImageWithSize::Step(int& value, int delta) {
    Exchange(true);
    value = NewImageRules::Spin(value, delta);
    Exchange(false);
}

int CDlgNewImageWithSize::CheckValue() {
    Exchange(true);
    const DialogVerdict v = NewImageRules::CheckSize(m_nWidth, m_nHeight);
    if (v.Accepted()) return 1;
    Tell(this, v, 0);
    return 0;
}

// --- CDlgNewImageOrActive ---

CDlgNewImageOrActive::CDlgNewImageOrActive(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("合成先"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    newImage_ = WithControlId(new CQorRadioButton(Q("新規画像(&N)"), this), 1467);
    active_ = WithControlId(new CQorRadioButton(Q("アクティブ画像(&A)"), this), 1466);
    label_ = WithControlId(new CQorStatic(Q("タイトル(&T)："), this), 1468);
    title_ = WithControlId(new CQorEdit(this), 1440);
    auto* all = new QVBoxLayout(this);
    all->addWidget(newImage_);
    all->addWidget(label_);
    all->addWidget(title_);
    all->addWidget(active_);
    all->addWidget(CreateButtonBox(false));
    // clicked comes from the user and not from setChecked(), so Exchange(false) can set the
    // buttons without running this handler.
    for (QRadioButton* b : {newImage_, active_})
        connect(b, &QRadioButton::clicked, this, [this] {
            Exchange(true);
            UpdateEnabling();
        });
}

// Besides what the base stores, the target is kept under "Active" with 0, a new image, as its
// default.
void CDlgNewImageOrActive::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\NewImageOrActive");
    (void)UpdateReg("Dialog\\NewImageOrActive", "Active", 0, m_nTarget, CRegistry::TYPE_INT, bSave);
}

bool CDlgNewImageOrActive::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    if (!m_strCaptionPrefix.empty()) setWindowTitle(Q(m_strCaptionPrefix + "：合成先"));
    Exchange(false);
    UpdateEnabling();
    return focus;
}

void CDlgNewImageOrActive::Exchange(bool save) {
    if (save) {
        m_strTitle = title_->text().toStdString();
        // 0 is a new image, 1 the active image, and -1 means that neither button is checked.
        m_nTarget = newImage_->isChecked() ? 0 : (active_->isChecked() ? 1 : -1);
    } else {
        title_->setText(Q(m_strTitle));
        newImage_->setChecked(m_nTarget == 0);
        active_->setChecked(m_nTarget == 1);
    }
}

// Goes by m_nTarget and not by the buttons, so an exchange has to bring it up to date first. The
// title matters only for a new image and is greyed for 1 and -1.
void CDlgNewImageOrActive::UpdateEnabling() {
    title_->setEnabled(m_nTarget == 0);
    label_->setEnabled(m_nTarget == 0);
}

int CDlgNewImageOrActive::CheckValue() {
    Exchange(true);
    const DialogVerdict v = NewImageRules::CheckTarget(m_nTarget, m_strTitle, OrOpenDocuments(m_unique));
    if (v.Accepted()) return 1;
    Tell(this, v, 0);
    return 0;
}

void CDlgNewImageOrActive::accept() {
    // The 128-character limit holds for the exchange of OK only.
    Exchange(true);
    // Replaces the title just exchanged by its first kMaxChars characters. The cut is made on the
    // QString, before the conversion, so it counts UTF-16 units and not UTF-8 bytes. The field
    // itself has no length limit here, so CheckValue() sees the whole text.
    m_strTitle = title_->text().left(NameDialogRules::kMaxChars).toStdString();
    done(IDOK);
}

}  // namespace lumivex
