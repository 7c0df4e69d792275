// The movie dialog: the movie shown frame by frame or played, a frame range,
// an optional crop box drawn over the frame, and the actions on the range:
// every frame as a new document ("静止画キャプチャ") and the automatic stack
// of the range ("実行"). New documents go to the owner's sink, which opens
// a copy of the image under the given title (the main window's job).
//
// "手動コンポジット" reads the range into the frame list and opens the
// manual composite dialog on it; "動画情報" shows the information dialog.
// A movie read through FFmpeg plays with its sound, from the frame shown
// on (MovieSound.h), its pictures kept to the sound device's clock;
// without a sound device it plays silent at its frame rate. With "評価値で限定" on, "実行" stacks only the frames
// of the best focus (the top percentage chosen). The frame passes report to
// the main window's progress (WM_PROGRESS); the stacking shows its own
// processing window, whose cancel button stops it.
#pragma once

#include "qormov/Export.h"

#include "qormov/MovieDialogModel.h"
#include "qormov/qt/MovieView.h"

#include "qorcim/WindowMessage.h"

#include "qorcst/qt/QorDialog.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class CDlgBatchEvalComposit;
class CDlgDisposing;
class CMovieComposit;
class CDlgMovieInfo;
class CGamma;
class CMovie;
class CMovieCtrl;
class CVmManager;
class MovieAudioSink;
class MovieSound;
class CZylImage;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace lumivex {
class Progress;
}

// The crop box's outline over the movie view; lets every mouse event
// through to the view.
class QORMOV_EXPORT CMovieRect : public QWidget {
    Q_OBJECT
public:
    CMovieRect(MovieView* view, const CropBox* box);
    // The outline's rectangle in view coordinates (empty when hidden).
    QRect OutlineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MovieView* m_pView;
    const CropBox* m_pBox;
};

class QORMOV_EXPORT CDlgMovie : public CQorDialog {
    Q_OBJECT
public:
    // Opens a copy of `image` as a new, modified document titled `title`.
    using DocumentSink = std::function<bool(const CZylImage& image, const std::string& title)>;

    CDlgMovie(std::shared_ptr<CVmManager> manager, CMovie* movie, QWidget* parent = nullptr);
    ~CDlgMovie() override;

    // A null gamma keeps the one set before.
    void SetForNewDocument(const CGamma* gamma, const QRect& rect, int windowNo);
    int GetNewWindowNo() const noexcept { return m_nWindowNo; }
    void SetDocumentSink(DocumentSink sink) { m_Sink = std::move(sink); }
    void SetTitleCheck(std::function<bool(const std::string&)> unique) { m_Unique = std::move(unique); }
    // The window that receives the frame passes' progress (none: no
    // progress is shown).
    void SetMainWindow(lumivex::msg::WindowHandle window) { m_MainWindow = window; }

    // Opens the movie; after a failure the message has been shown and the
    // dialog is not to be run. Called by exec when not done before.
    bool OpenMovie();
    int exec() override;

    // For the owner and the tests.
    CMovieCtrl* Ctrl() const noexcept { return m_pCtrl.get(); }
    MovieView* View() const noexcept { return m_pView; }
    CMovieRect* Overlay() const noexcept { return m_pRect; }
    const MovieDialogModel& Model() const noexcept { return m_Model; }
    const CropBox& Crop() const noexcept { return m_Crop; }
    bool IsPlaying() const noexcept { return m_bPlaying; }
    CDlgDisposing* Disposing() const noexcept { return m_pDisposing; }
    // The top percentage chosen for the evaluation limit (10 .. 90).
    int EvalLimit() const;

    // The actions, as their buttons run them. 1 when the pass completed.
    int Grab();
    int Composit();
    int ManualComposit();
    // Runs on the manual composite dialog before it is shown (tests).
    void SetManualCompositHook(std::function<void(CDlgBatchEvalComposit&)> hook) { m_ManualHook = std::move(hook); }
    // Runs on the information dialog before it is shown (tests).
    void SetInfoHook(std::function<void(CDlgMovieInfo&)> hook) { m_InfoHook = std::move(hook); }
    // Where the sound goes in place of the sound device (tests); set
    // before the movie opens.
    void SetSoundSinks(std::function<std::unique_ptr<MovieAudioSink>()> sinks) { m_SoundSinks = std::move(sinks); }
    // The movie's sound; null when it has none.
    MovieSound* Sound() const noexcept { return m_pSound.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void Build();
    void Seek(int frame, bool moveSlider);
    void UpdateFrameTime(bool moveSlider);
    void UpdateSelection();
    void UpdateEvalLimit();
    void UpdateStatus();
    void DisableStatus(QPushButton* starter);
    void ResumeStatus();
    void TogglePlay();
    void StopPlaying();
    void OnPlayTimer();
    void ApplyCrop();
    void Pump();
    std::shared_ptr<lumivex::Progress> FrameProgress() const;
    void OnDisposingCancel();

    std::shared_ptr<CVmManager> m_pManager;
    CMovie* m_pMovie;
    std::string m_strPath;
    std::unique_ptr<CMovieCtrl> m_pCtrl;
    std::function<std::unique_ptr<MovieAudioSink>()> m_SoundSinks;
    std::unique_ptr<MovieSound> m_pSound;
    MovieDialogModel m_Model;
    CropBox m_Crop;
    MoviePreparedKey m_Key;
    DocumentSink m_Sink;
    std::function<bool(const std::string&)> m_Unique;
    std::function<void(CDlgBatchEvalComposit&)> m_ManualHook;
    std::function<void(CDlgMovieInfo&)> m_InfoHook;
    const CGamma* m_pGamma = nullptr;
    QRect m_NewRect;
    int m_nWindowNo = 1;
    bool m_bOpened = false, m_bPlaying = false, m_bBusy = false, m_bAbort = false, m_bDragging = false;
    int m_nCropIndex = 0;
    QPoint m_LastPoint;
    double m_dEvalArea = 0.25;
    lumivex::msg::WindowHandle m_MainWindow;
    CMovieComposit* m_pRunning = nullptr;
    CDlgDisposing* m_pDisposing = nullptr;

    MovieView* m_pView = nullptr;
    CMovieRect* m_pRect = nullptr;
    QTimer* m_pPlayTimer = nullptr;
    QLabel *m_pTime = nullptr, *m_pFrame = nullptr, *m_pStart = nullptr, *m_pEnd = nullptr, *m_pCount = nullptr;
    QSlider* m_pSlider = nullptr;
    QPushButton *m_pFirst = nullptr, *m_pPrev = nullptr, *m_pPlay = nullptr, *m_pNext = nullptr, *m_pLast = nullptr;
    QPushButton *m_pSetStart = nullptr, *m_pSetEnd = nullptr, *m_pClear = nullptr, *m_pCenter = nullptr;
    QPushButton *m_pRun = nullptr, *m_pGrab = nullptr, *m_pManual = nullptr, *m_pInfo = nullptr, *m_pClose = nullptr,
                *m_pHelp = nullptr;
    QCheckBox *m_pCropCheck = nullptr, *m_pEvalCheck = nullptr, *m_pEndian = nullptr;
    QComboBox *m_pCropSize = nullptr, *m_pEvalLimit = nullptr;
    QLabel* m_pCropLabel = nullptr;
    QLabel* m_pEvalLabel = nullptr;
};
