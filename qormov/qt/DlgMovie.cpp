/*
 * Opens a movie through CMovieCtrl, lets the user browse, play, crop and pick a frame range, and
 * turns that range into still images or a composite. Build makes the widgets in the constructor;
 * exec then calls OpenMovie, which creates the control and fills the widgets before the dialog
 * shows. User input changes m_pCtrl, m_Model and m_Crop, and the Update methods and ApplyCrop
 * carry that state back to the widgets. Frame numbers in the model count from 1. Grab, Composit
 * and ManualComposit read frames with m_bBusy set and pump events meanwhile, so a second click on
 * the starting button can set m_bAbort.
 */
#include "qormov/qt/DlgMovie.h"

#include "qormov/Movie.h"
#include "qormov/MovieComposit.h"
#include "qormov/MovieCtrl.h"
#include "qormov/MovieSound.h"
#include "qormov/qt/DlgBatchEvalComposit.h"
#include "qormov/qt/DlgMovieInfo.h"

#include "qorcim/Progress.h"
#include "qordcm/qt/DlgProgress.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "PlatformMemory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kSection = "Dialog\\Movie";
// The dialog's template, whose id is also its help topic.
constexpr unsigned kTemplate = 2300;

// The format must take exactly one int. Text longer than 255 bytes is cut off, since the buffer
// also holds the terminator.
std::string Format(const char* format, int value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Right and bottom come from the width and height because QRect::right() is one less than the
// exclusive edge. QRect(10, 20, 100, 50) becomes 10, 20, 110, 70.
SerRect ToSer(const QRect& r) { return SerRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

// An overlay on the view that draws the crop outline. It lets mouse events through, so they reach
// the view and with it CDlgMovie::eventFilter, which does the dragging. The box is only pointed to
// and must outlive the painting.
CMovieRect::CMovieRect(MovieView* view, const CropBox* box) : QWidget(view), m_pView(view), m_pBox(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("MovieRect");
}

// Gives the crop outline in view coordinates, or an empty rectangle when cropping is off (negative
// size mode) or the view has no picture area. Both the painting and the hit test for a drag use
// it.
QRect CMovieRect::OutlineRect() const {
    const QRect fit = m_pView->FrameRect();
    if (m_pBox->SizeMode() < 0 || fit.isEmpty()) return {};
    const SerRect d = m_pBox->DisplayRect(ToSer(fit));
    return QRect(d.left, d.top, d.right - d.left, d.bottom - d.top);
}

void CMovieRect::paintEvent(QPaintEvent*) {
    const QRect r = OutlineRect();
    if (r.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    // A one pixel pen draws the outline one pixel wider and taller than the rectangle passed in.
    // Without the shrink, a crop as large as the view would lose its right and bottom lines.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// Only builds the widgets; the file is opened later by OpenMovie. With a null movie the path stays
// empty, and Composit and ManualComposit return 0 at once.
CDlgMovie::CDlgMovie(std::shared_ptr<CVmManager> manager, CMovie* movie, QWidget* parent)
    : CQorDialog(kTemplate, parent), m_pManager(std::move(manager)), m_pMovie(movie) {
    if (movie) m_strPath = movie->GetMovieName();
    Build();
}

CDlgMovie::~CDlgMovie() {
    int invert = m_pEndian->isChecked() ? 1 : 0;
    (void)CRegistry::Write(kSection, "InvImageEndian", invert, CRegistry::TYPE_BOOL);
    // The sound goes first because it was made from the control's reader. The view is a child
    // widget, deleted by the base class after this class's members are gone, so it must let go of
    // the control here.
    m_pSound.reset();
    if (m_pView) m_pView->SetMovie(nullptr);
    if (m_pCtrl) m_pCtrl->Close();
}

// A null gamma keeps the one set before, while the rectangle and the window number are replaced in
// any case. The number goes into the titles of Grab and is handed on to both composites, which
// give back the next one.
void CDlgMovie::SetForNewDocument(const CGamma* gamma, const QRect& rect, int windowNo) {
    if (gamma) m_pGamma = gamma;
    m_NewRect = rect;
    m_nWindowNo = windowNo;
}

// Runs in the constructor, before there is a control. The handlers connected here can therefore
// fire with m_pCtrl null, which is why those that use it test it first.
void CDlgMovie::Build() {
    setWindowTitle("動画");
    auto* layout = new QVBoxLayout(this);
    m_pView = new MovieView(this);
    m_pView->setMinimumSize(320, 240);
    m_pView->installEventFilter(this);
    // Without tracking, move events arrive only while a button is held, which is enough for
    // dragging the crop.
    m_pView->setMouseTracking(false);
    m_pRect = new CMovieRect(m_pView, &m_Crop);
    layout->addWidget(m_pView, 1);

    auto* status = new QHBoxLayout;
    m_pTime = new QLabel("00:00:00.00 / 00:00:00.00", this);
    m_pFrame = new QLabel("3000 / 9999", this);
    status->addWidget(m_pTime);
    status->addStretch(1);
    status->addWidget(m_pFrame);
    layout->addLayout(status);
    m_pSlider = new QSlider(Qt::Horizontal, this);
    m_pSlider->setSingleStep(1);
    m_pSlider->setPageStep(10);
    layout->addWidget(m_pSlider);

    auto* nav = new QHBoxLayout;
    m_pFirst = new QPushButton("|<", this);
    m_pPrev = new QPushButton("<", this);
    m_pPlay = new QPushButton("▶", this);
    m_pNext = new QPushButton(">", this);
    m_pLast = new QPushButton(">|", this);
    for (QPushButton* b : {m_pFirst, m_pPrev, m_pPlay, m_pNext, m_pLast}) nav->addWidget(b);
    layout->addLayout(nav);

    auto* rangeBox = new QGroupBox("フレーム選択：", this);
    auto* range = new QGridLayout(rangeBox);
    m_pStart = new QLabel("0", rangeBox);
    m_pEnd = new QLabel("99999", rangeBox);
    m_pCount = new QLabel("99999", rangeBox);
    for (QLabel* l : {m_pStart, m_pEnd}) l->setStyleSheet("color: rgb(255, 0, 0);");
    m_pSetStart = new QPushButton("開始(&S)", rangeBox);
    m_pSetEnd = new QPushButton("終了(&E)", rangeBox);
    m_pClear = new QPushButton("クリア(&C)", rangeBox);
    range->addWidget(m_pStart, 0, 0);
    range->addWidget(m_pEnd, 0, 1);
    range->addWidget(m_pCount, 0, 2);
    range->addWidget(m_pSetStart, 1, 0);
    range->addWidget(m_pSetEnd, 1, 1);
    range->addWidget(m_pClear, 1, 2);
    layout->addWidget(rangeBox);

    auto* cropBox = new QGroupBox(this);
    auto* crop = new QHBoxLayout(cropBox);
    m_pCropCheck = new QCheckBox("切り抜き(&R)：", cropBox);
    m_pCropLabel = new QLabel("サイズ：", cropBox);
    m_pCropSize = new QComboBox(cropBox);
    m_pCenter = new QPushButton("中央(&T)", cropBox);
    crop->addWidget(m_pCropCheck);
    crop->addWidget(m_pCropLabel);
    crop->addWidget(m_pCropSize, 1);
    crop->addWidget(m_pCenter);
    layout->addWidget(cropBox);

    auto* stackBox = new QGroupBox("コンポジット：", this);
    auto* stack = new QHBoxLayout(stackBox);
    m_pEvalCheck = new QCheckBox("評価値で限定", stackBox);
    m_pEvalLabel = new QLabel("上位：", stackBox);
    m_pEvalLimit = new QComboBox(stackBox);
    m_pRun = new QPushButton("実行(&R)", stackBox);
    stack->addWidget(m_pEvalCheck);
    stack->addWidget(m_pEvalLabel);
    stack->addWidget(m_pEvalLimit, 1);
    stack->addWidget(m_pRun);
    layout->addWidget(stackBox);

    auto* actionBox = new QGroupBox("詳細処理：", this);
    auto* actions = new QHBoxLayout(actionBox);
    m_pGrab = new QPushButton("静止画キャプチャ(&G)", actionBox);
    m_pManual = new QPushButton("手動コンポジット(&T)...", actionBox);
    actions->addWidget(m_pGrab);
    actions->addWidget(m_pManual);
    layout->addWidget(actionBox);

    auto* bottom = new QHBoxLayout;
    m_pInfo = new QPushButton("動画情報(&M)...", this);
    m_pEndian = new QCheckBox("読み込み時のエンディアン反転(&I)", this);
    m_pClose = new QPushButton("閉じる(&X)", this);
    m_pHelp = new QPushButton("ヘルプ(&H)", this);
    bottom->addWidget(m_pInfo);
    bottom->addWidget(m_pEndian);
    bottom->addStretch(1);
    bottom->addWidget(m_pClose);
    bottom->addWidget(m_pHelp);
    m_pManual->setProperty(lumivex::kControlIdProperty, IDOK);
    m_pClose->setProperty(lumivex::kControlIdProperty, IDCANCEL);
    m_pHelp->setProperty(lumivex::kControlIdProperty, IDHELP);
    connect(m_pHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    (void)AttachControls();  // the count only tells how many were there
    layout->addLayout(bottom);

    m_pPlayTimer = new QTimer(this);
    connect(m_pPlayTimer, &QTimer::timeout, this, &CDlgMovie::OnPlayTimer);
    // These steps need no range check of their own, because Seek clamps the frame number.
    connect(m_pFirst, &QPushButton::clicked, this, [this] { Seek(1, true); });
    connect(m_pLast, &QPushButton::clicked, this, [this] { Seek(m_Model.FrameCount(), true); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { Seek(m_Model.Current() + 1, true); });
    connect(m_pPrev, &QPushButton::clicked, this, [this] { Seek(m_Model.Current() - 1, true); });
    connect(m_pPlay, &QPushButton::clicked, this, &CDlgMovie::TogglePlay);
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int v) {
        // A value equal to the current frame needs no seek. Below, UpdateFrameTime gets false
        // because the slider is already where the user put it.
        if (!m_pCtrl || v == m_Model.Current()) return;
        if (m_pCtrl->SeekFrame(v)) {
            m_Model.SetCurrent(v);
            UpdateFrameTime(false);
            UpdateSelection();
            UpdateStatus();
        }
    });
    // The entries of the limit list come from the model, so a changed range needs the list rebuilt
    // as well as the labels. The end and clear buttons follow the same order.
    connect(m_pSetStart, &QPushButton::clicked, this, [this] {
        m_Model.SetStartHere();
        UpdateSelection();
        UpdateEvalLimit();
        UpdateStatus();
    });
    connect(m_pSetEnd, &QPushButton::clicked, this, [this] {
        m_Model.SetEndHere();
        UpdateSelection();
        UpdateEvalLimit();
        UpdateStatus();
    });
    connect(m_pClear, &QPushButton::clicked, this, [this] {
        m_Model.ClearRange();
        UpdateSelection();
        UpdateEvalLimit();
        UpdateStatus();
    });
    // The index in the size list is also the size mode, and -1 turns cropping off. Unchecking
    // leaves the list's selection alone, so checking again brings the same size back.
    connect(m_pCropCheck, &QCheckBox::toggled, this, [this](bool on) {
        const int index = m_pCropSize->currentIndex();
        if (on && index >= 0) {
            m_Crop.SetSizeMode(index);
            m_nCropIndex = index;
        } else if (!on) {
            m_Crop.SetSizeMode(-1);
            m_nCropIndex = 0;
        }
        ApplyCrop();
        UpdateStatus();
    });
    connect(m_pEvalCheck, &QCheckBox::toggled, this, [this] { UpdateStatus(); });
    connect(m_pCropSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        // While cropping is off a new choice only stays in the list; the check box handler picks
        // it up when cropping is turned on. An index of -1 means that nothing is selected.
        if (index < 0 || !m_pCropCheck->isChecked()) return;
        m_Crop.SetSizeMode(index);
        m_nCropIndex = index;
        ApplyCrop();
    });
    connect(m_pCenter, &QPushButton::clicked, this, [this] {
        int w = 0, h = 0;
        if (m_pCtrl) m_pCtrl->GetFrameSize(&w, &h);
        // The centre is in frame pixels, not view pixels: a 640 x 480 frame gives 320, 240.
        m_Crop.SetCenter(w / 2, h / 2);
        ApplyCrop();
    });
    connect(m_pEndian, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_pCtrl) return;
        // The flag must be set before the reader is reopened, and the seek must come after it, so
        // that the current frame is asked for with the new byte order.
        m_pCtrl->m_bInvertByteOrder = on ? 1 : 0;
        if (m_pCtrl->m_nReaderKind == kMovieReaderSer) {
            // The reader takes the flag on its next open of the frame.
            m_pCtrl->CloseSer();
            m_pCtrl->OpenSer();
        }
        Seek(m_Model.Current(), true);
    });
    connect(m_pGrab, &QPushButton::clicked, this, [this] {
        // The button that started an action stays enabled and serves as its cancel button. The
        // click arrives through Pump while the action is still on the stack, so it may only set
        // the flag and must not start a second action.
        if (m_bBusy)
            m_bAbort = true;
        else
            (void)Grab();
    });
    connect(m_pRun, &QPushButton::clicked, this, [this] {
        if (m_bBusy)
            m_bAbort = true;
        else
            (void)Composit();
    });
    connect(m_pManual, &QPushButton::clicked, this, [this] {
        if (m_bBusy)
            m_bAbort = true;
        else
            (void)ManualComposit();
    });
    connect(m_pInfo, &QPushButton::clicked, this, [this] {
        if (m_bBusy || !m_pCtrl) return;
        CDlgMovieInfo info(m_pCtrl.get(), this);
        if (m_InfoHook) m_InfoHook(info);
        (void)info.exec();
    });
    connect(m_pClose, &QPushButton::clicked, this, &CDlgMovie::reject);
}

// Returns true at once when the movie is already open. On failure the control is dropped and
// m_bOpened stays false, so a later call tries again from the start.
bool CDlgMovie::OpenMovie() {
    if (m_bOpened) return true;
    int platform = 0, invert = 1;
    double area = 0.25;
    CRegistry::Read(kSection, "Platform", 0, &platform, CRegistry::TYPE_INT);
    CRegistry::Read(kSection, "InvImageEndian", 1, &invert, CRegistry::TYPE_BOOL);
    CRegistry::Read(kSection, "EvalArea", 0.25, &area);
    m_dEvalArea = area;
    {
        const QSignalBlocker block(m_pEndian);
        m_pEndian->setChecked(invert != 0);
    }
    // The title shows the part after the last slash, or the whole path when there is none:
    // "/a/b.ser" shows as "b.ser".
    const std::size_t slash = m_strPath.find_last_of('/');
    setWindowTitle(QString::fromStdString(
        "動画 [ " + (slash == std::string::npos ? m_strPath : m_strPath.substr(slash + 1)) + " ]"));
    m_pCtrl = std::make_unique<CMovieCtrl>(m_pManager);
    m_pCtrl->m_strPath = m_strPath;
    m_pCtrl->m_nPlatform = platform;
    m_pCtrl->m_bInvertByteOrder = invert ? 1 : 0;
    m_pCtrl->Create([this](int message) {
        // StopPlaying is not used here, because it would also stop the sound.
        if (message == CMovieCtrl::WM_MOVIECTRL_PLAYEND) {
            // The sound ends with the last picture by itself: what the
            // device still holds plays out.
            m_pPlayTimer->stop();
            m_bPlaying = false;
            UpdateStatus();
        }
    });
    if (!m_pCtrl->Open()) {
        (void)lumivex::ShowMessage("動画ファイル：\n\n" + m_strPath + "\n\nを開けません。", lumivex::MB_OK);
        m_pCtrl.reset();
        return false;
    }
    m_pView->SetMovie(m_pCtrl.get());
    // Only the FFmpeg reader's movies play; a movie without sound plays
    // as before.
    if (m_pCtrl->m_nReaderKind == kMovieReaderLav && m_pCtrl->Lav())
        m_pSound = MakeMovieSound(*m_pCtrl->Lav(), m_strPath, m_SoundSinks);
    bool known = false;
    const double total = m_pCtrl->GetPlayTime(&known);
    // The 64-bit frame count is capped at 1 << 30 before it is narrowed to int, which leaves room
    // for sums such as current + 1. The last argument is true only when the play time is known and
    // the control's capability bit is set.
    m_Model.Open(int(std::min<std::int64_t>(m_pCtrl->GetFrameCount(), 1 << 30)), total,
                 known && (m_pCtrl->m_wCaps[0] & 2));
    int w = 0, h = 0;
    m_pCtrl->GetFrameSize(&w, &h);
    // The frame size goes in before the mode texts are asked for. Mode -1 starts the dialog with
    // cropping off.
    m_Crop.SetFrameSize(w, h);
    m_Crop.SetSizeMode(-1);
    {
        // Adding the first item to an empty combo box selects it and emits currentIndexChanged, so
        // the signals are held back while the list is filled.
        const QSignalBlocker block(m_pCropSize);
        for (const std::string& text : m_Crop.ModeTexts()) m_pCropSize->addItem(QString::fromStdString(text));
        m_pCropSize->setCurrentIndex(0);
    }
    // The upper end is kept at 1 or more, so a movie that reports no frames still gives a valid
    // range.
    m_pSlider->setRange(1, std::max(m_Model.FrameCount(), 1));
    {
        const QSignalBlocker block(m_pEvalCheck);
        m_pEvalCheck->setChecked(true);
    }
    UpdateEvalLimit();
    // Index 4 stands for the best 50 percent, as EvalLimit computes (4 + 1) * 10. It has to follow
    // UpdateEvalLimit, which fills the list.
    m_pEvalLimit->setCurrentIndex(4);
    // The processing window of the direct composite, hidden until then; its
    // cancel button stops the running compositor.
    if (!m_pDisposing) {
        m_pDisposing = new CDlgDisposing(this);
        // The cancel button is connected only when Create succeeded.
        if (m_pDisposing->Create(this, std::string(kSection) + "\\Disposing", 0))
            connect(m_pDisposing->CancelButton(), &QPushButton::clicked, this, [this] { OnDisposingCancel(); });
        m_pDisposing->hide();
    }
    m_pEndian->setVisible((m_pCtrl->m_wCaps[1] & 1) != 0);
    ApplyCrop();
    if (m_pCtrl->GetShownFrame() != 1) (void)m_pCtrl->SeekFrame(1);
    UpdateSelection();
    UpdateFrameTime(true);
    UpdateStatus();
    m_pClose->setFocus();
    m_bOpened = true;
    return true;
}

// When the movie can't be opened the dialog is never shown, and the caller gets Rejected just as
// after a cancel.
int CDlgMovie::exec() {
    if (!OpenMovie()) return QDialog::Rejected;
    return CQorDialog::exec();
}

void CDlgMovie::reject() {
    // While an action runs the close box and Cancel do nothing.
    if (m_bBusy) return;
    StopPlaying();
    CQorDialog::reject();
}

// Clamps the frame to 1 up to the frame count: with 100 frames, Next on frame 100 asks for 101 and
// stays at 100. The model moves only when the control's seek succeeded, so after a failure the
// labels keep the earlier frame number.
void CDlgMovie::Seek(int frame, bool moveSlider) {
    if (!m_pCtrl) return;
    frame = std::clamp(frame, 1, std::max(m_Model.FrameCount(), 1));
    if (m_pCtrl->SeekFrame(frame)) m_Model.SetCurrent(frame);
    UpdateFrameTime(moveSlider);
    UpdateSelection();
    UpdateStatus();
}

void CDlgMovie::UpdateFrameTime(bool moveSlider) {
    if (!m_pCtrl) return;
    const double rate = m_pCtrl->GetFrameRate();
    m_pFrame->setText(QString::fromStdString(m_Model.FrameText()));
    // Frame 1 is at time 0, hence the - 1: at 25 frames a second, frame 26 shows as 1 second. An
    // unknown rate shows 0 instead of dividing by zero.
    m_pTime->setText(QString::fromStdString(m_Model.TimeText(rate > 0 ? (m_Model.Current() - 1) / rate : 0.0)));
    if (moveSlider) {
        // Without the blocker, setValue would emit valueChanged and run the slider's handler for a
        // move the user did not make.
        const QSignalBlocker block(m_pSlider);
        m_pSlider->setValue(m_Model.Current());
    }
}

void CDlgMovie::UpdateSelection() {
    m_pStart->setText(QString::number(m_Model.Start()));
    m_pEnd->setText(QString::number(m_Model.End()));
    m_pCount->setText(QString::number(m_Model.RangeCount()));
    m_pSlider->setToolTip(QString("%1 - %2").arg(m_Model.Start()).arg(m_Model.End()));
}

// Refills the list from the model and puts the earlier index back, so the chosen percentage
// survives a change of range. Signals are blocked because clearing and refilling would report
// selections the user never made.
void CDlgMovie::UpdateEvalLimit() {
    const int index = m_pEvalLimit->currentIndex();
    const QSignalBlocker block(m_pEvalLimit);
    m_pEvalLimit->clear();
    for (const std::string& entry : m_Model.EvalLimitEntries()) m_pEvalLimit->addItem(QString::fromStdString(entry));
    if (index >= 0) m_pEvalLimit->setCurrentIndex(index);
}

void CDlgMovie::UpdateStatus() {
    // While an action runs, the state set by DisableStatus has to stand. ResumeStatus therefore
    // clears m_bBusy before it calls this.
    if (m_bBusy || !m_pCtrl) return;
    // Playing needs both the FFmpeg reader and the capability bit of the opened movie.
    const bool canPlay = m_pCtrl->m_nReaderKind == kMovieReaderLav && (m_pCtrl->m_wCaps[2] & 1);
    const MovieDialogEnables e =
        m_Model.Enables(m_bPlaying, canPlay, m_pCropCheck->isChecked(), m_pEvalCheck->isChecked());
    m_pPlay->setEnabled(e.play);
    m_pPlay->setText(m_bPlaying ? "❚❚" : "▶");
    m_pFirst->setEnabled(e.first);
    m_pPrev->setEnabled(e.prev);
    m_pNext->setEnabled(e.next);
    m_pLast->setEnabled(e.last);
    m_pSlider->setEnabled(e.slider);
    m_pClear->setEnabled(e.clear);
    m_pClose->setEnabled(e.close);
    m_pCropCheck->setEnabled(e.cropCheck);
    m_pEvalCheck->setEnabled(e.cropCheck);
    m_pSetStart->setEnabled(e.setStart);
    m_pSetEnd->setEnabled(e.setEnd);
    m_pGrab->setEnabled(e.grab);
    m_pRun->setEnabled(m_Model.End() >= m_Model.Start());
    m_pManual->setEnabled(m_Model.End() >= m_Model.Start());
    m_pInfo->setEnabled(true);
    for (QWidget* w :
         {static_cast<QWidget*>(m_pCropLabel), static_cast<QWidget*>(m_pCropSize), static_cast<QWidget*>(m_pCenter)})
        w->setEnabled(e.cropControls);
    m_pEvalLabel->setEnabled(e.limitControls);
    m_pEvalLimit->setEnabled(e.limitControls);
}

// Turns the starting button into a cancel button by changing its text and leaving it enabled.
// Callers set m_bBusy first, since the button's handler uses that flag to tell a cancel from a
// start.
void CDlgMovie::DisableStatus(QPushButton* starter) {
    // An action reads the frames through the control: the picture and the
    // sound of a play stop, and its button is disabled with the others.
    if (m_bPlaying) StopPlaying();
    starter->setText(starter == m_pGrab     ? "キャプチャ中断(&G)..."
                     : starter == m_pManual ? "コンポジット中断(&T)..."
                                            : "中断(&R)...");
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_pGrab,      m_pRun,  m_pManual,   m_pSlider,    m_pFirst,     m_pPrev,      m_pPlay,
             m_pNext,      m_pLast, m_pSetStart, m_pSetEnd,    m_pClear,     m_pEvalCheck, m_pEvalLabel,
             m_pEvalLimit, m_pInfo, m_pClose,    m_pCropCheck, m_pCropLabel, m_pCropSize,  m_pCenter})
        if (w != starter) w->setEnabled(false);
}

void CDlgMovie::ResumeStatus() {
    m_pGrab->setText("静止画キャプチャ(&G)");
    m_pRun->setText("実行(&R)");
    m_pManual->setText("手動コンポジット(&T)...");
    m_bBusy = false;
    // Cleared here so that a cancel from this action can't stop the next one.
    m_bAbort = false;
    UpdateStatus();
}

void CDlgMovie::TogglePlay() {
    if (m_bPlaying) {
        StopPlaying();
    } else if (m_pCtrl) {
        m_bPlaying = true;
        const double rate = m_pCtrl->GetFrameRate();
        // The interval is in whole milliseconds: 25 frames a second give 40, and 29.97 give 33.
        // Very high rates are held at 1 ms, and an unknown rate ticks every 100 ms.
        m_pPlayTimer->start(rate > 0 ? std::max(int(1000.0 / rate), 1) : 100);
        // The sound starts where the picture stands: a seek while paused
        // is heard from its frame.
        if (m_pSound && m_pCtrl->Lav())
            m_pSound->Play(m_pCtrl->Lav()->FrameSeconds(std::int64_t(m_Model.Current()) - 1));
    }
    UpdateStatus();
}

// May be called when nothing plays, as reject does. It leaves the buttons alone, so a caller that
// keeps the dialog in use has to call UpdateStatus.
void CDlgMovie::StopPlaying() {
    m_bPlaying = false;
    m_pPlayTimer->stop();
    if (m_pSound) m_pSound->Stop();
}

void CDlgMovie::OnPlayTimer() {
    if (!m_pCtrl || !m_bPlaying) return;
    double heard = 0;
    const double rate = m_pCtrl->GetFrameRate();
    // When there is no sound, no frame rate or no clock reading, the branch below shows one frame
    // per tick and the timer alone sets the speed.
    if (m_pSound && rate > 0 && m_pSound->Clock(&heard)) {
        // With sound the device's clock sets the picture: a picture ahead
        // of the sound waits, one behind it catches up a few frames a tick.
        const int due = int(std::floor(heard * rate + 1e-6)) + 1;
        // With frame 40 shown and 51 due, this tick stops at 44 and later ticks go on from there.
        // The limit keeps a long lag from blocking the dialog.
        for (int k = 0; k < 4 && m_pCtrl->GetShownFrame() < due; ++k)
            if (!m_pCtrl->PlayNext()) break;
        m_Model.SetCurrent(m_pCtrl->GetShownFrame());
    } else if (m_pCtrl->PlayNext()) {
        m_Model.SetCurrent(m_pCtrl->GetShownFrame());
    }
    UpdateFrameTime(true);
    UpdateSelection();
}

// Has to follow a change of m_Crop: it copies the crop into the control, in frame pixels, and
// repaints the outline. The overlay covers the view exactly, so both share one coordinate system
// and the hit test in eventFilter can use view positions directly.
void CDlgMovie::ApplyCrop() {
    if (m_pCtrl) {
        const SerRect r = m_Crop.FrameRect();
        m_pCtrl->m_Crop = r;
    }
    m_pRect->setGeometry(m_pView->rect());
    m_pRect->raise();
    m_pRect->update();
}

bool CDlgMovie::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pView) {
        if (event->type() == QEvent::Resize) {
            // The overlay is in no layout, so it has to be resized along with the view by hand.
            m_pRect->setGeometry(m_pView->rect());
        } else if (m_Crop.SizeMode() >= 0 && !m_bBusy) {
            const SerRect fit = ToSer(m_pView->FrameRect());
            auto* mouse = dynamic_cast<QMouseEvent*>(event);
            int fx = 0, fy = 0;
            if (mouse && event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                if (m_pRect->OutlineRect().contains(mouse->position().toPoint())) {
                    m_bDragging = true;
                    m_LastPoint = mouse->position().toPoint();
                }
            } else if (mouse && event->type() == QEvent::MouseMove && m_bDragging) {
                const QPoint p = mouse->position().toPoint();
                int lx = 0, ly = 0;
                // Both points are converted to frame pixels before they are subtracted, so the
                // crop follows the pointer at any display scale: from frame x 100 to 120, a centre
                // at 320 moves to 340. If either point can't be converted, m_LastPoint stays, and
                // the next good move makes up the whole distance.
                if (m_Crop.DisplayToFrame(fit, p.x(), p.y(), &fx, &fy) &&
                    m_Crop.DisplayToFrame(fit, m_LastPoint.x(), m_LastPoint.y(), &lx, &ly)) {
                    m_Crop.SetCenter(m_Crop.CenterX() + fx - lx, m_Crop.CenterY() + fy - ly);
                    m_LastPoint = p;
                    ApplyCrop();
                }
            } else if (mouse && event->type() == QEvent::MouseButtonRelease) {
                m_bDragging = false;
            } else if (mouse && event->type() == QEvent::MouseButtonDblClick) {
                const QPoint p = mouse->position().toPoint();
                if (m_Crop.DisplayToFrame(fit, p.x(), p.y(), &fx, &fy)) {
                    m_Crop.SetCenter(fx, fy);
                    ApplyCrop();
                }
            }
        }
    }
    // The event is not swallowed above, so the view still handles its own resize and mouse events.
    return CQorDialog::eventFilter(watched, event);
}

// Runs pending events in the middle of an action. This is how a cancel click gets through and the
// window repaints; m_bBusy keeps the action buttons from starting another action meanwhile.
void CDlgMovie::Pump() { QApplication::processEvents(); }

// Passes each frame of the range to m_Sink as an image of its own. Returns 1 when the whole range
// was done, and 0 when it was refused, failed or was cancelled; images already passed on by then
// are not taken back.
int CDlgMovie::Grab() {
    if (!m_pCtrl || m_Model.End() < m_Model.Start()) return 0;
    // Both ends belong to the range: 5 to 8 is 4 frames.
    const int start = m_Model.Start(), end = m_Model.End(), n = end - start + 1;
    int w = 0, h = 0;
    // The frame count is checked against the physical memory available now, before the user is
    // asked to confirm. An empty text means that the frames fit.
    m_pCtrl->GetFrameSize(&w, &h);
    const std::string shortText = MovieDialogModel::MemoryShortText(
        n, MovieDialogModel::FramesThatFit(lumivex::platform::ReadMemoryStatus().available_physical, w, h));
    if (!shortText.empty()) {
        (void)lumivex::ShowMessage(shortText, lumivex::MB_OK);
        return 0;
    }
    if (lumivex::ShowMessage(Format("%d枚のフレームを画像に変換します。", n),
                             lumivex::MB_OKCANCEL | lumivex::MB_ICONINFORMATION) != lumivex::IDOK)
        return 0;
    m_bBusy = true;
    DisableStatus(m_pGrab);
    ApplyCrop();
    int result = 1;
    MovieFrameProgress shown(FrameProgress());
    for (int i = start; i <= end; ++i) {
        const std::string title = MovieDialogModel::FrameTitle(m_strPath, i, m_Model.FrameCount(), m_nWindowNo);
        CZylImage image;
        double time = 0;
        if (!m_pCtrl->GrabFrame(i == start ? 0 : 1, i, &time, &image, title, 1)) {
            (void)lumivex::ShowMessage("grab failed.", lumivex::MB_OK);
            result = 0;
            break;
        }
        (void)m_pCtrl->SeekFrame(i);
        m_Model.SetCurrent(i);
        UpdateFrameTime(true);
        if (m_Sink) (void)m_Sink(image, title);
        shown.Frame(i - start + 1, n);
        Pump();
        // The flag is tested after the frame was passed on, so a cancel takes effect between
        // frames and never leaves one half done.
        if (m_bAbort) {
            result = 0;
            break;
        }
    }
    (void)m_pCtrl->SeekFrame(start);
    m_Model.SetCurrent(start);
    // The number goes up once per completed run, not per frame, so the titles of one run are made
    // with the same number.
    if (result) ++m_nWindowNo;
    if (!result && m_pMovie) {
        // The frame list and m_Key are dropped together, because ReadFrameList takes both and a
        // key kept alone would describe frames that are gone.
        m_pMovie->RemoveAll();
        m_Key.Reset();
    }
    ResumeStatus();
    UpdateFrameTime(true);
    return result;
}

// Turns the list index into a percentage: index 0 is 10 and index 9 is 100. With nothing selected
// it is 50, the same as the entry OpenMovie selects.
int CDlgMovie::EvalLimit() const {
    const int index = m_pEvalLimit->currentIndex();
    return index >= 0 ? (index + 1) * 10 : 50;
}

std::shared_ptr<lumivex::Progress> CDlgMovie::FrameProgress() const {
    return lumivex::ProgressWin::Create(m_MainWindow, kMovieFrameCaption, false);
}

void CDlgMovie::OnDisposingCancel() {
    // m_pRunning is set only while Composit runs its compositor; at other times the click does
    // nothing.
    if (m_pRunning) m_pRunning->m_bAbort = 1;
}

// Reads the range into m_pMovie, marks the frames to use, stacks them and passes the result to
// m_Sink. Returns 0 when reading or stacking failed or was cancelled.
int CDlgMovie::Composit() {
    if (!m_pCtrl || !m_pMovie || m_Model.End() < m_Model.Start()) return 0;
    m_bBusy = true;
    DisableStatus(m_pRun);
    ApplyCrop();
    const int start = m_Model.Start();
    int result = ReadFrameList(
        *m_pCtrl, *m_pMovie, start, m_Model.End(), m_Key,
        [this] {
            Pump();
            return m_bAbort;
        },
        FrameProgress(), m_dEvalArea);
    if (result) {
        const bool limited = m_pEvalCheck->isChecked();
        // 100 stands for no limit. It is also what the last list entry gives, and in that case too
        // the selection below is skipped.
        const int limit = limited ? EvalLimit() : 100;
        // Only the best frames by their focus take part; with the limit off
        // the use flags stay as the last composite left them.
        if (limited && limit < 100 && m_pMovie->GetSize() > 0) {
            std::vector<double> values;
            for (int i = 0; i < m_pMovie->GetSize(); ++i) values.push_back(m_pMovie->GetAt(i).value);
            // The values are collected in list order, so entry i of the result belongs to frame i
            // of the movie list.
            const std::vector<int> use = MovieDialogModel::SelectByLimit(values, limit);
            for (int i = 0; i < m_pMovie->GetSize(); ++i) m_pMovie->GetAt(i).use = use[std::size_t(i)];
        }
        if (m_pDisposing) {
            m_pDisposing->SetDispCaption(lumivex::text::format_c("コンポジット処理中(%.0f%%)...", 0.0));
            m_pDisposing->SetPos(0);
            m_pDisposing->show();
        }
        CMovieComposit stack(m_pCtrl.get(), m_pMovie);
        stack.m_nLimit = limit;
        stack.m_nWindowNo = m_nWindowNo;
        stack.isUniqueTitle = m_Unique;
        stack.pump = [this, &stack] {
            Pump();
            // Hands a cancel from the run button on to the compositor, which has a flag of its
            // own. The processing window's cancel button sets that flag directly through
            // m_pRunning.
            if (m_bAbort) stack.m_bAbort = 1;
        };
        stack.progress = [this](int percent, const std::string& text) {
            if (!m_pDisposing) return;
            m_pDisposing->SetDispCaption(text);
            m_pDisposing->SetPos(percent);
        };
        // Set before Prepare so that a cancel works there too, and cleared right after the run
        // because the compositor is a local object that ends with this block.
        m_pRunning = &stack;
        result = stack.Prepare() && stack.Run();
        m_pRunning = nullptr;
        if (m_pDisposing) m_pDisposing->hide();
        // If the stacking fails, the window number stays as it was and the frames read stay in
        // m_pMovie with their key. Only a failed read empties the list.
        if (result) {
            m_nWindowNo = stack.m_nWindowNo;
            if (m_Sink) (void)m_Sink(*stack.m_pResult, stack.m_strTitle);
        }
    } else {
        m_pMovie->RemoveAll();
        m_Key.Reset();
    }
    (void)m_pCtrl->SeekFrame(start);
    m_Model.SetCurrent(start);
    ResumeStatus();
    UpdateFrameTime(true);
    return result;
}

// Reads the range as Composit does, then leaves the stacking to a modal dialog. Returns 1 once
// that dialog has been shown, whatever its outcome, and 0 if the user declined or the reading did
// not finish.
int CDlgMovie::ManualComposit() {
    if (!m_pCtrl || !m_pMovie || m_Model.End() < m_Model.Start()) return 0;
    const int start = m_Model.Start();
    if (lumivex::ShowMessage(Format("%d枚のフレームのコンポジット処理を実行します。", m_Model.End() - start + 1),
                             lumivex::MB_OKCANCEL | lumivex::MB_ICONINFORMATION) != lumivex::IDOK)
        return 0;
    m_bBusy = true;
    DisableStatus(m_pManual);
    ApplyCrop();
    const int result = ReadFrameList(
        *m_pCtrl, *m_pMovie, start, m_Model.End(), m_Key,
        [this] {
            Pump();
            return m_bAbort;
        },
        FrameProgress(), m_dEvalArea);
    if (!result) {
        m_pMovie->RemoveAll();
        m_Key.Reset();
        (void)m_pCtrl->SeekFrame(start);
        m_Model.SetCurrent(start);
        ResumeStatus();
        UpdateFrameTime(true);
        return 0;
    }
    // The reading is over, so the busy state ends before the dialog opens; the abort flag and the
    // button texts then no longer belong to a running action.
    ResumeStatus();
    {
        CDlgBatchEvalComposit dialog(m_pManager, m_pCtrl.get(), m_pMovie, this);
        dialog.Set(nullptr, nullptr, nullptr, nullptr, 0, 1);
        dialog.SetNewWindowNo(m_nWindowNo);
        dialog.SetGammaPtr(const_cast<CGamma*>(m_pGamma));
        dialog.SetSelectionRect(
            CRect{m_NewRect.left(), m_NewRect.top(), m_NewRect.right() + 1, m_NewRect.bottom() + 1});
        dialog.SetDocumentSink(m_Sink);
        dialog.SetTitleCheck(m_Unique);
        if (m_ManualHook) m_ManualHook(dialog);
        (void)dialog.DoModal();
        // Taken back so that the next action goes on from the number the dialog ended with.
        m_nWindowNo = dialog.GetNewWindowNo();
    }
    // The composite moved the reader: show the current frame again.
    Seek(m_Model.Current(), true);
    update();
    return 1;
}
