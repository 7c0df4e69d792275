/*
 * Runs the image commands numbered 0 to 12, either directly through Do or from a script line
 * through PreScriptProc, ScriptProc and AfterScriptProc. On the script path SetScriptParam turns
 * the command name into the mode number, and ImageProc turns the number into the matching
 * operation. The same numbers index kCommands, so the table, that switch and SetScriptParam have
 * to change together. Most pixel operations need the undo image, while the level commands work on
 * the image alone. Questions to the user go through one process-wide handler guarded by a mutex.
 */
#include "qord01/QorProc.h"

#include "qord01/ScriptText.h"

#include "qorcim/Progress.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/NumberText.h"
#include "qordcm/Script.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <mutex>
#include <new>
#include <utility>

namespace msg = lumivex::msg;
namespace rm = lumivex::dlg::runner_msg;

namespace lumivex::dlg {
namespace {

// A function-local static is built on first use, so a handler can be registered even while other
// static objects are still being initialised.
std::mutex& QuestionLock() {
    static std::mutex lock;
    return lock;
}

RunnerQuestion& Question() {
    static RunnerQuestion question;
    return question;
}

}  // namespace

// Replaces the handler for the whole process. Passing an empty function removes it, after which
// questions count as cancelled.
void SetRunnerQuestion(RunnerQuestion question) {
    std::lock_guard<std::mutex> hold(QuestionLock());
    Question() = std::move(question);
}

int AskRunnerQuestion(const std::string& dialogClass, int recording) {
    RunnerQuestion question;
    {
        // The handler is copied under the lock and called after its release. Calling it inside
        // would deadlock a handler that itself calls SetRunnerQuestion, since std::mutex is not
        // recursive, and would block other threads for as long as the question stays open.
        std::lock_guard<std::mutex> hold(QuestionLock());
        question = Question();
    }
    // With no handler the answer is IDCANCEL, so Do gives up on modes 8, 11 and 12 instead of
    // running them unasked.
    return question ? question(dialogClass, recording) : lumivex::IDCANCEL;
}

}  // namespace lumivex::dlg

namespace {

// Ties the wait cursor to a scope, so that each return of ImageProc and an exception passing
// through it still end the cursor. Copying is deleted because a copy would end it twice.
struct WaitCursor {
    WaitCursor() { lumivex::UiNotifier::BeginWaitCursor(); }
    ~WaitCursor() { lumivex::UiNotifier::EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// One table row. The position of a row is its mode number, which is why the rows cannot be
// reordered on their own.
struct Command {
    const char* script;
    const char* caption;         // the confirmations' operation name; null: none
    std::uint32_t notification;  // to the main window after a replay; 0: none
};

// By command number.
constexpr Command kCommands[13] = {
    {"Rotate180", "180度回転", rm::kImageResized},
    {"Rotate90 Mode=CW", "90度回転", rm::kImageResized2},
    {"Rotate90 Mode=CCW", "90度回転", rm::kImageResized2},
    {"ToGrayscale", nullptr, rm::kColourModeChanged},
    {"ToColor", "カラーモード", rm::kColourModeChanged},
    {"Flip Mode=Vertical", "上下反転", rm::kImageResized},
    {"Flip Mode=Horizontal", "左右反転", rm::kImageResized},
    {"InverseColor", nullptr, 0},
    {"HistogramEq", nullptr, 0},
    {"Crop", nullptr, rm::kClearSelectionAndMask},
    {"AutoLevel", nullptr, 0},
    {"LevelCutoff", nullptr, rm::kInvalidateLevelBase},
    {"LevelZeroCutoff", nullptr, rm::kInvalidateLevelBase2},
};

// Guards the indexing of kCommands. The upper bound is the last row, so a new row needs a new
// bound.
bool InTable(int mode) { return mode >= 0 && mode <= 12; }

bool Same(const std::string& a, const char* b) { return CScript::Same(a, b) != 0; }

// The first view of a document, or none.
msg::WindowHandle FirstView(CLumivexDocInterface* doc) {
    if (!doc) return {};
    const auto views = doc->GetViews();
    return views.empty() ? msg::WindowHandle{} : views.front();
}

}  // namespace

CQorProc::CQorProc() = default;
CQorProc::CQorProc(const CQorProc&) = default;
CQorProc& CQorProc::operator=(const CQorProc&) = default;
CQorProc::~CQorProc() = default;

void CQorProc::SetImageParameters(const lumivex::ImageParameters*) {}
// Accepts any number; SetCmd, ImageProc and AfterScriptProc test the range before they use it.
void CQorProc::SetMode(int mode) { m_nMode = mode; }

std::string CQorProc::ScriptOf(int mode) {
    if (!InTable(mode)) return {};
    // Auto level has parameters, so its line comes from the settings object rather than from the
    // bare name in the table.
    if (mode == 10) {
        CPrcAutoLevel settings;
        return settings.GetCmd();
    }
    return kCommands[mode].script;
}

std::string CQorProc::DisplayOf(const std::string& script) {
    // Order matters: CCW has to be replaced before CW, or the CW inside it would match first and
    // leave a stray C. "Rotate90 Mode=CCW" becomes "90度回転 方向=反時計回り".
    std::string text = lumivex::dlg::ReplaceInOrder(script, {
                                                                {"Rotate90", "90度回転"},
                                                                {"Rotate180", "180度回転"},
                                                                {"Mode", "方向"},
                                                                {"CCW", "反時計回り"},
                                                                {"CW", "時計回り"},
                                                                {"ToGrayscale", "モノクロモード"},
                                                                {"ToColor", "カラーモード"},
                                                                {"Flip", "画像反転"},
                                                                {"Vertical", "上下"},
                                                                {"Horizontal", "左右"},
                                                                {"InverseColor", "階調反転"},
                                                                {"HistogramEq", "ヒストグラム・イコライゼーション"},
                                                                {"Crop", "切り抜き"},
                                                            });
    // The auto-level words are translated by their own class, on text the first list has already
    // been through.
    text = CPrcAutoLevel::ScriptToCmd(text);
    return lumivex::dlg::ReplaceInOrder(std::move(text), {
                                                             {"LevelCutoff", "レベル範囲外切詰め"},
                                                             {"LevelZeroCutoff", "レベル0カット"},
                                                         });
}

void CQorProc::ScriptToCmd(std::string& script, std::string& display) { display = DisplayOf(script); }

void CQorProc::SetCmd() {
    // A mode outside the table leaves both texts as they were.
    if (!InTable(m_nMode)) return;
    m_Script = ScriptOf(m_nMode);
    ScriptToCmd(m_Script, m_CmdText);
}

void CQorProc::GetSelectedRect(CRect* rect) {
    *rect = CRect{};
    // The address of the rectangle travels in the message for the view to fill in. Without a view
    // the rectangle stays empty.
    const msg::WindowHandle view = FirstView(m_pDoc);
    if (view) (void)msg::send_message(view, rm::kGetSelectionRect, reinterpret_cast<msg::WPARAM>(rect), 0);
}

int CQorProc::Do() {
    if (m_bHaveParams) SetImageParameters(&m_Params);
    // Filled for modes 7 and 9 and empty for the others. It has to outlive the ImageProc call,
    // because the context is made from its address.
    CRect rect{};
    switch (m_nMode) {
        case 7: GetSelectedRect(&rect); break;
        case 8:
            // Any answer but OK ends the command before the image is touched or a script line is
            // written.
            if (lumivex::dlg::AskRunnerQuestion("CDlgHistEql", m_bRecording) != lumivex::IDOK) return 0;
            break;
        case 9: {
            GetSelectedRect(&rect);
            // Crop needs a selection with a real area; an empty rectangle is not taken to mean the
            // whole image.
            if (rect.Width() <= 0 || rect.Height() <= 0 || !m_pImage) return 0;
            // Cropping to the full image would change nothing: on a 640 x 480 image the rectangle
            // 0,0,640,480 returns 0.
            if (rect == CRect{0, 0, m_pImage->GetWidth(), m_pImage->GetHeight()}) return 0;
            break;
        }
        case 10: {
            CPrcAutoLevel settings;
            // Loads the stored settings into m_AutoLevel, which DoAutoLevel reads. On the script
            // path SetScriptParam fills the same field instead.
            settings.GetAutoLevelStruct(&m_AutoLevel);
            break;
        }
        case 11:
        case 12:
            if (lumivex::dlg::AskRunnerQuestion(m_nMode == 11 ? "CDlgLevelCutoff" : "CDlgLevelZeroCut", m_bRecording) !=
                lumivex::IDOK)
                return 0;
            break;
        default: break;
    }
    // Comes after the questions and the crop tests, so a command refused there records no text.
    if (m_bRecording) SetCmd();
    Context context = Context::make_partial_context(&rect);
    try {
        // An allocation failure is reported as an ordinary 0 and does not leave Do as an
        // exception.
        return ImageProc(&context, 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CQorProc::ImageProc(Context* context, int) {
    // The operations below count on this test: most of them use m_pImage without checking it
    // again. It also leaves mode 12 as the one value that reaches the default branch.
    if (!InTable(m_nMode) || !m_pImage) return 0;
    WaitCursor wait;
    switch (m_nMode) {
        case 0: return DoRotate180();
        case 1: return DoRotate90C();
        case 2: return DoRotate90R();
        case 3: return DoGrayMode();
        case 4: return DoColorMode();
        case 5: return DoUpdown();
        case 6: return DoMirror();
        case 7: return DoInvert(context);
        case 8: return DoHistEql();
        case 9: return DoCrop(context);
        case 10: return DoAutoLevel(context);
        case 11: return DoLevelCutoff(context);
        default: return DoLevelZeroCutoff(context);
    }
}

int CQorProc::DoRotate180() {
    // The rotation is given the undo image, so without one there is nothing to do.
    if (!m_pUndoImage) return 0;
    m_pImage->InitStdPtCtr();
    lumivex::LentImage<CImgRotate>(m_pImage.get())->Do180(m_pUndoImage.get(), 1);
    return 1;
}

int CQorProc::DoRotate90C() {
    if (!m_pUndoImage) return 0;
    // The first argument picks the direction: 1 here for mode 1, the clockwise row of the table,
    // and 0 in DoRotate90R for the counter-clockwise one.
    const int done = lumivex::LentImage<CImgRotate>(m_pImage.get())->Do90(1, m_pUndoImage.get(), 1);
    m_pImage->InitStdPtCtr();
    return done;
}

int CQorProc::DoRotate90R() {
    if (!m_pUndoImage) return 0;
    const int done = lumivex::LentImage<CImgRotate>(m_pImage.get())->Do90(0, m_pUndoImage.get(), 1);
    m_pImage->InitStdPtCtr();
    return done;
}

int CQorProc::DoUpdown() {
    if (!m_pUndoImage) return 0;
    lumivex::LentImage<CImgFlip>(m_pImage.get())->Do(CImgFlip::UPDOWN, m_pUndoImage.get(), 1);
    m_pImage->InitStdPtCtr();
    return 1;
}

int CQorProc::DoMirror() {
    if (!m_pUndoImage) return 0;
    lumivex::LentImage<CImgFlip>(m_pImage.get())->Do(CImgFlip::MIRROR, m_pUndoImage.get(), 1);
    m_pImage->InitStdPtCtr();
    return 1;
}

int CQorProc::DoGrayMode() {
    // The test looks at the undo image because the conversion reads from it. Three or more
    // dimensions count as colour, so a grey image is refused.
    if (!m_pUndoImage || m_pUndoImage->GetDimension() < 3) return 0;
    return m_pImage->ToGray(m_pUndoImage.get(), 1) ? 1 : 0;
}

int CQorProc::DoColorMode() {
    // The reverse condition of DoGrayMode: two dimensions or fewer can be turned into colour.
    if (!m_pUndoImage || m_pUndoImage->GetDimension() > 2) return 0;
    return m_pImage->ToColor(m_pUndoImage.get(), 1) ? 1 : 0;
}

int CQorProc::DoInvert(Context* context) {
    if (!m_pImage || !m_pUndoImage) return 0;
    const CRect* partial = context ? context->partial_rect() : nullptr;
    // Without a partial rectangle the whole image is the area handed to ApplyMask.
    CRect rect = partial ? *partial : CRect{0, 0, m_pImage->GetWidth(), m_pImage->GetHeight()};
    lumivex::LentImage<CImgInvert>(m_pImage.get())->Do(m_pUndoImage.get(), context, 1);
    // Selection and mask belong to the document. Without one there is nothing to apply and the
    // inverted image is the result.
    if (!m_pDoc) return 1;
    CImageMask& mask = m_pDoc->GetMask();
    // The inversion has already run; this step gets the undo image together with the selection. A
    // mask that holds no image is passed as null.
    return m_pImage->ApplyMask(&rect, &m_pDoc->GetImageSelection(), m_pUndoImage.get(),
                               mask.GetZylImage() ? &mask : nullptr, 0, 1);
}

int CQorProc::DoHistEql() {
    if (!m_pUndoImage) return 0;
    // A refused equalisation changed nothing and is no success.
    return lumivex::LentImage<CImgHstEql>(m_pImage.get())->Do(m_pUndoImage.get(), false) ? 1 : 0;
}

int CQorProc::DoCrop(Context* context) {
    const CRect* partial = context ? context->partial_rect() : nullptr;
    // Unlike DoInvert, a missing rectangle is an error here and does not fall back to the full
    // image.
    if (!partial || !m_pUndoImage) return 0;
    // A refused rectangle left the image as it was.
    return lumivex::LentImage<CImgCrop>(m_pImage.get())->Do(*partial, m_pUndoImage.get(), 1) ? 1 : 0;
}

int CQorProc::DoAutoLevel(Context* context) {
    CPrcAutoLevel::Do(m_pImage.get(), context, m_AutoLevel);
    return 1;
}

int CQorProc::DoLevelCutoff(Context*) {
    m_pImage->CutOutOfLevel();
    return 1;
}

// Passes on the image's own result, whereas DoLevelCutoff reports 1 in each case.
int CQorProc::DoLevelZeroCutoff(Context*) { return m_pImage->CutOutOfZeroLevel(); }

// Reads m_strCmdName, so the caller has to store the command name first, as PreScriptProc does.
// For "Rotate90" with Mode=CCW the mode becomes 2, the row from which ScriptOf writes the same
// line again.
void CQorProc::SetScriptParam(std::string& param) {
    const std::string& name = m_strCmdName;
    if (Same(name, "Rotate180")) {
        m_nMode = 0;
    } else if (Same(name, "Rotate90")) {
        const std::string mode = CScript::Read(param, "Mode");
        if (Same(mode, "CW"))
            m_nMode = 1;
        else if (Same(mode, "CCW"))
            m_nMode = 2;
    } else if (Same(name, "Flip")) {
        const std::string mode = CScript::Read(param, "Mode");
        if (Same(mode, "Horizontal"))
            m_nMode = 6;
        else if (Same(mode, "Vertical"))
            m_nMode = 5;
    } else if (Same(name, "ToGrayscale")) {
        m_nMode = 3;
    } else if (Same(name, "ToColor")) {
        m_nMode = 4;
    } else if (Same(name, "HistogramEq")) {
        m_nMode = 8;
    } else if (Same(name, "Crop")) {
        m_nMode = 9;
    } else if (Same(name, "InverseColor")) {
        m_nMode = 7;
    } else if (Same(name, "LevelCutoff")) {
        m_nMode = 11;
    } else if (Same(name, "LevelZeroCutoff")) {
        m_nMode = 12;
    } else if (Same(name, "AutoLevel")) {
        m_nMode = 10;
        // The four values are passed as text and converted into m_AutoLevel by the auto-level
        // class.
        CPrcAutoLevel::GetAutoLevelStruct(CScript::Read(param, "Method"), CScript::Read(param, "ColorCorrect"),
                                          CScript::Read(param, "Shadow"), CScript::Read(param, "HighLight"),
                                          &m_AutoLevel);
    }
}

// Runs before the replay and may ask the user; 0 refuses the command. Turning and flipping move
// the pixels under a selection or mask, so modes 0, 1, 2, 5 and 6 go through both checks.
int CQorProc::PreScriptProc(std::string cmd, std::string param) {
    m_strCmdName = cmd;
    SetScriptParam(param);
    switch (m_nMode) {
        case 0:
        case 1:
        case 2:
        case 5:
        case 6: {
            // Each of these rows has a caption in the table, so the questions have an operation
            // name to show.
            const char* caption = kCommands[m_nMode].caption;
            CheckSelection();
            unsigned answer = 0;
            // The answer counts when CheckMask returns nonzero, and then anything but Yes refuses.
            // A zero result skips the answer.
            if (CheckMask(caption, &answer) && answer != static_cast<unsigned>(lumivex::IDYES)) return 0;
            // Here No alone refuses. Any other result, 0 included, lets the command go on.
            if (lumivex::dcm::SendToMain(rm::kAskReleaseMaskUsers, reinterpret_cast<msg::WPARAM>(m_pDoc),
                                         reinterpret_cast<msg::LPARAM>(caption)) == lumivex::IDNO)
                return 0;
            return 1;
        }
        case 4:
            // Going to colour puts the same question to the main window but skips the selection
            // and mask checks.
            if (lumivex::dcm::SendToMain(rm::kAskReleaseMaskUsers, reinterpret_cast<msg::WPARAM>(m_pDoc),
                                         reinterpret_cast<msg::LPARAM>(kCommands[4].caption)) == lumivex::IDNO)
                return 0;
            return 1;
        default: return 1;
    }
}

int CQorProc::ScriptProc(std::string cmd, std::string param) {
    m_strCmdName = cmd;
    // Tested before the base class is called, so an image of the wrong kind is turned away without
    // reaching it.
    if (Same(cmd, "ToGrayscale") && (!m_pImage || m_pImage->GetDimension() < 3)) return 0;
    if (Same(cmd, "ToColor") && (!m_pImage || m_pImage->GetDimension() > 2)) return 0;
    if (Same(cmd, "AutoLevel") || Same(cmd, "LevelCutoff") || Same(cmd, "LevelZeroCutoff")) {
        // The levels change, not the pixels: no undo copy.
        m_SelRect = CRect{};
        // This path bypasses the base ScriptProc, so the selection and this flag are set here
        // before ReplayImageProc runs.
        m_bReplayBlocked = false;
        if (m_pDoc) {
            const msg::WindowHandle view = FirstView(m_pDoc);
            if (view)
                (void)msg::send_message(view, rm::kGetSelectionRect, reinterpret_cast<msg::WPARAM>(&m_SelRect), 0);
        } else if (m_pImage) {
            // With no document there is no view to ask. The main window is asked instead and gets
            // the image size along with the rectangle.
            int size[2] = {m_pImage->GetWidth(), m_pImage->GetHeight()};
            (void)lumivex::dcm::SendToMain(rm::kGetSelectionRect, reinterpret_cast<msg::WPARAM>(&m_SelRect),
                                           reinterpret_cast<msg::LPARAM>(size));
        }
        return ReplayImageProc(param);
    }
    (void)CQorNoDialog::ScriptProc(cmd, param);
    return ReplayImageProc(param);
}

void CQorProc::AfterScriptProc() {
    // Rows with notification 0, which are modes 7, 8 and 10, send nothing.
    if (!InTable(m_nMode) || !kCommands[m_nMode].notification) return;
    (void)lumivex::dcm::SendToMain(kCommands[m_nMode].notification, reinterpret_cast<msg::WPARAM>(m_pDoc), 0);
}

// Computes the low and high level for each of the four auto-level methods over the current
// selection and stores them as settings. The pixels are not written here.
int CQorProc::SetAutoLevel() {
    if (!m_pDoc || !m_pImage) return 0;
    WaitCursor wait;
    CRect rect{};
    const msg::WindowHandle view = FirstView(m_pDoc);
    if (view) (void)msg::send_message(view, rm::kGetSelectionRect, reinterpret_cast<msg::WPARAM>(&rect), 0);
    const msg::WindowHandle main = lumivex::dcm::MainWindow();
    // Progress messages are sent just when the main window can take them. The flag is read once,
    // so BEGIN, POS and END are either all sent or all left out.
    const bool progress = msg::is_target(main);
    static const char kCaption[] = "自動レベル設定値計算中...";
    if (progress)
        (void)msg::send_message(main, lumivex::WM_PROGRESS, lumivex::PROGRESS_BEGIN,
                                reinterpret_cast<msg::LPARAM>(kCaption));
    CPrcAutoLevel settings;
    for (int m = 0; m < 4; ++m) {
        // The position is set before the work of each round: 25, 50, 75, then 100 for the last
        // method.
        if (progress)
            (void)msg::send_message(main, lumivex::WM_PROGRESS, lumivex::PROGRESS_POS,
                                    static_cast<msg::LPARAM>((m + 1) * 100 * 0.25));
        double low = 0.0, high = 0.0;
        Context context = Context::make_partial_context(&rect);
        lumivex::LentImage<CImgAutoLevel>(m_pImage.get())
            ->Get(low, high, static_cast<CImgAutoLevel::Method>(m), &context);
        if (m < 3) {
            // Method 0 gets the finer step 0.000001 and methods 1 and 2 get 0.0001. Method 3 is
            // stored as computed.
            const double step = m == 0 ? 0.000001 : 0.0001;
            low = CFltPtrCtrl::V(low, step);
            high = CFltPtrCtrl::V(high, step);
        }
        (void)settings.WriteReg(low, high, m);  // a setting that cannot be stored keeps its old value
    }
    if (progress) (void)msg::send_message(main, lumivex::WM_PROGRESS, lumivex::PROGRESS_END, 0);
    return 1;
}
