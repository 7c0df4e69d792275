/*
 * Builds the image restoration dialog, with parameter controls on the left and a scrolling sample
 * on the right, and runs the chosen method on the sample or on the dialog's image. Values pass
 * between the controls and model_ through DoDataExchange; the model also decides which controls
 * are enabled, checks the values and does the processing. A trial first copies the working sample
 * over the shown one and processes that copy, while ImageProc works on the image itself.
 * OnInitDialog has to write the model into the controls before UpdateStatus, which starts by
 * reading them back.
 */
#include "qord01/qt/DlgDeconv.h"

#include "DlgAdu.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/ResScale.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/NumberText.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

using lumivex::dlg::DeconvModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Hands back the widget with its own type, so creating, tagging and storing it in a member fit in
// one expression.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

// kMsgMemory has no case of its own: it takes the default text, as would an id the switch does not
// know.
const char* MessageText(int id) {
    switch (id) {
        case DeconvModel::kMsgRadiusGamma: return "半径、ガンマには、0より大きい値を入力してください。";
        case DeconvModel::kMsgNoise: return "PSF半径、ノイズには、0より大きい値を入力してください。";
        case DeconvModel::kMsgIteration: return "最大繰り返し回数には、0より大きい値を入力してください。";
        case DeconvModel::kMsgCamera:
            return "PSF半径、AD変換ゲイン、リードアウトノイズには、0より大きい値を入力してください。";
        default: return "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";
    }
}

// The zoom icons: a magnifier with a plus or a minus, drawn at the size the
// interface scale gives.
QImage ZoomIcon(QSize size, bool in) {
    // An alpha format filled with transparent lets the button show through around the lens.
    QImage pm(size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // The lens is sized from the width alone and stays round on a taller icon. At 14 x 18, d is
    // 11.2 and the circle spans x 0.7 to 11.9 and y 1.8 to 13.0.
    const double d = w * 0.8;
    const QRectF lens(w * 0.05, h * 0.1, d, d);
    // Light strokes: the buttons are dark in both schemes.
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), std::max(1.0, w / 10)));
    p.setBrush(QColor(0x50, 0x60, 0x80));
    p.drawEllipse(lens);
    // An offset of 0.35 d in both x and y lies about 0.495 d from the centre, so the handle starts
    // practically on the rim, whose radius is 0.5 d.
    p.drawLine(QPointF(lens.center().x() + d * 0.35, lens.center().y() + d * 0.35), QPointF(w * 0.95, h * 0.95));
    const QPointF c = lens.center();
    const double a = d * 0.25;
    p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    if (in) p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    // The painter has to let go of the image before the image is returned.
    p.end();
    return pm;
}

}  // namespace

CDlgDeconv::CDlgDeconv(const std::shared_ptr<CVmManager>& manager, QWidget* parent)
    : CQorSampleDialog(manager, kTemplate, parent) {
    setWindowTitle(Q("画像復元"));
    auto* panel = new QWidget(this);
    auto* left = new QVBoxLayout(panel);
    left->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    // Id 0 marks a label that no code looks up later. The labels that UpdateStatus enables and
    // disables need a real id.
    auto label = [&](const char* text, int id) {
        auto* l = new lumivex::CQorStatic(Q(text), panel);
        return id ? WithId(l, id) : l;
    };
    // The length limit given here matches the one DoDataExchange uses for the same field, so
    // change the two together. textEdited fires for typing but not for setText, so writing the
    // model into a field does not read it back.
    auto edit = [&](int id, int limit) {
        auto* e = WithId(new lumivex::CQorEdit(panel), id);
        e->setMaxLength(limit);
        connect(e, &QLineEdit::textEdited, this, [this] {
            // A change only reads the controls.
            if (!filling_) (void)DoDataExchange(true);
        });
        return e;
    };
    method_ = WithId(new lumivex::CQorComboBox(panel), kComboMethod);
    // activated is sent for a choice by the user, not for setCurrentIndex, so loading the model
    // does not reset the preview.
    connect(method_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!filling_) OnSelchangeComboMethod();
    });
    sigma_ = edit(kEditSigma, DeconvModel::kRealLimit);
    gamma_ = edit(kEditGamma, DeconvModel::kRealLimit);
    variance_ = edit(kEditVariance, DeconvModel::kRealLimit);
    iteration_ = edit(kEditIteration, DeconvModel::kIterationLimit);
    grid->addWidget(label("種類(&M)：", 0), 0, 0);
    grid->addWidget(method_, 0, 1);
    grid->addWidget(label("PSF半径(&P)：", 0), 1, 0);
    grid->addWidget(sigma_, 1, 1);
    grid->addWidget(label("ガンマ(&G)：", kLabelGamma), 2, 0);
    grid->addWidget(gamma_, 2, 1);
    grid->addWidget(label("ノイズ(&N)：", kLabelVariance), 3, 0);
    grid->addWidget(variance_, 3, 1);
    grid->addWidget(label("最大繰り返し回数(&I)：", kLabelIteration), 4, 0);
    grid->addWidget(iteration_, 4, 1);
    left->addLayout(grid);

    auto* camera = WithId(new lumivex::CQorGroupBox(Q("撮像素子・固有情報："), panel), kGroupCamera);
    auto* cgrid = new QGridLayout(camera);
    adu_ = edit(kEditAdu, DeconvModel::kRealLimit);
    readout_ = edit(kEditReadOut, DeconvModel::kRealLimit);
    // The helper creates its fields on the panel; these two belong inside the camera group box,
    // whose layout places them.
    adu_->setParent(camera);
    readout_->setParent(camera);
    cgrid->addWidget(WithId(new lumivex::CQorStatic(Q("AD変換ゲイン(&D)："), camera), kLabelAdu), 0, 0);
    cgrid->addWidget(adu_, 0, 1);
    cgrid->addWidget(WithId(new lumivex::CQorStatic(Q("リードアウトノイズ(&R)："), camera), kLabelReadOut), 1, 0);
    cgrid->addWidget(readout_, 1, 1);
    auto* cameraButton = WithId(new lumivex::CQorButton(Q("カメラ選択(&L)..."), camera), kButtonCamera);
    cgrid->addWidget(cameraButton, 2, 0, 1, 2);
    left->addWidget(camera);

    autoLevel_ = WithId(new lumivex::CQorCheckBox(Q("自動レベル調整(&A)"), panel), kCheckAutoLevel);
    left->addWidget(autoLevel_);

    auto* preview = WithId(new lumivex::CQorGroupBox(Q("プレビュー画像："), panel), kGroupPreview);
    auto* pgrid = new QGridLayout(preview);
    auto* test = WithId(new lumivex::CQorButton(Q("表示(&V)"), preview), kButtonTest);
    auto* reset = WithId(new lumivex::CQorButton(Q("元に戻す(&U)"), preview), kButtonReset);
    zoomUp_ = WithId(new lumivex::CQorButton(QString(), preview), kZoomUp);
    zoomDown_ = WithId(new lumivex::CQorButton(QString(), preview), kZoomDown);
    zoomLabel_ = WithId(new lumivex::CQorStatic(Q("100%"), preview), kLabelZoom);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    pgrid->addWidget(test, 0, 0);
    pgrid->addWidget(reset, 0, 1);
    pgrid->addWidget(zoomDown_, 1, 0);
    pgrid->addWidget(zoomLabel_, 1, 1);
    pgrid->addWidget(zoomUp_, 1, 2);
    left->addWidget(preview);
    left->addStretch(1);
    // The casts give the braced list a single element type, which the loop needs in order to
    // compile.
    for (auto* b : {static_cast<lumivex::CQorButton*>(cameraButton), static_cast<lumivex::CQorButton*>(test),
                    static_cast<lumivex::CQorButton*>(reset), static_cast<lumivex::CQorButton*>(zoomUp_),
                    static_cast<lumivex::CQorButton*>(zoomDown_)})
        b->SetColours(0x000000, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    connect(cameraButton, &QPushButton::clicked, this, [this] { OnBtnAdu(); });
    connect(test, &QPushButton::clicked, this, [this] { OnBtnTest(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnBtnReset(); });
    connect(zoomUp_, &QPushButton::clicked, this, [this] { OnBtnZoomUp(); });
    connect(zoomDown_, &QPushButton::clicked, this, [this] { OnBtnZoomDown(); });

    // The controls on the left, the sample with its bars on the right.
    if (auto* g = qobject_cast<QGridLayout*>(layout())) {
        QDialogButtonBox* box = findChild<QDialogButtonBox*>();
        // The button box may be missing, hence the null test here and again before it is placed.
        for (QWidget* w : {SampleArea(), static_cast<QWidget*>(HorizontalBar()), static_cast<QWidget*>(VerticalBar()),
                           static_cast<QWidget*>(box)})
            if (w) g->removeWidget(w);
        g->addWidget(panel, 0, 0, 2, 1);
        g->addWidget(SampleArea(), 0, 1);
        g->addWidget(VerticalBar(), 0, 2);
        g->addWidget(HorizontalBar(), 1, 1);
        if (box) {
            if (QPushButton* help = box->addButton(Q("ヘルプ(&H)"), QDialogButtonBox::HelpRole)) {
                help->setProperty(lumivex::kControlIdProperty, 57670);
                connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
            }
            g->addWidget(box, 2, 0, 1, 3);
        }
        SampleArea()->setMinimumSize(240, 240);
    }
}

CDlgDeconv::~CDlgDeconv() = default;

QSize CDlgDeconv::ZoomIconSize() const {
    lumivex::CResScale scale;
    const double r = scale.GetRatio(lumivex::LogicalDpiOf(this));
    return QSize(static_cast<int>(14 * r), static_cast<int>(18 * r));
}

// The section passed in is ignored in favour of the model's own. The base and the model get the
// same bSave, so both move their values in the same direction.
void CDlgDeconv::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, DeconvModel::kSection);
    model_.UpdateRegistry(bSave);
}

void CDlgDeconv::SetImageParameters(const lumivex::ImageParameters* params) { model_.SetImageParameters(params); }

// With save true the controls are read into the model, with false the model is written to the
// controls. The old filling_ is put back rather than cleared, so a call made while the flag is
// already set does not end the caller's guarded stretch. The result is true in both directions.
bool CDlgDeconv::DoDataExchange(bool save) {
    const bool was = filling_;
    filling_ = true;
    if (save) {
        model_.autoLevel = autoLevel_->isChecked() ? 1 : 0;
        // The method number is simply the position in the list, so the order in which OnInitDialog
        // adds the names must agree with the model's numbering.
        model_.method = method_->currentIndex();
    } else {
        autoLevel_->setChecked(model_.autoLevel != 0);
        method_->setCurrentIndex(model_.method);
    }
    lumivex::DDX_Double(save, sigma_, model_.radius, 0, DeconvModel::kRealLimit);
    lumivex::DDX_Double(save, gamma_, model_.gamma, 0, DeconvModel::kRealLimit);
    lumivex::DDX_Double(save, variance_, model_.noise, 0, DeconvModel::kRealLimit);
    lumivex::DDX_Double(save, adu_, model_.adu, 0, DeconvModel::kRealLimit);
    lumivex::DDX_Double(save, readout_, model_.readout, 0, DeconvModel::kRealLimit);
    lumivex::DDX_Int(save, iteration_, model_.iteration, 0, DeconvModel::kIterationLimit);
    filling_ = was;
    return true;
}

// The order matters. The method list must be filled before the model is written out, because
// setCurrentIndex cannot select an entry that is not there yet. The write must in turn precede
// UpdateStatus, which reads the controls back and would otherwise replace the model's values with
// whatever the fields held.
bool CDlgDeconv::OnInitDialog() {
    const bool focus = CQorSampleDialog::OnInitDialog();
    model_.processed = 0;
    filling_ = true;
    // Emptying the list first keeps it at three entries if the dialog is initialised again.
    method_->clear();
    for (const char* item : {"ウィーナー", "最大エントロピー法", "ルーシー&リチャードソン法"})
        method_->addItem(Q(item));
    filling_ = false;
    const QSize icon = ZoomIconSize();
    static_cast<lumivex::CQorButton*>(zoomUp_)->SetIcon(ZoomIcon(icon, true), icon);
    static_cast<lumivex::CQorButton*>(zoomDown_)->SetIcon(ZoomIcon(icon, false), icon);
    SetMag(model_.Magnification());
    (void)DoDataExchange(false);
    UpdateStatus();
    // The method list is the first control; the sample area and its bars,
    // made first by the base, take no focus.
    (void)focus;
    if (QDialogButtonBox* box = findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setDefault(true);
    // UpdateStatus may just have disabled the list. It never disables the PSF radius field, which
    // can therefore take the focus instead.
    if (method_->isEnabled())
        method_->setFocus();
    else
        sigma_->setFocus();
    // False tells the caller that the focus has already been set here.
    return false;
}

// Reads the controls first, so the model judges the current input, then applies the enable flags
// it returns. The results of GetDlgItem are used without a null test, so an id listed here must
// have been given to a widget in the constructor.
void CDlgDeconv::UpdateStatus() {
    (void)DoDataExchange(true);
    const auto e = model_.Enabled(method_->currentIndex());
    method_->setEnabled(e.combo);
    for (int id : {int(kLabelGamma), int(kEditGamma)}) GetDlgItem(id)->setEnabled(e.gamma);
    for (int id : {int(kLabelVariance), int(kEditVariance)}) GetDlgItem(id)->setEnabled(e.noise);
    for (int id : {int(kLabelIteration), int(kEditIteration)}) GetDlgItem(id)->setEnabled(e.iteration);
    for (int id :
         {int(kGroupCamera), int(kLabelAdu), int(kLabelReadOut), int(kEditAdu), int(kEditReadOut), int(kButtonCamera)})
        GetDlgItem(id)->setEnabled(e.camera);
    // A bar is usable when the sample does not fit in that direction and its scroll limit is not
    // negative.
    HorizontalBar()->setEnabled(!Sample().FitsH() && Sample().ScrollMax(false) >= 0);
    VerticalBar()->setEnabled(!Sample().FitsV() && Sample().ScrollMax(true) >= 0);
    // Null means that no zoom button was pressed, so UpdateZoom leaves the focus where it is.
    UpdateZoom(nullptr);
}

// focused is the widget that had the focus before the zoom step. If that button has now reached
// its limit and is disabled, the focus goes to the opposite button, so keyboard use can go on.
void CDlgDeconv::UpdateZoom(QWidget* focused) {
    // Just the two zoom flags of the result are used here, so a fixed method index is passed.
    const auto e = model_.Enabled(0);
    zoomUp_->setEnabled(e.zoomIn);
    zoomDown_->setEnabled(e.zoomOut);
    if (focused == zoomUp_ && !e.zoomIn) zoomDown_->setFocus();
    if (focused == zoomDown_ && !e.zoomOut) zoomUp_->setFocus();
    zoomLabel_->setText(QString::fromStdString(model_.ZoomLabel()));
}

// UpdateStatus comes first to bring the new method into the model; the reset then discards a
// preview made with the previous method.
void CDlgDeconv::OnSelchangeComboMethod() {
    UpdateStatus();
    OnBtnReset();
}

void CDlgDeconv::OnBtnZoomUp() {
    // Noted before anything changes, because Qt moves the focus away from a button when it is
    // disabled.
    QWidget* focused = QApplication::focusWidget();
    if (!model_.ZoomIn()) return;
    SetMag(model_.Magnification());
    SampleArea()->update();
    UpdateZoom(focused);
}

void CDlgDeconv::OnBtnZoomDown() {
    QWidget* focused = QApplication::focusWidget();
    // When the model refuses the step, the sample and the buttons stay as they are.
    if (!model_.ZoomOut()) return;
    SetMag(model_.Magnification());
    SampleArea()->update();
    UpdateZoom(focused);
}

// Translates the Qt key for the model, which decides whether the key belongs to the preview and
// whether it zooms. Returns true when the key is used up; that includes a zoom of 0, where the key
// is swallowed without a zoom step.
bool CDlgDeconv::ZoomKey(QKeyEvent* e, bool down) {
    using K = DeconvModel::Key;
    K key = K::Other;
    switch (e->key()) {
        case Qt::Key_Up: key = K::Up; break;
        case Qt::Key_Down: key = K::Down; break;
        case Qt::Key_Plus: key = K::Plus; break;
        case Qt::Key_Minus: key = K::Minus; break;
        default: break;
    }
    int zoom = 0;
    if (!DeconvModel::PreviewKey(down, key, KeyModifiers(), zoom)) return false;
    if (zoom > 0) OnBtnZoomUp();
    if (zoom < 0) OnBtnZoomDown();
    return true;
}

void CDlgDeconv::keyPressEvent(QKeyEvent* e) {
    if (ZoomKey(e, true)) return;
    CQorSampleDialog::keyPressEvent(e);
}

// Releases are offered to the model as well as presses, with down telling them apart; a key it
// declines goes on to the base class.
void CDlgDeconv::keyReleaseEvent(QKeyEvent* e) {
    if (ZoomKey(e, false)) return;
    CQorSampleDialog::keyReleaseEvent(e);
}

// A sink, when set, receives the id in place of a message box. The memory message is shown without
// the information icon.
void CDlgDeconv::Message(int id) {
    if (sink_)
        sink_(id);
    else
        (void)lumivex::ShowMessage(MessageText(id),
                                   lumivex::MB_OK | (id == DeconvModel::kMsgMemory ? 0u : lumivex::MB_ICONINFORMATION));
}

// Every trial starts from the working sample, so pressing the button repeatedly does not apply the
// method on top of an earlier result.
void CDlgDeconv::OnBtnTest() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)DoDataExchange(true);
    CZylImage* shown = Sample().SampleImage();
    CZylImage* reference = Sample().WorkingSample();
    if (shown && reference) {
        if (!shown->CopyImage(*reference, {}, nullptr)) {
            // Override cursors stack, so each return path needs its own restore. It comes before
            // the message so that the box does not open under a wait cursor.
            QApplication::restoreOverrideCursor();
            Message(DeconvModel::kMsgMemory);
            return;
        }
        // The rectangle covers the whole sample, from 0,0 to its width and height.
        const CRect rect{0, 0, Sample().SampleWidth(), Sample().SampleHeight()};
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
        // The standard calls are used unless calls_ supplies another set; ImageProc chooses in the
        // same way.
        lumivex::dlg::DeconvCalls real;
        (void)model_.Trial(*shown, method_->currentIndex(), &context, calls_ ? *calls_ : real);
    }
    SampleArea()->update();
    QApplication::restoreOverrideCursor();
}

// Undoes a trial by copying the working sample back. With either image absent there is nothing to
// copy, and the area is just repainted.
void CDlgDeconv::OnBtnReset() {
    CZylImage* shown = Sample().SampleImage();
    CZylImage* reference = Sample().WorkingSample();
    if (shown && reference && !shown->CopyImage(*reference, {}, nullptr)) {
        Message(DeconvModel::kMsgMemory);
        return;
    }
    SampleArea()->update();
}

// The camera dialog works on its own copy of the gain and the readout noise, so cancelling leaves
// this model and the optics settings untouched.
void CDlgDeconv::OnBtnAdu() {
    CPrcOptics optics;
    CDlgAdu dlg;
    auto& m = dlg.Model();
    m.adu = model_.adu;
    m.readout = model_.readout;
    m.maker = optics.GetVendorList();
    m.model = optics.GetCameraList();
    if (dlg.exec() != QDialog::Accepted) return;
    // The model is changed first and then written to the fields. Without that write, the next read
    // of the controls would bring the old numbers back.
    model_.adu = m.adu;
    model_.readout = m.readout;
    (void)DoDataExchange(false);
    (void)optics.SetVendorCamera(m.maker, m.model);
    optics.Save();
}

// Returns 1 when the values may be used, or 0 after telling the user what to correct. The fields
// are read first so that the check sees their present text.
int CDlgDeconv::CheckValue() {
    (void)DoDataExchange(true);
    const int id = model_.CheckValue();
    if (id == 0) return 1;
    Message(id);
    return 0;
}

// Returns 0 without an image. The undo image is passed as a plain pointer, and the model's result
// is handed back unchanged.
int CDlgDeconv::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::DeconvCalls real;
    return model_.Process(*GetImage(), GetUndoImage().get(), context, final, calls_ ? *calls_ : real);
}

void CDlgDeconv::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// The base class handles the parameter text first; its result is not used. Without an image the
// replay is not tried and 0 is returned.
int CDlgDeconv::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgDeconv::ScriptToCmd(std::string& script, std::string& display) { display = DeconvModel::ScriptToCmd(script); }

// The script line has to be made first, since the display text is derived from it.
int CDlgDeconv::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
