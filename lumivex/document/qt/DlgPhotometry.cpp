/*
 * Shows the photometry marks of the tool and derives the magnitude, the star lists and a text
 * report from them. The marks stay in the tool's three aperture sets. The dialog binds one
 * document for the object and the rejected stars and another for the standard stars, and asks
 * before a change of document discards marks. Edits end in Refresh, which refills choosers and
 * lists and then updates result and buttons. PhotometryWindowTool creates the dialog in Start, so
 * Start has to come before Show for a window to appear.
 */
#include "lumivex/qt/DlgPhotometry.h"
#include "lumivex/qt/PhotometryDialogs.h"

#include "lumivex/Aperture.h"
#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

const CZylImage* ImageOf(const CLumivexDoc* doc) { return doc != nullptr ? doc->m_pImage.get() : nullptr; }

// Null when nothing is chosen or the chosen document is of another type.
const CLumivexDoc* ChosenDocument(const CComboImage* chooser) {
    return dynamic_cast<const CLumivexDoc*>(chooser->Model().GetDocument());
}

// The dialog holds its documents as const, but updating views needs a mutable one, so the cast is
// kept here.
void Redraw(const CLumivexDoc* doc) {
    if (doc != nullptr) const_cast<CLumivexDoc*>(doc)->UpdateAllViews(0);
}

QListWidget* MakeList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setMinimumHeight(60);
    // Measured after the font is set, so that forty digits of the fixed font fit.
    list->setMinimumWidth(list->fontMetrics().horizontalAdvance(QString(40, QChar('0'))));
    return list;
}

}  // namespace

CDlgPhotometry::CDlgPhotometry(CPrcPhotometry& tool, QWidget* parent) : CQorDialog(1023, parent), tool_(tool) {
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("光度測定"));
    auto* top = new QVBoxLayout(this);

    auto* row = new QHBoxLayout;
    auto* targetBox = new QGroupBox(QStringLiteral("対象(&C)："), this);
    auto* targetLayout = new QVBoxLayout(targetBox);
    target_ = new QButtonGroup(this);
    const char* const names[] = {"天体", "除外する恒星", "標準星"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(names[i]), targetBox);
        // The button ids double as the tool's target numbers: GetTarget picks the checked button
        // below, and OnTarget passes the clicked id back.
        target_->addButton(b, i);
        targetLayout->addWidget(b);
    }
    target_->button(tool_.GetTarget())->setChecked(true);
    connect(target_, &QButtonGroup::idClicked, this, [this](int id) { OnTarget(id); });
    row->addWidget(targetBox);

    auto* right = new QVBoxLayout;
    auto* resultBox = new QGroupBox(QStringLiteral("結果："), this);
    auto* resultLayout = new QHBoxLayout(resultBox);
    resultLayout->addWidget(new QLabel(QStringLiteral("天体の光度："), resultBox));
    magnitudeLabel_ = new QLabel(QStringLiteral(" --.---"), resultBox);
    magnitudeLabel_->setObjectName(QStringLiteral("magnitude"));
    resultLayout->addWidget(magnitudeLabel_);
    resultLayout->addWidget(new QLabel(QStringLiteral("等"), resultBox));
    right->addWidget(resultBox);
    auto* buttons = new QHBoxLayout;
    settings_ = new QPushButton(QStringLiteral("設定(&G)..."), this);
    connect(settings_, &QPushButton::clicked, this, [this] { OnSettings(); });
    buttons->addWidget(settings_);
    textOutput_ = new QPushButton(QStringLiteral("テキスト出力(&X)..."), this);
    connect(textOutput_, &QPushButton::clicked, this, [this] { OnTextOutput(); });
    buttons->addWidget(textOutput_);
    right->addLayout(buttons);
    row->addLayout(right);
    top->addLayout(row);

    // The window chooser with its exposure time.
    auto exposureRow = [this](QWidget* box, CComboImage*& chooser, QLineEdit*& edit) {
        auto* l = new QHBoxLayout;
        l->addWidget(new QLabel(QStringLiteral("ウィンドウ："), box));
        // chooser and edit are references to the members passed in, so one lambda builds the rows
        // of both windows.
        chooser = new CComboImage(nullptr, box);
        chooser->setMinimumContentsLength(16);
        chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        l->addWidget(chooser, 1);
        l->addWidget(new QLabel(QStringLiteral("露出時間："), box));
        edit = new QLineEdit(box);
        edit->setMaxLength(7);
        // Set before the connection is made. UpdateResult would otherwise run while the labels and
        // lists it uses do not exist yet.
        edit->setText(QStringLiteral("0"));
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateResult(); });
        l->addWidget(edit);
        l->addWidget(new QLabel(QStringLiteral("秒"), box));
        return l;
    };

    auto* objectBox = new QGroupBox(QStringLiteral("天体(&O)："), this);
    auto* objectLayout = new QVBoxLayout(objectBox);
    objectLayout->addLayout(exposureRow(objectBox, objectWindow_, objectExposure_));
    objectLine_ = new QLabel(objectBox);
    objectLine_->setObjectName(QStringLiteral("objectLine"));
    objectLine_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    objectLine_->setMinimumWidth(objectLine_->fontMetrics().horizontalAdvance(QString(27, QChar('0'))));
    auto* objectRow = new QHBoxLayout;
    objectRow->addWidget(objectLine_);
    // The detail buttons are indexed by target, which lets one loop further down connect all of
    // them.
    detail_[CPrcPhotometry::kObject] = new QPushButton(QStringLiteral("詳細(T)..."), objectBox);
    objectRow->addWidget(detail_[CPrcPhotometry::kObject]);
    objectLayout->addLayout(objectRow);
    top->addWidget(objectBox);

    auto* excludeBox = new QGroupBox(QStringLiteral("除外する恒星(&J)："), this);
    auto* excludeLayout = new QVBoxLayout(excludeBox);
    exclude_ = MakeList(excludeBox);
    excludeLayout->addWidget(exclude_);
    auto* excludeButtons = new QHBoxLayout;
    excludeDelete_ = new QPushButton(QStringLiteral("削除(&R)"), excludeBox);
    excludeDeleteAll_ = new QPushButton(QStringLiteral("すべて削除(&L)"), excludeBox);
    detail_[CPrcPhotometry::kReject] = new QPushButton(QStringLiteral("詳細(I)..."), excludeBox);
    excludeButtons->addWidget(detail_[CPrcPhotometry::kReject]);
    excludeButtons->addWidget(excludeDelete_);
    excludeButtons->addWidget(excludeDeleteAll_);
    excludeLayout->addLayout(excludeButtons);
    top->addWidget(excludeBox);

    auto* standardBox = new QGroupBox(QStringLiteral("標準星(&S)："), this);
    auto* standardLayout = new QVBoxLayout(standardBox);
    standardLayout->addLayout(exposureRow(standardBox, standardWindow_, standardExposure_));
    standard_ = MakeList(standardBox);
    standardLayout->addWidget(standard_);
    auto* standardButtons = new QHBoxLayout;
    standardMagnitude_ = new QPushButton(QStringLiteral("光度(&M)..."), standardBox);
    standardDelete_ = new QPushButton(QStringLiteral("削除(&D)"), standardBox);
    standardDeleteAll_ = new QPushButton(QStringLiteral("すべて削除(&A)"), standardBox);
    standardButtons->addWidget(standardMagnitude_);
    detail_[CPrcPhotometry::kStandard] = new QPushButton(QStringLiteral("詳細(&E)..."), standardBox);
    standardButtons->addWidget(detail_[CPrcPhotometry::kStandard]);
    standardButtons->addWidget(standardDelete_);
    standardButtons->addWidget(standardDeleteAll_);
    standardLayout->addLayout(standardButtons);
    top->addWidget(standardBox);

    connect(excludeDelete_, &QPushButton::clicked, this, [this] { OnDelete(CPrcPhotometry::kReject, false); });
    connect(excludeDeleteAll_, &QPushButton::clicked, this, [this] { OnDelete(CPrcPhotometry::kReject, true); });
    connect(standardDelete_, &QPushButton::clicked, this, [this] { OnDelete(CPrcPhotometry::kStandard, false); });
    connect(standardDeleteAll_, &QPushButton::clicked, this, [this] { OnDelete(CPrcPhotometry::kStandard, true); });
    connect(standardMagnitude_, &QPushButton::clicked, this, [this] { OnStandardMagnitude(); });
    for (const int t : {CPrcPhotometry::kObject, CPrcPhotometry::kReject, CPrcPhotometry::kStandard})
        connect(detail_[t], &QPushButton::clicked, this, [this, t] { OnDetail(t); });
    connect(exclude_, &QListWidget::currentRowChanged, this, [this] { OnListSelection(CPrcPhotometry::kReject); });
    connect(standard_, &QListWidget::currentRowChanged, this, [this] { OnListSelection(CPrcPhotometry::kStandard); });
    // A refill does not signal; only the user's choice does.
    connect(objectWindow_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnSelChangeWindow(false); });
    connect(standardWindow_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { OnSelChangeWindow(true); });
    // Has to come last, as it reads both lists and sets buttons from every group.
    UpdateControls();
}

QComboBox* CDlgPhotometry::ObjectChooser() const noexcept { return objectWindow_; }
QComboBox* CDlgPhotometry::StandardChooser() const noexcept { return standardWindow_; }

// The document the chooser displays, which can differ from the bound one, for instance while a new
// choice is still being confirmed.
const CLumivexDoc* CDlgPhotometry::ShownDocument(bool standard) const {
    return ChosenDocument(standard ? standardWindow_ : objectWindow_);
}

std::vector<CLumivexDoc*> CDlgPhotometry::OpenDocuments() const {
    std::vector<CLumivexDoc*> out;
    // A supplied function replaces the factory's list entirely.
    if (documents) {
        out = documents();
    } else if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) {
        for (CLumivexDocInterface* d : factory->GetDocuments())
            if (auto* doc = dynamic_cast<CLumivexDoc*>(d)) out.push_back(doc);
    }
    // closing_ is set only while OnCloseDocument refreshes. At other times it is null and this
    // removes nothing but null entries.
    std::erase(out, closing_);
    std::erase(out, nullptr);
    return out;
}

// The list is rebuilt from scratch with the bound document as the selection, so this also undoes a
// choice the user took back.
void CDlgPhotometry::Refill(CComboImage* chooser, const CLumivexDoc* bound) {
    std::vector<CLumivexDocInterface*> list;
    for (CLumivexDoc* d : OpenDocuments()) list.push_back(d);
    chooser->Model().ResetContent();
    chooser->CollectImage(list, const_cast<CLumivexDoc*>(bound));
}

void CDlgPhotometry::UpdateTips() {
    for (CComboImage* chooser : {objectWindow_, standardWindow_}) {
        std::string name, line1, line2, line3;
        (void)chooser->GetSelectedInfo(name, line1, line2, line3);
        chooser->setToolTip(QString::fromStdString(name));
    }
}

// The object window answers for the rejected stars too, because both are measured in the same
// document.
bool CDlgPhotometry::HasMarks(bool standard) const {
    if (standard) return tool_.Set(CPrcPhotometry::kStandard).GetMarkCount() > 0;
    return tool_.Set(CPrcPhotometry::kObject).GetMarkCount() > 0 ||
           tool_.Set(CPrcPhotometry::kReject).GetMarkCount() > 0;
}

const char* CDlgPhotometry::OtherWindowQuestion(bool standard) {
    return standard ? "標準星のデータを消去して、別ウィンドウを測定しますか？"
                    : "天体と除去する恒星のデータを消去して、別ウィンドウを測定しますか？";
}

void CDlgPhotometry::ForgetMarks(bool standard) {
    if (standard) {
        tool_.Set(CPrcPhotometry::kStandard).Forget();
        return;
    }
    tool_.Set(CPrcPhotometry::kObject).Forget();
    tool_.Set(CPrcPhotometry::kReject).Forget();
}

void CDlgPhotometry::OnSelChangeWindow(bool standard) {
    CComboImage* chooser = standard ? standardWindow_ : objectWindow_;
    // A reference to the member pointer, so the assignment further down rebinds the dialog itself.
    const CLumivexDoc*& bound = standard ? standardDoc_ : objectDoc_;
    const CLumivexDoc* chosen = ChosenDocument(chooser);
    // Choosing the bound window again must not ask or discard anything.
    if (chosen == nullptr || chosen == bound) return;
    if (HasMarks(standard) && !Ask(OtherWindowQuestion(standard), false)) {
        Refill(chooser, bound);  // the bound window stays chosen
        UpdateTips();
        return;
    }
    Redraw(bound);
    bound = chosen;
    ForgetMarks(standard);
    // kReject refreshes the object window's chooser and exposure as well as the reject list.
    // kObject would leave that list showing the forgotten stars.
    Refresh(standard ? CPrcPhotometry::kStandard : CPrcPhotometry::kReject, true);
    if (chosen->Services().frame != nullptr)
        chosen->Services().frame->ActivateFrameOf(*const_cast<CLumivexDoc*>(chosen));
}

// Returns false only when the user chooses to keep the existing marks. A null document changes
// nothing and is accepted.
bool CDlgPhotometry::SetTargetDocument(const CLumivexDoc* doc) {
    if (doc == nullptr) return true;
    const bool standard = tool_.GetTarget() == CPrcPhotometry::kStandard;
    const CLumivexDoc*& bound = standard ? standardDoc_ : objectDoc_;
    const CLumivexDoc* shown = ShownDocument(standard);
    // The exposure is read from the header again only if the document changes or marks were
    // discarded, so a typed time survives further marks in the same window.
    bool read = bound != doc;
    // Compared with the shown document rather than the bound one, since the chooser may show a
    // window that was never bound.
    if (shown != nullptr && shown != doc && HasMarks(standard)) {
        if (!Ask(OtherWindowQuestion(standard), false)) return false;
        ForgetMarks(standard);
        read = true;
    }
    if (bound != doc) Redraw(bound);
    bound = doc;
    Refresh(standard ? CPrcPhotometry::kStandard : CPrcPhotometry::kReject, read);
    if (doc->Services().frame != nullptr) doc->Services().frame->ActivateFrameOf(*const_cast<CLumivexDoc*>(doc));
    return true;
}

double CDlgPhotometry::Exposure(const QLineEdit* edit) const {
    const std::string t = edit->text().toStdString();
    return text::strtod_c(t.c_str());
}

// A text that really changes signals textChanged, so the result is calculated again without a call
// here.
void CDlgPhotometry::SetExposures(double object, double standard) {
    objectExposure_->setText(QString::fromStdString(text::format_c("%g", object)));
    standardExposure_->setText(QString::fromStdString(text::format_c("%g", standard)));
}

QString CDlgPhotometry::ObjectLine() const { return objectLine_->text(); }
QString CDlgPhotometry::MagnitudeText() const { return magnitudeLabel_->text(); }

// part is one of the targets, or 3 for everything. With readExposure false, the times typed by the
// user are kept.
void CDlgPhotometry::Refresh(int part, bool readExposure) {
    const auto read = [](const CLumivexDoc* doc, QLineEdit* edit) {
        const CZylImage* image = ImageOf(doc);
        double t = 0;
        // An image without a header or an exposure time leaves the field as it was.
        if (image != nullptr && image->GetHeader() != nullptr && image->GetHeader()->GetExposureTime(&t) != 0)
            edit->setText(QString::fromStdString(text::format_c("%g", t)));
    };
    // Each chooser lists the open windows anew with its bound window
    // chosen; the exposure comes from the chosen window's header.
    if (part != CPrcPhotometry::kStandard) {
        Refill(objectWindow_, objectDoc_);
        if (readExposure) read(ChosenDocument(objectWindow_), objectExposure_);
    }
    if (part == CPrcPhotometry::kStandard || part == 3) {
        Refill(standardWindow_, standardDoc_);
        if (readExposure) read(ChosenDocument(standardWindow_), standardExposure_);
    }
    UpdateTips();
    const auto fill = [](QListWidget* list, CAperture& set, bool standard) {
        // Without the blocker, clear and setCurrentRow would run OnListSelection, which selects
        // marks and redraws views in the middle of the refill.
        QSignalBlocker block(list);
        int selected = -1;
        list->clear();
        for (const std::string& line : PhotometryListLines(set, standard, &selected))
            list->addItem(QString::fromStdString(line));
        if (selected >= 0) list->setCurrentRow(selected);
    };
    // The object has no list. Its single line is written by UpdateResult.
    if (part == CPrcPhotometry::kReject || part == 3) fill(exclude_, tool_.Set(CPrcPhotometry::kReject), false);
    if (part == CPrcPhotometry::kStandard || part == 3) fill(standard_, tool_.Set(CPrcPhotometry::kStandard), true);
    // Comes after the lists are filled, because it colours the rows of the standard list.
    UpdateResult();
    UpdateControls();
}

void CDlgPhotometry::UpdateResult() {
    const PhotometryResult r =
        ComputePhotometry(tool_.Set(CPrcPhotometry::kObject), tool_.Set(CPrcPhotometry::kStandard),
                          tool_.Set(CPrcPhotometry::kReject), Exposure(objectExposure_), Exposure(standardExposure_));
    objectLine_->setText(QString::fromStdString(r.objectLine));
    magnitudeLabel_->setText(QString::fromStdString(r.magnitudeText));
    // Kept for WriteReport, which does not calculate the magnitude again.
    magnitude_ = r.magnitude;
    // A standard star without a usable flux is marked in its line.
    const CAperture& standard = tool_.Set(CPrcPhotometry::kStandard);
    // A row stands for three consecutive items of the set: row 2 covers items 6, 7 and 8, and the
    // third of them is tested here.
    for (int k = 0; k < standard_->count(); ++k) {
        QListWidgetItem* item = standard_->item(k);
        const bool unusable = IsUnusableStandard(standard, 3 * k + 2);
        // An empty brush gives the row its normal colour back once the star is usable again.
        item->setForeground(unusable ? QBrush(Qt::red) : QBrush());
        item->setToolTip(unusable ? QStringLiteral("フラックスが 0 以下のため光度の計算に使いません") : QString());
    }
}

// Buttons for a single star need a current row, while those that delete everything need only a
// filled list. Call this after a change of marks or selection.
void CDlgPhotometry::UpdateControls() {
    const bool ex = exclude_->count() > 0, st = standard_->count() > 0;
    detail_[CPrcPhotometry::kObject]->setEnabled(tool_.Set(CPrcPhotometry::kObject).GetMarkCount() > 0);
    detail_[CPrcPhotometry::kReject]->setEnabled(ex && exclude_->currentRow() >= 0);
    detail_[CPrcPhotometry::kStandard]->setEnabled(st && standard_->currentRow() >= 0);
    excludeDelete_->setEnabled(ex && exclude_->currentRow() >= 0);
    excludeDeleteAll_->setEnabled(ex);
    standardMagnitude_->setEnabled(st && standard_->currentRow() >= 0);
    standardDelete_->setEnabled(st && standard_->currentRow() >= 0);
    standardDeleteAll_->setEnabled(st);
    textOutput_->setEnabled(tool_.Set(CPrcPhotometry::kObject).GetMarkCount() > 0 || ex || st);
}

void CDlgPhotometry::OnTarget(int target) {
    tool_.SetTarget(target);
    UpdateControls();
}

void CDlgPhotometry::OnListSelection(int target) {
    QListWidget* list = target == CPrcPhotometry::kReject ? exclude_ : standard_;
    const int k = list->currentRow();
    // The row is -1 when the list has no selection. The tool's selection then stays as it is and
    // only the buttons are updated.
    if (k >= 0) {
        CAperture& set = tool_.Set(target);
        (void)set.SelectItem(3 * k);
        (void)set.SelectItem(3 * k + 1);
        // The views are redrawn because the selection in the set has changed. Without a bound
        // document there is nothing to redraw.
        if (const CLumivexDoc* doc = target == CPrcPhotometry::kReject ? objectDoc_ : standardDoc_)
            const_cast<CLumivexDoc*>(doc)->UpdateAllViews(0);
    }
    UpdateControls();
}

void CDlgPhotometry::OnDelete(int target, bool all) {
    const bool reject = target == CPrcPhotometry::kReject;
    QListWidget* list = reject ? exclude_ : standard_;
    const int k = list->currentRow();
    // Checked before the question, so the user is not asked to confirm a deletion that has no
    // target.
    if (!all && k < 0) return;
    const char* question =
        reject ? (all ? "除去する恒星のデータをすべて消去します。" : "選択した除去する恒星のデータを消去します。")
               : (all ? "標準星のデータをすべて消去します。" : "選択した標準星のデータを消去します。");
    if (QMessageBox::question(this, windowTitle(), QString::fromUtf8(question),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    CAperture& set = tool_.Set(target);
    if (all)
        set.RemoveAll();
    else
        (void)set.RemoveStar(3 * k);
    // The exposure fields are left alone, since deleting stars does not change the document.
    Refresh(target, false);
    if (const CLumivexDoc* doc = reject ? objectDoc_ : standardDoc_) const_cast<CLumivexDoc*>(doc)->UpdateAllViews(0);
}

void CDlgPhotometry::OnStandardMagnitude() {
    const int k = standard_->currentRow();
    if (k < 0) return;
    CAperture& set = tool_.Set(CPrcPhotometry::kStandard);
    int item = -1;
    // Item numbers count from 1, so row k belongs to number k + 1. The first item with that number
    // stands for the star.
    for (int i = 0; i < set.GetItemCount(); ++i)
        if (set.GetItemNumber(i) == k + 1) {
            item = i;
            break;
        }
    if (item < 0) return;
    CDlgPhotometryStdMag dlg(set.GetStdMagnitude(item), this);
    if (!RunModal(dlg)) return;
    set.SetStdMagnitude(item, dlg.Magnitude());
    Refresh(CPrcPhotometry::kStandard, true);
}

// A supplied runModal replaces the modal loop and has to return true for an accepted dialog.
bool CDlgPhotometry::RunModal(QDialog& dialog) {
    return runModal ? runModal(dialog) : dialog.exec() == QDialog::Accepted;
}

void CDlgPhotometry::OnSettings() {
    // Each target's set has its own settings, so the current target decides which ones are edited.
    CAperture& set = tool_.Set(tool_.GetTarget());
    CDlgPhotometrySetting dlg(set.GetSettings(), this);
    // The marks already placed keep their radii.
    if (RunModal(dlg)) set.SetSettings(dlg.Values());
}

void CDlgPhotometry::OnDetail(int target) {
    // The object has a single star, number 1. For the lists the number is the row plus one.
    int star = 1;
    if (target == CPrcPhotometry::kObject) {
        if (tool_.Set(target).GetMarkCount() == 0) return;
    } else {
        const int k = (target == CPrcPhotometry::kReject ? exclude_ : standard_)->currentRow();
        if (k < 0) return;
        star = k + 1;
    }
    CDlgPhotometryDetail dlg(tool_.Set(target), star, this);
    (void)RunModal(dlg);
}

// quiet suppresses the message box only. A failure is still reported by the return value.
bool CDlgPhotometry::WriteReport(const std::string& path, bool quiet) {
    PhotometryReportInput in;
    in.magnitude = magnitude_;
    in.object = &tool_.Set(CPrcPhotometry::kObject);
    in.reject = &tool_.Set(CPrcPhotometry::kReject);
    in.standard = &tool_.Set(CPrcPhotometry::kStandard);
    // Taken from the bound documents. With none bound, the image pointer is null.
    in.objectImage = ImageOf(objectDoc_);
    in.standardImage = ImageOf(standardDoc_);
    in.tObject = Exposure(objectExposure_);
    in.tStandard = Exposure(standardExposure_);
    in.highPrecision = ReadPhotometryHighPrecision();
    int error = 0;
    if (WritePhotometryReport(path, in, &error)) return true;
    if (!quiet)
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(PhotometryWriteFailureText(path, error)));
    return false;
}

void CDlgPhotometry::OnTextOutput() {
    const QString name = QStringLiteral("result%1.txt").arg(reportCounter_);
    const QString path = QFileDialog::getSaveFileName(this, QString(), name, QStringLiteral("テキストファイル(*.txt)"));
    if (path.isEmpty()) return;
    // The counter moves on only after a successful write, so a cancelled or failed output offers
    // the same file name next time.
    if (WriteReport(path.toStdString())) ++reportCounter_;
}

bool CDlgPhotometry::Ask(const char* question, bool okCancel) {
    // A supplied answer function replaces the message box, and okCancel then has no effect.
    if (answer) return answer(question);
    const auto yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const auto no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
    // Anything but the confirming button counts as no, including closing the box.
    return QMessageBox::question(this, windowTitle(), QString::fromUtf8(question), yes | no) == yes;
}

// Returns true when the document may close. Nothing is discarded here: the marks go when
// OnCloseDocument is called.
bool CDlgPhotometry::QueryCloseDocument(const CLumivexDoc* doc) {
    const bool object =
        doc != nullptr && doc == ShownDocument(false) && tool_.Set(CPrcPhotometry::kReject).GetMarkCount() > 0;
    const bool standard =
        doc != nullptr && doc == ShownDocument(true) && tool_.Set(CPrcPhotometry::kStandard).GetMarkCount() > 0;
    if (!object && !standard) return true;
    return Ask("測定結果を削除して、別ウィンドウを測定しますか？", false);
}

void CDlgPhotometry::reject() {
    const bool marks = tool_.Set(CPrcPhotometry::kObject).GetMarkCount() > 0 ||
                       tool_.Set(CPrcPhotometry::kReject).GetMarkCount() > 0 ||
                       tool_.Set(CPrcPhotometry::kStandard).GetMarkCount() > 0;
    // Answering no leaves the dialog open with all marks in place.
    if (marks && !Ask("測定結果を削除して、光度測定を終了しますか？", false)) return;
    for (const int t : {CPrcPhotometry::kObject, CPrcPhotometry::kReject, CPrcPhotometry::kStandard})
        tool_.Set(t).RemoveAll();
    // Redrawn after the sets are emptied, so that the views no longer show the marks. Either
    // document may be null.
    for (const CLumivexDoc* doc : {objectDoc_, standardDoc_})
        if (doc != nullptr) const_cast<CLumivexDoc*>(doc)->UpdateAllViews(0);
    Refresh(3, false);
    CQorDialog::reject();  // hidden, not destroyed
}

void CDlgPhotometry::OnCloseDocument(const CLumivexDoc* doc) {
    if (doc == nullptr) return;
    // The shown document is tested as well as the bound one, because a chooser can display a
    // window that was never bound.
    if (doc == objectDoc_ || doc == ShownDocument(false)) {
        ForgetMarks(false);
        objectDoc_ = nullptr;
    }
    if (doc == standardDoc_ || doc == ShownDocument(true)) {
        ForgetMarks(true);
        standardDoc_ = nullptr;
    }
    // The closing window is still listed by the program: the choosers
    // leave it out, and the windows they then show are the bound ones.
    closing_ = doc;
    // Must run while closing_ is set, or the choosers would offer the closing document again.
    Refresh(3, true);
    // Reset at once, since a later refill would otherwise go on leaving out whatever document has
    // this address.
    closing_ = nullptr;
    // Read after the refresh, when the choosers have moved on to a remaining window. With none
    // left, both bindings become null.
    objectDoc_ = ShownDocument(false);
    standardDoc_ = ShownDocument(true);
}

// --- The tool with its window ---

PhotometryWindowTool::PhotometryWindowTool() = default;

// Qt deletes a dialog that has a parent along with that parent, so only one without a parent is
// deleted here.
PhotometryWindowTool::~PhotometryWindowTool() {
    if (dialog_ != nullptr && dialog_->parent() == nullptr) delete dialog_.data();
}

void PhotometryWindowTool::Start() {
    CPrcPhotometry::Start();
    // Created once. Later starts reuse the dialog, which closing merely hides.
    if (dialog_ == nullptr) dialog_ = new CDlgPhotometry(*this, parent_);
}

void PhotometryWindowTool::Show(const CLumivexDoc* doc) {
    CPrcPhotometry::Show(doc);
    // A visible dialog keeps its documents, so showing it again does not replace the user's
    // choice.
    if (dialog_ == nullptr || dialog_->isVisible()) return;
    // Both windows start on the same document. They are bound before Refresh, which selects the
    // bound documents and reads their exposures.
    dialog_->SetObjectDocument(doc);
    dialog_->SetStandardDocument(doc);
    dialog_->show();
    dialog_->Refresh(3, true);
}

void PhotometryWindowTool::Hide() {
    if (dialog_ != nullptr) dialog_->hide();
}

bool PhotometryWindowTool::IsVisible() const { return dialog_ != nullptr && dialog_->isVisible(); }

void PhotometryWindowTool::OnCloseDocument(const CLumivexDoc* doc) {
    CPrcPhotometry::OnCloseDocument(doc);
    // Passed on to a hidden dialog too, as its bindings would otherwise still point to the closed
    // document.
    if (dialog_ != nullptr) dialog_->OnCloseDocument(doc);
}

void PhotometryWindowTool::RefreshImageLists() {
    // A hidden dialog can be skipped, because Show refreshes everything. Typed exposures are kept.
    if (IsVisible()) dialog_->Refresh(3, false);
}

bool PhotometryWindowTool::QueryCloseDocument(const CLumivexDoc* doc) const {
    // A hidden dialog never holds up closing a document.
    return !IsVisible() || dialog_->QueryCloseDocument(doc);
}

// The target argument is not needed, since SetTargetDocument asks the tool for the current one.
// False means the user kept the marks of the other window.
bool PhotometryWindowTool::AcceptTarget(int /*target*/, CDocView* view) {
    const CLumivexDoc* doc = view != nullptr ? view->GetDoc() : nullptr;
    if (dialog_ == nullptr || doc == nullptr) return true;
    return dialog_->SetTargetDocument(doc);
}

void PhotometryWindowTool::RefreshPart(int target) {
    // Exposures are not read again, so a time typed by the user outlasts changes to the marks.
    if (dialog_ != nullptr) dialog_->Refresh(target, false);
}

}  // namespace lumivex
