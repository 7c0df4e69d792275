/*
 * Drives a list of image frames through alignment, evaluation, stacking and saving, and draws a
 * preview into a work document while doing so. Frames live in set_ and are addressed by their
 * index there; list_ maps the rows on screen to those indices, so it has to be built before a row
 * is translated. Long runs pump the event queue, so handlers can be entered while one is going on:
 * state_ tells which run is active, and a second click on its button asks it to stop. After a
 * change the handlers usually rebuild the table and then restart the preview. The preview
 * overwrites the pixels of its document, so a copy is taken beforehand and put back on leaving.
 */
#include "qordbt/qt/DlgBatchStack.h"

#include "qordbt/BatchAligner.h"
#include "qordbt/BatchPreview.h"
#include "qordbt/BatchStacker.h"
#include "qordbt/BatchText.h"
#include "qordbt/qt/DlgBatchStackSave.h"

#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/QorDoc.h"
#include "platform/FreeName.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/ResScale.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorStyle.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <set>
#include <tuple>

namespace lumivex::bt {

namespace {

constexpr const char* kCaption = "コンポジット：バッチ";
constexpr const char* kAlignCaption = "位置合わせ実行(&E)";
constexpr const char* kCompositCaption = "コンポジット実行(&C)";
constexpr const char* kEvalCaption = "評価値計算(&U)";
constexpr const char* kEvalAbortCaption = "評価中止(&U)";

QString Text(int id) { return QString::fromStdString(LoadString(id)); }

// Negative counts are shown as 0. The buffer has room for the largest int: 2 bytes before the
// number, 10 digits, 3 bytes for the counter character in UTF-8, 2 bytes after it and the
// terminator make 18 of 32.
QString CountLabel(int count) {
    char text[32];
    std::snprintf(text, sizeof text, "[ %d枚 ]", count < 0 ? 0 : count);
    return QString::fromUtf8(text);
}

// Handed to set_ and state_ as their event pump. User input is not filtered out, which is what
// lets the abort click arrive during a run; it also means that slots of this dialog can run in the
// middle of a loop. One call spends about 10 ms at most on pending events.
void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

// The marking tools' pictures, 16 pixels square times the UI scale: a
// cross-hair on a star, or a ring round a patch of sky.
QIcon MarkerIcon(const QWidget* widget, bool sky) {
    const Size size = CResScale(16, 16, 0).GetImageSize(LogicalDpiOf(widget), 0);
    QPixmap picture(size.cx, size.cy);
    // A new pixmap has undefined contents, so it is cleared before the antialiased shapes are
    // blended onto it.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given in a 16 by 16 grid centred on (8, 8) and stretched to the real
    // size. With a 32 pixel picture the factor is 2, and the dot from 5 to 11 covers pixels 10 to
    // 22.
    p.scale(size.cx / 16.0, size.cy / 16.0);
    if (sky) {
        p.setPen(QPen(QColor(40, 90, 200), 1.5));
        p.setBrush(QColor(40, 90, 200, 60));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 170, 20));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        p.setPen(QPen(QColor(60, 60, 60), 1.0));
        p.drawLine(QLineF(8, 0.5, 8, 4));
        p.drawLine(QLineF(8, 12, 8, 15.5));
        p.drawLine(QLineF(0.5, 8, 4, 8));
        p.drawLine(QLineF(12, 8, 15.5, 8));
    }
    // Painting ends before the pixmap is handed to the icon, so that the icon does not share a
    // picture with an active painter.
    p.end();
    return QIcon(picture);
}

}  // namespace

// set_ is built from the member manager_, because the parameter has already been moved from. This
// relies on manager_ being declared before set_ in the class, as members are initialised in
// declaration order.
CDlgBatchStack::CDlgBatchStack(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorPreviewDialog(11008, parent), manager_(std::move(manager)), set_(manager_) {
    setWindowTitle(QString::fromUtf8(kCaption));
    set_.SetRegKey(kBatchStackSection);
    set_.SetRegKeyFolderExpand("FolderExpand_AddFile");
    set_.SetEventPump(Pump);
    state_.SetEventPump(Pump);
    // Lets the set ask for files without knowing the file dialog. The lambda holds its own copy of
    // the manager pointer and does not use the dialog; a cancelled choice comes back as an empty
    // list.
    set_.SetFileChooser([m = manager_](int, const std::string& key, const std::string& expandKey) {
        CFileDlgEx::tagFileOpenParam param;
        param.bMultiSelect = 1;
        param.strRegKey = key;
        param.strRegValue = expandKey;
        CFileDlgEx front(m);
        if (!front.FileOpenDialog(&param)) return std::vector<std::string>{};
        return param.arrFile;
    });

    model_ = new CBatchStackTableModel(list_, this);
    view_ = new CBatchStackListView(this);
    view_->setObjectName("list");
    view_->SetListModel(model_);
    view_->setMinimumSize(900, 260);
    rows_ = new QLabel(CountLabel(0), this);
    checked_ = new QLabel(CountLabel(0), this);
    toggle_ = new QPushButton(QString::fromUtf8("チェック切替(&T)"), this);
    add_ = new QPushButton(QString::fromUtf8("ファイル追加(&A)..."), this);
    eval_ = new QPushButton(QString::fromUtf8(kEvalCaption), this);

    starTool_ = new QToolButton(this);
    skyTool_ = new QToolButton(this);
    const Size iconSize = CResScale(16, 16, 0).GetImageSize(LogicalDpiOf(this), 0);
    // Both tools share this setup and differ in the sky flag alone, which the click handler
    // captures by value and which also picks the icon.
    for (auto [tool, name, tip, sky] : {std::tuple{starTool_, "starTool", "恒星指定ツール", false},
                                        {skyTool_, "skyTool", "スカイ指定ツール", true}}) {
        tool->setObjectName(name);
        tool->setToolTip(QString::fromUtf8(tip));
        tool->setIcon(MarkerIcon(this, sky));
        tool->setIconSize(QSize(iconSize.cx, iconSize.cy));
        connect(tool, &QToolButton::clicked, this, [this, sky] { (void)OnMarkerTool(sky); });
    }
    fwhm_ = new QLabel(this);
    skySigma_ = new QLabel(this);
    fwhm_->setObjectName("fwhmTotal");
    skySigma_->setObjectName("skySigmaTotal");
    // These two labels stay empty until a marker is measured; the minimum width reserves their
    // place in the row.
    fwhm_->setMinimumWidth(60);
    skySigma_->setMinimumWidth(60);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(rows_);
    listRow->addWidget(checked_);
    listRow->addStretch();
    listRow->addWidget(starTool_);
    listRow->addWidget(skyTool_);
    listRow->addWidget(new QLabel("FWHM:", this));
    listRow->addWidget(fwhm_);
    listRow->addWidget(new QLabel(QString::fromUtf8("Sky σ:"), this));
    listRow->addWidget(skySigma_);
    listRow->addWidget(toggle_);
    listRow->addWidget(add_);
    listRow->addWidget(eval_);

    auto* alignBox = new QGroupBox(QString::fromUtf8("位置合わせ"), this);
    alignMethod_ = new QComboBox(alignBox);
    // The position in the combo box is used as the method number everywhere in this dialog, for
    // instance when it is compared with REF_POINT, so the entries have to be added from 0 upwards
    // without gaps.
    for (int m = 0; m < kImageSetAlignMethods; ++m)
        alignMethod_->addItem(QString::fromStdString(CAlignment::GetString(m)));
    align_ = new QPushButton(QString::fromUtf8(kAlignCaption), alignBox);
    alignSettings_ = new QPushButton(QString::fromUtf8("設定(&S)..."), alignBox);
    auto* alignLayout = new QHBoxLayout(alignBox);
    auto* alignLabel = new QLabel(QString::fromUtf8("方法(&M):"), alignBox);
    alignLabel->setBuddy(alignMethod_);
    alignLayout->addWidget(alignLabel);
    alignLayout->addWidget(alignMethod_, 1);
    alignLayout->addWidget(alignSettings_);
    alignLayout->addWidget(align_);

    // The manual correction of the focused frame.
    auto* individualBox = new QGroupBox(QString::fromUtf8("個別補正"), this);
    individual_ = individualBox;
    auto* pad = new QGridLayout;
    // The position in this table is the direction number passed to ManualCorrection::Move: 0 up, 1
    // down, 2 right, 3 left. Swapping entries would change what a button does, whereas row and
    // column only place it in the pad.
    const struct {
        Qt::ArrowType arrow;
        int row, column;
        const char* name;
    } arrows[] = {{Qt::UpArrow, 0, 1, "padUp"},
                  {Qt::DownArrow, 2, 1, "padDown"},
                  {Qt::RightArrow, 1, 2, "padRight"},
                  {Qt::LeftArrow, 1, 0, "padLeft"}};
    for (int direction = 0; direction < 4; ++direction) {
        auto* button = new QToolButton(individualBox);
        button->setArrowType(arrows[direction].arrow);
        button->setObjectName(arrows[direction].name);
        // A button held down repeats its clicked signal, and each repeat takes one more step
        // through OnDirection, including a redraw of the preview.
        button->setAutoRepeat(true);
        pad->addWidget(button, arrows[direction].row, arrows[direction].column);
        connect(button, &QToolButton::clicked, this,
                [this, direction] { OnDirection(direction, QApplication::keyboardModifiers()); });
    }
    // The boxes round to two decimals, so an offset of 1.236 put into one reads back as 1.24.
    // UpdateMove takes its values from the boxes and so works with the rounded ones.
    auto edit = [individualBox](const char* name) {
        auto* e = new QDoubleSpinBox(individualBox);
        e->setObjectName(name);
        e->setRange(-100000.0, 100000.0);
        e->setDecimals(2);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return e;
    };
    editX_ = edit("editX");
    editY_ = edit("editY");
    editRot_ = edit("editRotation");
    // Serves as a pair of arrows beside the rotation box. Its own value is no angle: the handler
    // connected below looks only at how far it moved, and the wide range keeps the arrows from
    // running into an end.
    rotSpin_ = new QSpinBox(individualBox);
    rotSpin_->setObjectName("rotationSpin");
    rotSpin_->setRange(-1000000, 1000000);
    rotSpin_->setMaximumWidth(22);
    auto* hint = new QLabel(QString::fromUtf8("+Shift：10\n+Ctrl：0.1"), individualBox);
    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel("X:", individualBox), 0, 0);
    edits->addWidget(editX_, 0, 1);
    edits->addWidget(new QLabel("Y:", individualBox), 1, 0);
    edits->addWidget(editY_, 1, 1);
    edits->addWidget(new QLabel(QString::fromUtf8("回転:"), individualBox), 2, 0);
    edits->addWidget(editRot_, 2, 1);
    edits->addWidget(rotSpin_, 2, 2);
    auto* individualLayout = new QHBoxLayout(individualBox);
    individualLayout->addLayout(pad);
    individualLayout->addLayout(edits);
    individualLayout->addWidget(hint);
    individualLayout->addStretch();

    auto* displayBox = new QGroupBox(QString::fromUtf8("表示"), this);
    display_ = displayBox;
    auto* displayLayout = new QVBoxLayout(displayBox);
    for (const char* text : {"個別画像", "加算平均", "差の絶対値"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), displayBox);
        radio->setObjectName(QString("display%1").arg(modes_.size()));
        // The number of radio buttons made so far is the display mode of this one, so it has to be
        // read before push_back: the three become modes 0, 1 and 2, named display0 to display2.
        // SetDisplayMode uses the same number to find the button again.
        const int mode = int(modes_.size());
        connect(radio, &QRadioButton::clicked, this, [this, mode] { SetDisplayMode(mode); });
        radio->setMinimumWidth(radio->sizeHint().width() + 12);  // room for the whole label
        displayLayout->addWidget(radio);
        modes_.push_back(radio);
    }
    // setChecked does not emit clicked, so this marks the first mode without starting a preview
    // from the constructor.
    modes_[0]->setChecked(true);
    displayLayout->addStretch();

    auto* compBox = new QGroupBox(QString::fromUtf8("コンポジット"), this);
    method_ = new QComboBox(compBox);
    // The position in the box is stored as settings_.method and handed to the stacker: 0 add, 1
    // average, 2 sigma, 3 median. Reordering the entries would change the meaning of stored
    // settings.
    for (int id : {IDS_METHOD_ADD, IDS_METHOD_AVERAGE, IDS_METHOD_SIGMA, IDS_METHOD_MEDIAN}) method_->addItem(Text(id));
    sigma_ = new QDoubleSpinBox(compBox);
    sigma_->setRange(0.1, 10.0);
    sigma_->setSingleStep(0.1);
    sigma_->setDecimals(2);
    interp_ = new QComboBox(compBox);
    // Here too the position is the value: it is cast back to CInterp::Method when previewing and
    // stacking.
    for (int m = 0; m <= 4; ++m) interp_->addItem(QString::fromStdString(CInterp::GetString(CInterp::Method(m))));
    composit_ = new QPushButton(QString::fromUtf8(kCompositCaption), compBox);
    auto* compLayout = new QGridLayout(compBox);
    compLayout->addWidget(new QLabel(QString::fromUtf8("方法:"), compBox), 0, 0);
    compLayout->addWidget(method_, 0, 1);
    compLayout->addWidget(new QLabel(QString::fromUtf8("閾値 (σ):"), compBox), 0, 2);
    compLayout->addWidget(sigma_, 0, 3);
    compLayout->addWidget(new QLabel(QString::fromUtf8("補間:"), compBox), 1, 0);
    compLayout->addWidget(interp_, 1, 1);
    compLayout->addWidget(composit_, 1, 3);

    save_ = new QPushButton(QString::fromUtf8("位置合わせした各画像を保存(&F)..."), this);
    save_->setObjectName("saveAligned");
    // The button shows an abort text during a run, so its normal text is kept here for EndRun to
    // put back. The align and stack buttons are treated likewise further down.
    saveCaption_ = save_->text();
    connect(save_, &QPushButton::clicked, this, [this] { OnSaveAligned(); });
    close_ = new QPushButton(QString::fromUtf8("閉じる"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(save_);
    bottom->addStretch();
    bottom->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(listRow);
    layout->addWidget(alignBox);
    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(individualBox, 1);
    frameRow->addWidget(displayBox);
    layout->addLayout(frameRow);
    layout->addWidget(compBox);
    layout->addLayout(bottom);
    for (auto [w, name] : {std::pair<QWidget*, const char*>{rows_, "rows"},
                           {checked_, "checked"},
                           {toggle_, "toggle"},
                           {add_, "add"},
                           {eval_, "eval"},
                           {alignMethod_, "alignMethod"},
                           {align_, "align"},
                           {alignSettings_, "alignSettings"},
                           {individualBox, "individual"},
                           {method_, "method"},
                           {sigma_, "sigma"},
                           {interp_, "interpolation"},
                           {composit_, "composit"},
                           {close_, "close"}})
        w->setObjectName(name);
    alignCaption_ = align_->text();
    compositCaption_ = composit_->text();

    connect(toggle_, &QPushButton::clicked, this, [this] { OnToggleChecks(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAddFiles(); });
    connect(eval_, &QPushButton::clicked, this, [this] { OnEvaluate(); });
    connect(align_, &QPushButton::clicked, this, [this] { OnRunAlign(); });
    connect(alignSettings_, &QPushButton::clicked, this, [this] { OnAlignSettings(); });
    // valueChanged is emitted for changes made by code as well as by the user. Code that fills
    // these boxes therefore blocks their signals, or it would apply a correction by accident.
    for (QDoubleSpinBox* e : {editX_, editY_, editRot_})
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { UpdateMove(); });
    connect(rotSpin_, &QSpinBox::valueChanged, this, [this](int value) {
        // Turns the box's running value into a step. A click up from 4 to 5 gives a delta of 1,
        // and OnRotationSpin receives -1; a click down from 5 to 4 gives it 1.
        const int delta = value - rotSpinValue_;
        rotSpinValue_ = value;
        // Up turns the frame by the step, as the pad's up moves it.
        OnRotationSpin(-delta, QApplication::keyboardModifiers());
    });
    connect(composit_, &QPushButton::clicked, this, [this] { OnRunComposit(); });
    connect(close_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto changed = [this] {
        (void)DoDataExchange(true);
        // The exchange before this call matters: UpdateStatus reads the stacking method from
        // settings_, not from the combo box, to decide whether the sigma threshold is available.
        UpdateStatus();
    };
    connect(method_, &QComboBox::currentIndexChanged, this, changed);
    // Interpolation goes into the computation of the preview, so a change redraws it. The stacking
    // method and the sigma value do not, and their boxes are connected to the plain handler.
    connect(interp_, &QComboBox::currentIndexChanged, this, [this, changed] {
        changed();
        RestartPreview();
    });
    connect(alignMethod_, &QComboBox::currentIndexChanged, this, [this](int method) { OnAlignMethodChanged(method); });
    connect(sigma_, &QDoubleSpinBox::valueChanged, this, changed);
    // The model reports through the second argument whether the change calls for a new preview;
    // the count and the buttons are refreshed either way.
    connect(model_, &CBatchStackTableModel::checkChanged, this, [this](int, bool restart) {
        checked_->setText(CountLabel(list_.CheckedCount()));
        UpdateStatus();
        if (restart) RestartPreview();
    });
    // A click in the reference column asks to make that frame the reference. The status is
    // refreshed even if the user declines.
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == kColumnReference) ChangeReference(index.row());
        UpdateStatus();
    });
    // Setting a model gives a view a new selection model, so this connection has to come after the
    // model is set. A mere move of the focus redraws the preview in the single-frame mode but not
    // in the other two.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        ShowAlignInfo(FocusedIndex());
        UpdateStatus();
        if (displayMode_ == kPreviewSource) RestartPreview();
    });
}

CDlgBatchStack::~CDlgBatchStack() = default;

// The preview never follows an image window activated meanwhile: every
// other open window is a frame of the list (or a result), and the stack
// reads a frame's pixels from its document.
CLumivexDocInterface* CDlgBatchStack::GetWorkDocument() const { return madeDoc_ ? madeDoc_ : GetDoc(); }

// The index counts successful stacking runs from 0 in the order they finished. An index outside
// that range gives null.
void* CDlgBatchStack::GetResultDoc(int index) {
    if (index < 0 || index >= static_cast<int>(results_.size())) return nullptr;
    return results_[std::size_t(index)];
}

// A null section falls back to this dialog's own. Saving writes settings_ as it stands and does
// not look at the controls, so DoDataExchange(true) must have run after the last change for it to
// be stored.
void CDlgBatchStack::UpdateRegistry(int bSave, const char* section) {
    CQorPreviewDialog::UpdateRegistry(bSave, section ? section : kBatchStackSection);
    if (bSave)
        (void)settings_.Save();
    else
        settings_.Load();
}

bool CDlgBatchStack::DoDataExchange(bool save) {
    if (save) {
        settings_.method = method_->currentIndex();
        settings_.interpolation = interp_->currentIndex();
        settings_.sigma = sigma_->value();
    } else {
        // Without the blockers, setting the first box would run the changed handler, which copies
        // the controls back into settings_. With a loaded interpolation of 3 and the second box
        // still at 0, the 3 would be overwritten before it was shown.
        const QSignalBlocker b1(method_), b2(interp_), b3(sigma_);
        method_->setCurrentIndex(settings_.method);
        interp_->setCurrentIndex(settings_.interpolation);
        sigma_->setValue(settings_.sigma);
    }
    return true;
}

bool CDlgBatchStack::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // No live preview in this window yet: the base's switch stays hidden.
    if (PreviewCheckBox()) PreviewCheckBox()->hide();
    (void)DoDataExchange(false);
    // Notes the alignment settings as they are when the dialog opens. RunAlign passes this same
    // record to the aligner.
    changes_.Take(AlignSettingValues::Read(active_.get()));
    set_.CollectImage();
    // The working document is never one of the frames.
    if (CLumivexDocInterface* work = GetWorkDocument())
        for (int i = 0; i < set_.GetSize(); ++i)
            if (set_.GetAt(i).pDoc == work) {
                // Deleting moves the later entries down by one, so the search ends with the first
                // match instead of going on with a stale index.
                set_.DeleteImage(i);
                break;
            }
    if (set_.GetSize() > 0) {
        // The active image becomes the reference if it is among the frames; otherwise the first
        // row as listed does, which need not be entry 0 of the set. The list must be built before
        // row 0 can be translated, and the reference must be set before CollectAlign, which does
        // nothing without one.
        int ref = set_.SearchImage(active_.get());
        list_.Build();
        if (ref < 0) ref = list_.ModelIndex(0);
        set_.SetRefIdx(ref);
        (void)CollectAlign();
        Rebuild(ref);
    } else {
        Rebuild(-1);
    }
    RestartPreview();
    close_->setFocus();
    // Queued, so that the message box opens from the event loop after this method has returned and
    // not in the middle of the initialisation.
    QMetaObject::invokeMethod(
        this, [this] { OnFlowEditingNotice(); }, Qt::QueuedConnection);
    return focus;
}

void CDlgBatchStack::OnDestroy() {
    CQorPreviewDialog::OnDestroy();
    set_.ClearImage();
}

// Takes an index into set_, not a row; -1 selects nothing. The row is looked up after Build
// because the frame may have moved. Setting the current row can trigger the currentRowChanged
// handler, which fills the correction boxes and, in the single-frame mode, restarts the preview.
void CDlgBatchStack::Rebuild(int selectModel) {
    list_.Build();
    model_->Reset();
    view_->FitColumns();
    const int row = list_.RowOf(selectModel);
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, kColumnName));
        view_->scrollTo(model_->index(row, kColumnName));
    }
    rows_->setText(CountLabel(list_.RowCount()));
    checked_->setText(CountLabel(list_.CheckedCount()));
    UpdateStatus();
}

int CDlgBatchStack::FocusedRow() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// With no current row this asks list_ for row -1. The callers here test for a negative result, so
// ModelIndex has to answer such a row with one.
int CDlgBatchStack::FocusedIndex() const { return list_.ModelIndex(FocusedRow()); }

// Sets the controls from the list's state, the focused row and the stacking method. During a run
// it stops after updating the model, or it would enable controls that BeginRun has locked.
void CDlgBatchStack::UpdateStatus() {
    const bool evaluating = state_.IsRunning(kRunEval);
    const BatchStackEnabling e = list_.Enabling(FocusedRow(), evaluating, settings_.method);
    model_->SetFocusState(FocusedRow(), displayMode_);
    if (state_.IsBusy()) return;  // the running operation holds the controls
    view_->setEnabled(e.list);
    toggle_->setEnabled(e.list);
    eval_->setEnabled(e.list);
    // Adding files stays possible with an empty list, as that is how the list gets its first
    // frame.
    add_->setEnabled(true);
    alignMethod_->setEnabled(e.alignGroup);
    alignSettings_->setEnabled(e.alignGroup);
    individual_->setEnabled(e.individual);
    display_->setEnabled(e.list);
    starTool_->setEnabled(e.list);
    skyTool_->setEnabled(e.list);
    method_->setEnabled(e.alignGroup);
    interp_->setEnabled(e.alignGroup);
    // Needs both a list that can be run and an alignment method the aligner supports; the stack
    // and save buttons depend on the list alone.
    align_->setEnabled(e.runButtons && CanAlign(alignMethod_->currentIndex()));
    composit_->setEnabled(e.runButtons);
    save_->setEnabled(e.runButtons);
    sigma_->setEnabled(e.sigmaThreshold);
    close_->setEnabled(true);
}

// Switches the controls together and leaves the exception enabled whatever the flag says; pass
// null for no exception. Disabling the two group boxes also disables the controls inside them. A
// new control must be entered here, or it stays usable during a run.
void CDlgBatchStack::SetControlsEnabled(bool enabled, QPushButton* except) {
    for (QWidget* w : std::initializer_list<QWidget*>{view_, toggle_, add_, eval_, starTool_, skyTool_, alignMethod_,
                                                      alignSettings_, align_, individual_, display_, method_, sigma_,
                                                      interp_, composit_, save_, close_})
        if (w != except) w->setEnabled(enabled);
    if (except) except->setEnabled(true);
}

// The run is registered before the controls are locked, so that an UpdateStatus arriving from now
// on leaves them alone. The given button stays enabled and becomes the abort button.
void CDlgBatchStack::BeginRun(int run, QPushButton* button) {
    (void)state_.Begin(run);
    SetControlsEnabled(false, button);
    button->setText(Text(IDS_ABORT));
}

void CDlgBatchStack::EndRun(int run) {
    // Has to come first: UpdateStatus returns early while a run is registered, and the controls
    // would not be set to match the list.
    state_.End(run);
    align_->setText(alignCaption_);
    composit_->setText(compositCaption_);
    save_->setText(saveCaption_);
    eval_->setText(QString::fromUtf8(kEvalCaption));
    // Enables everything that was locked; UpdateStatus then disables again what the present list
    // does not allow. Called the other way round, this would undo those decisions.
    SetControlsEnabled(true, nullptr);
    UpdateStatus();
    QApplication::beep();
}

void CDlgBatchStack::OnToggleChecks() {
    std::vector<int> rows;
    // The rows are copied as plain numbers before the model is reset, because a reset makes its
    // old indexes invalid and clears the selection.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows.push_back(index.row());
    if (rows.empty()) return;
    list_.ToggleChecks(rows);
    model_->Reset();
    checked_->setText(CountLabel(list_.CheckedCount()));
    UpdateStatus();
    if (set_.GetRefIdx() >= 0) RestartPreview();
}

void CDlgBatchStack::OnAddFiles() {
    const bool wasEmpty = set_.GetSize() == 0;
    // When nothing was taken the table is still rebuilt, but the preview is left as it is.
    if (!set_.SelectFile(0)) {
        Rebuild(set_.GetRefIdx());
        return;
    }
    if (wasEmpty) {
        // The row map dates from before the files were added, so it is rebuilt before row 0 is
        // used to pick the first reference.
        list_.Build();
        set_.SetRefIdx(list_.ModelIndex(0));
        if (!GetWorkDocument() && !MakeDoc()) {
            // Without a document to draw into, the frames just added are dropped and the reference
            // goes back to -1, which returns the dialog to its empty state.
            set_.ClearImage();
            while (set_.GetSize() > 0) set_.DeleteImage(0);
            set_.SetRefIdx(-1);
        }
    }
    Rebuild(set_.GetRefIdx());
    RestartPreview();
}

// Creates a work document with the bit depth, size and plane count of the first listed frame, for
// a dialog that was opened without one. Returns 0 when the list is empty, the frame's image cannot
// be had or the document cannot be made; madeDoc_ and the reference are then unchanged.
int CDlgBatchStack::MakeDoc() {
    if (list_.RowCount() == 0) return 0;
    const int first = list_.ModelIndex(0);
    const auto image = set_.GetImage(first, 0, nullptr, nullptr, 0);
    if (!image) return 0;
    CLumivexDocInterface* doc = nullptr;
    CQorDoc::ImagePtr made;
    if (!CQorDoc::MakeNewDocument(manager_, image->GetBitsPixel(), image->GetWidth(), image->GetHeight(),
                                  image->GetPlanes(), QORDOC_IMAGEREAD_NORMAL, "New.fts", &doc, made, 1) ||
        !doc || !made)
        return 0;
    made->SetOrgFileName(std::string("New.fts"));
    // Takes the display levels over plane by plane. A plane the frame does not have uses those of
    // plane 0: with a one-plane frame, planes 1 and 2 would both take them from there.
    for (int q = 0; q < made->GetPlanes(); ++q)
        (void)made->SetLevel(q, image->GetLevelMin(q < image->GetPlanes() ? q : 0),
                             image->GetLevelMax(q < image->GetPlanes() ? q : 0));
    doc->UpdateAllViews(0);
    // From here on GetWorkDocument answers with this document in preference to GetDoc().
    madeDoc_ = doc;
    set_.SetRefIdx(first);
    return 1;
}

// Takes a row on screen. Offsets are measured against the reference, so a new one makes the
// existing results meaningless and they are cleared for the whole set; hence the question
// beforehand, which confirm = false skips.
void CDlgBatchStack::ChangeReference(int row, bool confirm) {
    const int index = list_.ModelIndex(row);
    if (index < 0 || state_.IsBusy()) return;
    if (confirm && ShowMessage("基準画像を変更します。\n\n算出済みの位置合わせ結果は初期化されます。",
                               MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    set_.SetRefIdx(index);
    for (int i = 0; i < set_.GetSize(); ++i) {
        SImageSetItem& item = set_.GetAt(i);
        item.dX = item.dY = item.dRot = 0;
        item.bAligned = 0;
        // The results stored per method go as well. Otherwise switching the method would bring
        // back offsets that belong to the old reference.
        if (item.pCache) item.pCache->alignCache = {};
    }
    // Reference-point results follow directly from the points, so they can be recomputed at once;
    // the other methods need a new run.
    if (alignMethod_->currentIndex() == CAlignment::REF_POINT) (void)CollectAlign();
    Rebuild(index);
    RestartPreview();
}

// Computes offsets from the reference points already set on the frames, without an alignment run.
// Returns 0 when there is no valid reference or its image cannot be had, and 1 otherwise, even if
// not one frame had points.
int CDlgBatchStack::CollectAlign() {
    const int ref = set_.GetRefIdx();
    if (ref < 0 || ref >= set_.GetSize()) return 0;
    const auto refImage = set_.GetImage(ref, 0, nullptr, nullptr, settings_.bufferImageFile ? 1 : 0);
    if (!refImage) return 0;
    for (int i = 0; i < set_.GetSize(); ++i) {
        // Items without points keep what they have.
        if (set_.GetStdPtNum(i) == 0) continue;
        SImageSetItem& item = set_.GetAt(i);
        double dx = 0, dy = 0, rot = 0;
        // The reference is not fitted against itself; it keeps the zeros and still counts as
        // aligned.
        if (i != ref) (void)set_.GetFitPrm(i, refImage.get(), dx, dy, rot);
        // The fit goes through Negated before it is stored, here and in OnViewMessage alike. Both
        // places must use the same sign, or a frame would jump when its points are updated.
        item.dX = BatchAligner::Negated(dx);
        item.dY = BatchAligner::Negated(dy);
        item.dRot = BatchAligner::Negated(rot);
        item.bAligned = 1;
        set_.SaveAlignCache(CAlignment::REF_POINT, i);
    }
    return 1;
}

bool CDlgBatchStack::CanAlign(int method) { return BatchAligner::Supports(method); }

// Each method keeps its own results: a switch shows what the method last
// computed; the reference-point results follow the points as they are now.
void CDlgBatchStack::OnAlignMethodChanged(int method) {
    (void)DoDataExchange(true);
    // The settings are read even during a run, but the frames are left alone then, because the
    // running loop is working on them.
    if (state_.IsBusy()) return;
    for (int i = 0; i < set_.GetSize(); ++i) {
        SImageSetItem& item = set_.GetAt(i);
        item.dScale = 1.0;
        // The two measures were taken through the previous method's offsets and no longer fit once
        // those are replaced.
        item.dFwhm = item.dSkySigma = 0;
    }
    // Stored results are loaded first and the points applied on top: a frame with points gets a
    // fresh fit, one without keeps what was loaded.
    set_.LoadAlignCache(method);
    if (method == CAlignment::REF_POINT) (void)CollectAlign();
    // Read before Rebuild, which resets the model and with it the current row. Without a focused
    // row the reference is selected.
    const int focused = FocusedIndex();
    Rebuild(focused >= 0 ? focused : set_.GetRefIdx());
    ShowAlignInfo(FocusedIndex());
    RestartPreview();
}

void CDlgBatchStack::OnRunAlign() { RunAlign(QApplication::keyboardModifiers() & Qt::ControlModifier); }

// Entered again through the event pump when the button is clicked during the run; that second call
// registers the press and returns, and the first call is still on the stack. The ctrl flag has an
// effect with the reference-point method only.
void CDlgBatchStack::RunAlign(bool ctrl) {
    if (state_.IsRunning(kRunAlign)) {
        (void)state_.Press(kRunAlign);
        return;
    }
    if (state_.IsBusy()) return;
    (void)DoDataExchange(true);
    const int method = alignMethod_->currentIndex();
    if (!CanAlign(method)) return;
    // The star alignment picks its sky subtraction by the caller's run point.
    (void)CRegistry::Write("PrcStarAlign", "RunPoint", 2, 1);
    BatchAligner aligner(set_, state_);
    aligner.SetActiveImage(active_);
    aligner.SetChangeCache(&changes_);
    aligner.SetCentreRotation(ctrl && method == CAlignment::REF_POINT);
    // Markers are passed on if the preview has a star or a sky point, together with the centre
    // that MeasureAtMarkers uses, so that both work from the same rotation centre.
    if (CLumivexDocInterface* doc = GetWorkDocument())
        if (auto preview = doc->GetImage(); preview && (preview->IsValidStarPt() || preview->IsValidSkyPt()))
            aligner.SetMarkers(preview, MarkerCentre());
    // CheckRefPoints answers 0 or the id of a message to show. It is asked before BeginRun, so
    // leaving here has no run to end and no caption to restore.
    if (method == CAlignment::REF_POINT)
        if (const int why = aligner.CheckRefPoints(AlignSettingValues::Read(active_.get()))) {
            (void)ShowMessage(LoadString(why), MB_OK | MB_ICONINFORMATION);
            return;
        }
    BeginRun(kRunAlign, align_);
    // The frames are handed over in the order of the rows on screen, translated to their indices
    // in the set.
    std::vector<int> order;
    for (int row = 0; row < list_.RowCount(); ++row) order.push_back(list_.ModelIndex(row));
    const int done = aligner.Run(method, order, settings_.bufferImageFile);
    // The run must be ended before the preview below, since RestartPreview does nothing while one
    // is registered. The table is rebuilt whatever Run returned.
    EndRun(kRunAlign);
    const int focused = FocusedIndex();
    Rebuild(focused >= 0 ? focused : set_.GetRefIdx());
    if (done) {
        RestartPreview();
        ShowAlignInfo(FocusedIndex());
    }
}

void CDlgBatchStack::OnAlignSettings() {
    if (state_.IsBusy()) return;
    // Written back to the settings when it goes, also after Cancel.
    CPrcAlignSetting setting;
    // The choice of the reference position is offered only when there is an active image.
    setting.SetEnableRefPos(active_ ? 1 : 0);
    (void)setting.Dialog();
}

void CDlgBatchStack::SetDisplayMode(int mode) {
    // The range check also protects the access to modes_ below. The button is set here too, so
    // that a direct call leaves the radio buttons in step with the mode.
    if (mode < kPreviewSource || mode > kPreviewDifference) return;
    displayMode_ = mode;
    {
        const QSignalBlocker block(modes_[std::size_t(mode)]);
        modes_[std::size_t(mode)]->setChecked(true);
    }
    model_->SetFocusState(FocusedRow(), displayMode_);
    RestartPreview();
}

// Recomputes the work document's picture for the present mode, focus and offsets. Does nothing
// without a document, a non-empty image and at least one frame, or while a run is registered, so
// callers may call it freely after a change.
void CDlgBatchStack::RestartPreview() {
    CLumivexDocInterface* doc = GetWorkDocument();
    if (!doc || state_.IsBusy() || set_.GetSize() == 0) return;
    const auto image = doc->GetImage();
    if (!image || image->IsEmpty()) return;
    // Compute writes into the document's own image, so the copy has to exist first. If it cannot
    // be made, nothing is drawn and the image stays as it was.
    if (!KeepBeforePreview(doc, image)) return;
    const int focused = FocusedIndex();
    const int drawn = BatchPreview(set_).Compute(*image, displayMode_, focused, alignMethod_->currentIndex(),
                                                 CInterp::Method(settings_.interpolation));
    // The title names the focused frame, or the reference if there is no focus, and is set even
    // when nothing was drawn.
    const int named = focused >= 0 ? focused : set_.GetRefIdx();
    doc->SetTitle(BatchPreview::Title(displayMode_, named >= 0 ? set_.GetAt(named).strName : std::string()));
    if (drawn) doc->UpdateAllViews(0);
}

bool CDlgBatchStack::KeepBeforePreview(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image) {
    // A pair of document and image is copied once. On a second preview the image already holds
    // preview pixels, and copying it again would lose the original. If the document has received
    // another image, the pair differs and a new entry is made.
    for (const KeptDocument& k : kept_)
        if (k.doc == doc && k.image == image) return true;
    KeptDocument k;
    k.doc = doc;
    k.image = image;
    k.title = doc->GetTitle();
    // An exception and an empty clone are both reported as lack of memory. No entry is added then,
    // so the next preview tries again.
    try {
        k.before = image->Clone();
    } catch (const std::bad_alloc&) {
        k.before.reset();
    }
    if (!k.before || k.before->IsEmpty()) {
        (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return false;
    }
    kept_.push_back(std::move(k));
    return true;
}

void CDlgBatchStack::RestoreBeforePreview() {
    // A document closed meanwhile is not touched: only its image, which the
    // list still holds, could be.
    std::vector<CLumivexDocInterface*> open;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) open = factory->GetDocuments();
    CLumivexDocInterface* work = GetWorkDocument();
    for (KeptDocument& k : kept_) {
        // The work document counts as open even if the factory does not list it. For others the
        // pointer is merely compared; the next line asks a document for its image only after it
        // was found alive.
        const bool alive = k.doc == work || std::find(open.begin(), open.end(), k.doc) != open.end();
        // A document that now has another image is left alone, because the copy belongs to the old
        // one.
        if (!alive || k.doc->GetImage() != k.image) continue;
        // The pixels are copied back into the same image object, so whoever shares it sees the
        // original again.
        if (!k.image->CopyImage(*k.before, {}, nullptr)) {
            (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
            continue;
        }
        k.doc->SetTitle(k.title);
        k.doc->UpdateAllViews(0);
    }
    kept_.clear();
}

// Puts the first view of the work document into marking mode. The mark itself arrives later as
// kStarMarked or kSkyMarked in OnViewMessage. Returns 0 without a document or a view, or during a
// run.
lumivex::msg::LRESULT CDlgBatchStack::OnMarkerTool(bool sky) {
    CLumivexDocInterface* doc = GetWorkDocument();
    if (!doc || state_.IsBusy()) return 0;
    const auto views = doc->GetViews();
    if (views.empty()) return 0;
    return lumivex::msg::send_message(views.front(), sky ? kStartSkyMarker : kStartStarMarker, 0, 0);
}

// Marks and reference-point updates are handled here, and other messages go to the base class.
// Those handled are answered with 0 even when a run or another alignment method means that nothing
// is done.
lumivex::msg::LRESULT CDlgBatchStack::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                    lumivex::msg::LPARAM lParam) {
    if (message == kStarMarked || message == kSkyMarked) {
        if (!state_.IsBusy()) MeasureAtMarkers(message == kStarMarked);
        return 0;
    }
    if (message != kUpdateRefPoint) return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
    const int ref = set_.GetRefIdx();
    if (alignMethod_->currentIndex() != CAlignment::REF_POINT || state_.IsBusy() || ref < 0 || ref >= set_.GetSize())
        return 0;
    const auto refImage = set_.GetImage(ref, 0, nullptr, nullptr, settings_.bufferImageFile ? 1 : 0);
    if (!refImage) return 0;
    // The document is told by its points: those whose image no longer has
    // the points the record saw (the view's document pointer is not one
    // the set's records share).
    int changed = -1;
    for (int i = 0; i < set_.GetSize(); ++i) {
        SImageSetItem& item = set_.GetAt(i);
        if (i == ref || !item.pDoc || !item.pCache) continue;
        const auto image = CImageSet::GetDocumentImage(item.pDoc);
        if (!image) continue;
        bool moved = false;
        for (int j = 0; j < 2; ++j) {
            // A missing point is written as (-1, -1), so removing one counts as a change too: a
            // recorded (10, 20) against (-1, -1) marks the frame as moved.
            const CfPoint now = image->IsValidStdPt(j) ? image->GetStdPt(j) : CfPoint(-1, -1);
            CfPoint& seen = item.pCache->ptStd[std::size_t(j)];
            if (now.fx != seen.fx || now.fy != seen.fy) {
                // The record is brought up to date at once; otherwise the next message would find
                // the same difference and fit this frame again.
                seen = now;
                moved = true;
            }
        }
        // A frame whose points are all gone has its record updated but keeps its last offsets.
        if (!moved || set_.GetStdPtNum(i) == 0) continue;
        double dx = 0, dy = 0, rot = 0;
        (void)set_.GetFitPrm(i, refImage.get(), dx, dy, rot);
        item.dX = BatchAligner::Negated(dx);
        item.dY = BatchAligner::Negated(dy);
        item.dRot = BatchAligner::Negated(rot);
        item.bAligned = 1;
        set_.SaveAlignCache(CAlignment::REF_POINT, i);
        // If several frames changed, the last one is selected and shown.
        changed = i;
    }
    if (changed >= 0) {
        Rebuild(changed);
        ShowAlignInfo(changed);
        RestartPreview();
    }
    return 0;
}

// The centre for rotations: the one given by the reference points when that method is chosen and
// has one, otherwise the middle of the preview. A 4000 by 3000 image gives (2000, 1500); without
// an image the result is (0, 0).
CfPoint CDlgBatchStack::MarkerCentre() const {
    if (alignMethod_->currentIndex() == CAlignment::REF_POINT) {
        CfPoint c;
        if (const_cast<CImageSet&>(set_).GetRefCenter(c)) return c;
    }
    CLumivexDocInterface* doc = GetWorkDocument();
    const auto image = doc ? doc->GetImage() : nullptr;
    return image ? CfPoint(image->GetWidth() * 0.5, image->GetHeight() * 0.5) : CfPoint(0.0, 0.0);
}

// The markers sit on the preview, and the offsets of each frame lead from there to the same spot
// in that frame. The flag selects both the measure and the field it is stored in, so the other
// value is kept.
void CDlgBatchStack::MeasureAtMarkers(bool star) {
    CLumivexDocInterface* doc = GetWorkDocument();
    const auto preview = doc ? doc->GetImage() : nullptr;
    if (!preview) return;
    const CfPoint c = MarkerCentre();
    for (int i = 0; i < set_.GetSize(); ++i) {
        SImageSetItem& item = set_.GetAt(i);
        const auto image = set_.GetViewImage(i);
        // A frame whose image cannot be had gets 0, not its earlier value.
        double value = 0;
        if (image)
            value = star ? MarkerMeasure::Fwhm(*preview, *image, item.dX, item.dY, item.dRot, c)
                         : MarkerMeasure::SkySigma(*preview, *image, item.dX, item.dY, item.dRot, c);
        (star ? item.dFwhm : item.dSkySigma) = value;
    }
    Rebuild(set_.GetRefIdx());
    // The preview's own measure beside the list.
    const bool marked = star ? preview->IsValidStarPt() : preview->IsValidSkyPt();
    // The preview is measured against itself with zero offsets, which gives the value of the
    // picture on display. Without a marker the label is emptied.
    const double total = star ? MarkerMeasure::Fwhm(*preview, *preview, 0, 0, 0, c)
                              : MarkerMeasure::SkySigma(*preview, *preview, 0, 0, 0, c);
    (star ? fwhm_ : skySigma_)->setText(marked ? QString::asprintf("%.2f", total) : QString());
}

void CDlgBatchStack::OnFlowEditingNotice() {
    if (noticeShown_) return;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        if (item.bUsed && item.pDoc && item.pDoc->IsFlowEditing()) {
            // Set before the message box opens, because the box runs its own event loop and this
            // method could be entered again. The notice appears once per dialog, for the first
            // checked frame found in that state.
            noticeShown_ = true;
            (void)ShowMessage(kFlowEditingNotice, MB_OK);
            return;
        }
    }
}

void CDlgBatchStack::ShowAlignInfo(int index) {
    if (index < 0 || index >= set_.GetSize()) return;
    const SImageSetItem& item = set_.GetAt(index);
    // Without the blockers the first setValue would start UpdateMove with a mixture of two frames.
    // Moving from a frame with Y = 5 to one at (2, 3), setting X to 2 would apply (2, 5) to the
    // new frame before its 3 was shown.
    const QSignalBlocker bx(editX_), by(editY_), br(editRot_);
    editX_->setValue(item.dX);
    editY_->setValue(item.dY);
    editRot_->setValue(item.dRot);
}

// Hands the values of the three boxes to the focused frame, under the alignment method in use. A
// row refresh is enough, and unlike Rebuild it leaves the current row alone.
void CDlgBatchStack::UpdateMove() {
    const int index = FocusedIndex();
    if (index < 0 || state_.IsBusy()) return;
    ManualCorrection::Apply(set_, index, alignMethod_->currentIndex(), editX_->value(), editY_->value(),
                            editRot_->value());
    model_->RefreshRow(FocusedRow());
    RestartPreview();
}

void CDlgBatchStack::OnDirection(int direction, Qt::KeyboardModifiers keys) {
    // The group box is asked as well, because this method can be called without a click on the
    // pad.
    if (FocusedIndex() < 0 || !individual_->isEnabled()) return;
    double x = editX_->value(), y = editY_->value();
    ManualCorrection::Move(direction, ManualCorrection::Step(keys & Qt::ControlModifier, keys & Qt::ShiftModifier), x,
                           y);
    {
        // Both boxes are filled silently and UpdateMove is called once afterwards, so a step
        // causes one correction and one preview with the final pair.
        const QSignalBlocker bx(editX_), by(editY_);
        editX_->setValue(x);
        editY_->setValue(y);
    }
    UpdateMove();
}

// delta is a signed number of steps, negative for a click up, and the modifier keys choose the
// size of one step as they do for the pad.
void CDlgBatchStack::OnRotationSpin(int delta, Qt::KeyboardModifiers keys) {
    if (FocusedIndex() < 0 || !individual_->isEnabled()) return;
    const double step = ManualCorrection::Step(keys & Qt::ControlModifier, keys & Qt::ShiftModifier);
    {
        const QSignalBlocker br(editRot_);
        editRot_->setValue(ManualCorrection::Rotate(editRot_->value(), delta, step));
    }
    UpdateMove();
}

void CDlgBatchStack::OnEvaluate() {
    if (state_.IsRunning(kRunEval)) {
        (void)state_.Press(kRunEval);
        // Eval is called without state_, so the press alone might not reach it; the set has its
        // own flag for stopping.
        set_.SetAbortEval(1);
        return;
    }
    if (state_.IsBusy()) return;
    BeginRun(kRunEval, eval_);
    // Replaces the general abort text that BeginRun has just set, so it has to follow that call.
    eval_->setText(QString::fromUtf8(kEvalAbortCaption));
    // When Eval returns 0 the stop flag is taken back, so that it is not left standing for the
    // next evaluation.
    if (!set_.Eval()) set_.SetAbortEval(0);
    EndRun(kRunEval);
    // The focused row is translated before Rebuild makes a new row map, so the same frame stays
    // selected even if its row changes.
    Rebuild(list_.ModelIndex(FocusedRow()));
}

void CDlgBatchStack::OnRunComposit() {
    if (state_.IsRunning(kRunComposit)) {
        (void)state_.Press(kRunComposit);
        // One press is enough, so the button is locked until EndRun enables the controls again.
        composit_->setEnabled(false);
        return;
    }
    if (state_.IsBusy() || list_.CheckedCount() <= 0) return;
    (void)DoDataExchange(true);
    // Without a reference the first listed row supplies the size and plane count of the result.
    const int ref = set_.GetRefIdx() >= 0 ? set_.GetRefIdx() : list_.ModelIndex(0);
    if (!BatchStacker::CheckValues(set_, ref, settings_.method)) return;
    const auto reference = set_.GetImage(ref, 0, nullptr, nullptr, settings_.bufferImageFile ? 1 : 0);
    if (!reference) return;
    // The title has the form New7.fts, and IsUniqueTitle decides whether a candidate is free.
    const std::string title = lumivex::platform::NumberedFreeTitle(
        newWindowNo_, [](int n) { return "New" + std::to_string(n) + ".fts"; },
        [](const std::string& t) { return CQorDoc::IsUniqueTitle(t) != 0; });
    CLumivexDocInterface* doc = nullptr;
    CQorDoc::ImagePtr result;
    // The result is held as 32-bit real values whatever the frames use, in the reference's size.
    // It is created before BeginRun, so a failure here leaves the controls as they were.
    if (!CQorDoc::MakeNewDocument(manager_, DataTypeReal32, reference->GetWidth(), reference->GetHeight(),
                                  reference->GetPlanes(), QORDOC_IMAGEREAD_NORMAL, title, &doc, result, 1) ||
        !doc || !result) {
        (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return;
    }
    BatchStackOptions options;
    options.method = settings_.method;
    options.alignMethod = alignMethod_->currentIndex();
    options.interpolation = CInterp::Method(settings_.interpolation);
    options.sigma = settings_.sigma;
    options.rowsPerPass = settings_.rowsPerPass;
    BeginRun(kRunComposit, composit_);
    const int done = BatchStacker(set_, state_).ImageProc(*result, options);
    // Only a finished result gets its display levels and is entered in results_. After a failed or
    // stopped run, the document made above is closed again once the run has ended.
    if (done) {
        BatchStacker::SetResultLevels(*result, *reference, options.method, set_.GetUsedSize());
        doc->UpdateAllViews(0);
        results_.push_back(doc);
    }
    EndRun(kRunComposit);
    if (!done) doc->OnCloseDocument();
}

// Unlike the other commands it registers the run before asking the user, so the rest of the
// dialog's commands stay blocked while the question is open. That is why it does not use BeginRun:
// captions and controls change only after the user has agreed.
void CDlgBatchStack::OnSaveAligned() {
    if (state_.IsRunning(kRunSave)) {
        (void)state_.Press(kRunSave);
        save_->setText(QString::fromUtf8("中断処理中"));
        return;
    }
    if (state_.IsBusy() || set_.GetSize() == 0) return;
    (void)DoDataExchange(true);
    if (!state_.Begin(kRunSave)) return;
    CDlgBatchStackSave ask(this);
    const int ref = set_.GetRefIdx();
    const auto reference =
        ref >= 0 ? set_.GetImage(ref, 0, nullptr, nullptr, settings_.bufferImageFile ? 1 : 0) : nullptr;
    ask.SetSize(reference ? reference->GetWidth() : 0, reference ? reference->GetHeight() : 0);
    // A runner set from outside takes the place of the modal dialog, and saveWriter_ below can
    // replace the writing in the same way.
    const bool accepted = saveRunner_ ? saveRunner_(ask) : ask.exec() == QDialog::Accepted;
    BatchStackSaver saver(set_, state_);
    if (saveWriter_) saver.SetWriter(saveWriter_);
    std::vector<std::string> paths;
    // No paths are made if the user declined. On leaving here End is enough, since no control was
    // locked and no caption changed; EndRun would also beep.
    if (!accepted || !saver.MakeSavePathName(ask.Options(), paths)) {
        state_.End(kRunSave);
        return;
    }
    SetControlsEnabled(false, save_);
    save_->setText(Text(IDS_ABORT));
    // Interpolation and size come from the save dialog's options and not from the settings of this
    // window.
    const BatchStackSaveOptions& o = ask.Options();
    (void)saver.SaveAlignedImages(paths, alignMethod_->currentIndex(), CInterp::Method(o.interpolation), o.commonSize,
                                  o.width, o.height);
    EndRun(kRunSave);
}

void CDlgBatchStack::OnCancel() {
    if (state_.IsBusy()) return;  // the running loop owns the dialog
    if (ShowMessage("コンポジットを終了します。", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    (void)CRegistry::Write("PrcStarAlign", "RunPoint", -1, 1);
    // Done after the user has agreed, so declining keeps the preview, and before the base class
    // ends the dialog, while the kept copies and the work document are at hand.
    RestoreBeforePreview();
    CQorPreviewDialog::OnCancel();
}

void CDlgBatchStack::closeEvent(QCloseEvent* e) {
    // A run pumps events and would receive the close request in the middle of its loop, which
    // still uses the members of this dialog; the request is therefore refused until the run has
    // ended.
    if (state_.IsBusy()) {
        e->ignore();
        return;
    }
    CQorPreviewDialog::closeEvent(e);
}

}  // namespace lumivex::bt
