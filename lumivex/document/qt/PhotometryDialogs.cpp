/*
 * Shows the details of one photometry measurement, edits the aperture settings and asks for the
 * magnitude of a standard star. The constructors fill the controls from what the caller passes in,
 * and the results are read back out of the controls, so a caller must fetch them while the dialog
 * still exists. The settings dialog uses its own controls as its working state: stepping a value
 * and enabling fields both start from what they show. The dialogs share one registry section,
 * where each restores its corner when built and saves it in done().
 */
#include "lumivex/qt/PhotometryDialogs.h"

#include "platform/CLocaleText.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorcst/Services.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace lumivex {

namespace {

constexpr const char* kSection = "Dialog\\Photometry";

QString Q(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The corner saved as "%d,%d"; nothing when absent or unreadable.
void RestoreCorner(QWidget* w, const char* name) {
    std::string saved;
    (void)CRegistry::Read(kSection, name, std::string(), saved);
    int x = 0, y = 0;
    // Both numbers must be read before the window moves: "120,80" moves it to (120, 80), while
    // "120" gives a count of 1 and leaves the placement alone.
    if (std::sscanf(saved.c_str(), "%d,%d", &x, &y) == 2) w->move(x, y);
}

void SaveCorner(const QWidget* w, const char* name) {
    (void)CRegistry::Write(kSection, name, text::format_c("%d,%d", w->x(), w->y()));
}

// The dialogs' buttons, with their control ids and the help topic of the
// dialog's template.
QDialogButtonBox* OkCancel(CQorDialog* d, bool cancel = true) {
    auto* b = new QDialogButtonBox(d);
    // Without cancel there is a single closing button. It has the reject role and the cancel id,
    // so such a dialog ends through reject() and has no accepting button.
    if (cancel) {
        QPushButton* ok = b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setProperty(kControlIdProperty, CQorDialog::IDOK);
        ok->setDefault(true);
        b->addButton(Q("キャンセル"), QDialogButtonBox::RejectRole)
            ->setProperty(kControlIdProperty, CQorDialog::IDCANCEL);
    } else {
        b->addButton(Q("閉じる(&C)"), QDialogButtonBox::RejectRole)
            ->setProperty(kControlIdProperty, CQorDialog::IDCANCEL);
    }
    QPushButton* help = b->addButton(Q("ヘルプ(&H)"), QDialogButtonBox::HelpRole);
    help->setProperty(kControlIdProperty, CQorDialog::IDHELP);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // The help context is asked for at the click, not when the button is made.
    QObject::connect(b, &QDialogButtonBox::helpRequested, d, [d] { lumivex::ShowHelp(d->HelpContext()); });
    return b;
}

int WholeNumber(const QLineEdit* e) {
    return static_cast<int>(text::strtoll_c(e->text().trimmed().toStdString().c_str()));
}

}  // namespace

// --- Detail ---

CDlgPhotometryDetail::CDlgPhotometryDetail(const CAperture& set, int star, QWidget* parent) : CQorDialog(1024, parent) {
    setWindowTitle(Q("測定結果の詳細"));
    // The texts are worked out once, here; the dialog keeps no reference to the set, so later
    // changes to it do not show. The precision setting is read at each opening.
    const PhotometryDetailTexts t = PhotometryDetail(set, star, ReadPhotometryHighPrecision());
    auto* top = new QVBoxLayout(this);
    auto* methodRow = new QHBoxLayout;
    methodRow->addWidget(new QLabel(Q("測定方法："), this));
    method_ = new QLabel(Q(t.method), this);
    methodRow->addWidget(method_);
    methodRow->addStretch();
    top->addLayout(methodRow);
    auto* boxes = new QHBoxLayout;
    // Builds a titled box of n read-only rows. The labels, values and out arrays must each hold at
    // least n entries, and a label belongs to the value at the same index.
    auto group = [this](const char* title, const char* const* labels, int n, const std::string* values,
                        QLineEdit** out) {
        auto* box = new QGroupBox(Q(title), this);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < n; ++i) {
            grid->addWidget(new QLabel(Q(labels[i]), box), i, 0);
            auto* e = new QLineEdit(Q(values[i]), box);
            e->setReadOnly(true);
            grid->addWidget(e, i, 1);
            out[i] = e;
        }
        return box;
    };
    static const char* const kStar[] = {"半径：", "ピクセル数：", "総計：", "平均：", "標準偏差："};
    static const char* const kSky[] = {"内径：", "外径：", "ピクセル数：", "総計：", "平均：", "標準偏差："};
    // The counts 5 and 6 match the label lists above; a row added to one of them needs a matching
    // text, a slot in the member array and a new count.
    boxes->addWidget(group("恒星/天体：", kStar, 5, t.star, star_));
    boxes->addWidget(group("スカイ：", kSky, 6, t.sky, sky_));
    top->addLayout(boxes);
    QDialogButtonBox* b = OkCancel(this, false);
    top->addWidget(b);
    // Puts the focus on a button, so that it does not start in one of the read-only fields.
    b->buttons().front()->setFocus();
    RestoreCorner(this, "PositionDetail");
    (void)AttachControls();  // the count only tells how many were there
}

// accept() and reject() both end in done(), so the corner is saved however the dialog is closed,
// and while the window still has its position.
void CDlgPhotometryDetail::done(int r) {
    SaveCorner(this, "PositionDetail");
    CQorDialog::done(r);
}

// --- Settings ---

CDlgPhotometrySetting::CDlgPhotometrySetting(const ApertureSettings& settings, QWidget* parent)
    : CQorDialog(1026, parent) {
    setWindowTitle(Q("光度測定の設定"));
    auto* top = new QVBoxLayout(this);
    auto* methodBox = new QGroupBox(Q("測定方法(&M)："), this);
    auto* methodLayout = new QVBoxLayout(methodBox);
    // The two radio buttons share a parent, which makes them exclusive in Qt without a button
    // group. The check box between them is not part of that.
    semi_ = new QRadioButton(Q("半自動"), methodBox);
    centroid_ = new QCheckBox(Q("重心を探す"), methodBox);
    automatic_ = new QRadioButton(Q("自動"), methodBox);
    methodLayout->addWidget(semi_);
    methodLayout->addWidget(centroid_);
    methodLayout->addWidget(automatic_);
    top->addWidget(methodBox);
    auto* radiiBox = new QGroupBox(Q("半径設定(&R)："), this);
    auto* grid = new QGridLayout(radiiBox);
    static const char* const kLabels[] = {"恒星/天体径：", "SKY内径：", "SKY幅：", "重心検索："};
    for (int i = 0; i < 4; ++i) {
        // Two labels for each row: the name at the even index, the unit at the odd one. Row 2 has
        // 4 and 5, and UpdateControls counts the same way.
        labels_[2 * i] = new QLabel(Q(kLabels[i]), radiiBox);
        labels_[2 * i + 1] = new QLabel(Q("ピクセル"), radiiBox);
        edits_[i] = new QLineEdit(radiiBox);
        MarkNumberField(edits_[i], false);
        up_[i] = new QToolButton(radiiBox);
        down_[i] = new QToolButton(radiiBox);
        up_[i]->setArrowType(Qt::UpArrow);
        down_[i]->setArrowType(Qt::DownArrow);
        // The up arrow's step has a negative delta: it adds 1.
        connect(up_[i], &QToolButton::clicked, this, [this, i] { Step(i, -1); });
        connect(down_[i], &QToolButton::clicked, this, [this, i] { Step(i, 1); });
        grid->addWidget(labels_[2 * i], i, 0);
        grid->addWidget(edits_[i], i, 1);
        auto* spin = new QVBoxLayout;
        spin->setSpacing(0);
        spin->addWidget(up_[i]);
        spin->addWidget(down_[i]);
        grid->addLayout(spin, i, 2);
        grid->addWidget(labels_[2 * i + 1], i, 3);
    }
    top->addWidget(radiiBox);
    top->addWidget(OkCancel(this));
    // clicked comes from the user's action and not from setChecked(), so Load does not trigger
    // UpdateControls.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(semi_), static_cast<QAbstractButton*>(automatic_),
                               static_cast<QAbstractButton*>(centroid_)})
        connect(b, &QAbstractButton::clicked, this, [this] { UpdateControls(); });
    // Must come before UpdateControls, which decides from the contents of the controls.
    Load(settings);
    UpdateControls();
    RestoreCorner(this, "PositionSetting");
    (void)AttachControls();  // the count only tells how many were there
}

void CDlgPhotometrySetting::Load(const ApertureSettings& s) {
    // Qt does not let the checked button of an exclusive pair be unchecked directly; it is
    // checking the other one that clears it. Setting both therefore works in either direction.
    semi_->setChecked(s.method == 0);
    automatic_->setChecked(s.method != 0);
    centroid_->setChecked(s.centroid != 0);
    // The order here is that of the rows, and Values reads the fields back by the same indices;
    // change both together.
    const int values[] = {s.starRadius, s.skyInner, s.skyWidth, s.searchRadius};
    for (int i = 0; i < 4; ++i) edits_[i]->setText(QString::number(values[i]));
}

ApertureSettings CDlgPhotometrySetting::Values() const {
    ApertureSettings s;
    // Gives just 0 or 1. Load treats every nonzero method as automatic, so a method of 2 loaded
    // into the dialog comes back as 1.
    s.method = semi_->isChecked() ? 0 : 1;
    s.centroid = centroid_->isChecked() ? 1 : 0;
    s.starRadius = WholeNumber(edits_[0]);
    s.skyInner = WholeNumber(edits_[1]);
    s.skyWidth = WholeNumber(edits_[2]);
    s.searchRadius = WholeNumber(edits_[3]);
    return s;
}

// Works from the present state of the controls, so it can be called after any change to them.
void CDlgPhotometrySetting::UpdateControls() {
    const PhotometrySettingEnables e = PhotometrySettingState(Values());
    centroid_->setEnabled(e.centroid);
    for (int i = 0; i < 4; ++i) {
        // Rows 0 to 2 are the radii and go together; row 3, the search radius, has its own
        // condition.
        const bool on = i < 3 ? e.radii : e.search;
        for (QWidget* w :
             {static_cast<QWidget*>(edits_[i]), static_cast<QWidget*>(up_[i]), static_cast<QWidget*>(down_[i]),
              static_cast<QWidget*>(labels_[2 * i]), static_cast<QWidget*>(labels_[2 * i + 1])})
            w->setEnabled(on);
    }
}

// Reads all the controls, changes the setting and writes everything back, so numbers typed but not
// yet confirmed are the starting point and are not lost.
void CDlgPhotometrySetting::Step(int spin, int delta) {
    ApertureSettings s = Values();
    StepPhotometrySetting(s, spin, delta);
    Load(s);
}

void CDlgPhotometrySetting::accept() {
    // Made before the fields are tested, so that it can be asked afterwards whether one was
    // refused. In that case the base accept() is not reached and the dialog stays open for a
    // correction.
    const NumberEntryCheck entries;
    RefuseNumberFieldsWithoutNumber(this);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

void CDlgPhotometrySetting::done(int r) {
    // The corner is kept on cancel too; it does not depend on whether the settings were accepted.
    SaveCorner(this, "PositionSetting");
    CQorDialog::done(r);
}

// --- Catalogue magnitude ---

CDlgPhotometryStdMag::CDlgPhotometryStdMag(double magnitude, QWidget* parent)
    : CQorDialog(1025, parent), magnitude_(magnitude) {
    setWindowTitle(Q("標準星の光度"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Q("光度："), this));
    edit_ = new QLineEdit(this);
    row->addWidget(edit_);
    row->addWidget(new QLabel(Q("等"), this));
    top->addLayout(row);
    top->addWidget(OkCancel(this));
    // The value kNoMagnitude is not shown as a number: the field then starts empty and just has
    // its length limited.
    if (magnitude != kNoMagnitude) {
        double m = magnitude;
        DDX_Double(false, edit_, m, 1, 7);
    } else {
        edit_->setMaxLength(7);
    }
    RestoreCorner(this, "PositionStdMag");
    (void)AttachControls();  // the count only tells how many were there
}

// Reads the field at the time of the call. The magnitude the dialog was opened with is passed
// along with the trimmed text.
double CDlgPhotometryStdMag::Magnitude() const {
    return ReadStdMagnitude(edit_->text().trimmed().toStdString(), magnitude_);
}

void CDlgPhotometryStdMag::done(int r) {
    SaveCorner(this, "PositionStdMag");
    CQorDialog::done(r);
}

}  // namespace lumivex
