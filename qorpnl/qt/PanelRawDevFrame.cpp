// The RAW-development and stacking panel.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <filesystem>

#include <sys/stat.h>

#include "qorcst/MessageBoxModel.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/PrcShift.h"
#include "qorimp/SwitchableMatching.h"
#include "qorimp/Trabek2MatchingOption.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/MetcalfMatching.h"
#include "qorcst/Services.h"
#include "qordcm/Environment.h"
#include "qorpnl/qt/PanelRawDevFile.h"
#include "qorpnl/qt/RawDevCtrl.h"

namespace lumivex::pnl {

CRawDevResultListBox::CRawDevResultListBox(QWidget* parent) : QListWidget(parent) { setObjectName("RawDevResultList"); }

// Each action carries its command id as data, which contextMenuEvent reads back. The selected test
// is separate because a list can have a current row that is not selected.
QMenu* CRawDevResultListBox::BuildMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    for (const MenuEntry& e :
         ResultListMenu(currentRow() >= 0 && currentItem() && currentItem()->isSelected(), count() == 0)) {
        QAction* a = menu->addAction(QString::fromStdString(e.text));
        a->setData(e.id);
        a->setEnabled(e.enabled);
    }
    return menu;
}

// Does nothing until deleteResults is set. The callback receives the row to delete, or -1 for all
// of them, and the state is tested again so a command without a matching row or result is ignored.
void CRawDevResultListBox::RunMenuCommand(int id) {
    if (!deleteResults) return;
    if (id == kResultDelete && currentRow() >= 0)
        deleteResults(currentRow());
    else if (id == kResultDeleteAll && count() > 0)
        deleteResults(-1);
}

void CRawDevResultListBox::contextMenuEvent(QContextMenuEvent* event) {
    // Held by a unique_ptr although it has a parent; otherwise each menu would stay alive until
    // the list itself is destroyed. exec returns null when the menu is dismissed.
    std::unique_ptr<QMenu> menu(BuildMenu(this));
    if (QAction* chosen = menu->exec(event->globalPos())) RunMenuCommand(chosen->data().toInt());
}

// Gives RunRawDevelopment its way back to the user and the frame. Questions and notices go to the
// frame's askYesNo and inform callbacks when they are set, and to message boxes otherwise.
class CPanelRawDevFrame::Host final : public IRunHost {
public:
    explicit Host(CPanelRawDevFrame& f) : f_(f) {}
    // Accepts without asking when there is no file panel or the report is empty; otherwise the
    // user decides.
    bool ConsistencyAccepted() override {
        CPanelRawDevFile* files = f_.RawFile();
        if (!files) return true;
        std::array<PaneFacts, kPaneCount> panes;
        for (int t = 0; t < kPaneCount; ++t) {
            PaneFacts& pane = panes[std::size_t(t)];
            // True for a pane with no checked files and also for one using its library, since
            // GetFileCount gives 0 there.
            pane.skip = files->GetFileCount(t, true) <= 0;
            const ImageFileListModel& m = files->List(t)->Model();
            // Unchecked items are passed too, with their state in the facts. Items whose record is
            // not there yet are left out.
            for (int i = 0; i < m.GetCount(); ++i)
                if (m.Item(i).record) pane.items.push_back(FactsOf(*m.Item(i).record, m.Item(i).checked));
        }
        const std::string report = ConsistencyReport(panes);
        return report.empty() || Ask(ConsistencyQuestion(report));
    }
    void Inform(const std::string& text) override {
        if (f_.inform)
            f_.inform(text);
        else
            (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
    }
    bool AskYesNo(const std::string& text) override { return Ask(text); }
    // Goes through the frame's own Proc, whose bool result arrives here as 0 or 1. Larger values
    // have to come back through the pointers.
    std::int64_t Frame(int code, void* first, void* second) override { return f_.Proc(code, first, second); }
    void DeselectAll() override {
        if (f_.RawFile())
            for (int t = 0; t < kPaneCount; ++t) f_.RawFile()->List(t)->clearSelection();
    }
    bool MovingObjectByName() override { return CPrcShift().IsObject() != 0; }
    bool MovingObjectMatching() override { return f_.MetcalfMatching() != 0; }

private:
    bool Ask(const std::string& text) {
        if (f_.askYesNo) return f_.askYesNo(text);
        return ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    CPanelRawDevFrame& f_;
};

// Adapter that lets the engine report to the frame without the frame itself being a receiver. The
// engine is given a raw pointer to it, so the frame must detach it before it goes away.
class CPanelRawDevFrame::Progress final : public CRawDevReceiver {
public:
    explicit Progress(CPanelRawDevFrame& f) : f_(f) {}
    lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t, std::int32_t kind, const tagImgRawDevProgress& record,
                                           bool) override {
        f_.OnProgress(kind, record);
        return 0;
    }

private:
    CPanelRawDevFrame& f_;
};

namespace {
// The message number the engine's progress records carry to the frame.
constexpr std::uint32_t kProgressMessage = 0xC201;
}  // namespace

// Wires the engine, the command table and the control bar together through callbacks. Most of them
// look up rawCtrl_, the file panel or the settings when called, so they may be installed before
// those are ready.
CPanelRawDevFrame::CPanelRawDevFrame(std::shared_ptr<CVmManager> manager, CDlgPanelCtrlBase* ctrl, QWidget* parent)
    : CPanelFrameBase(manager, RawDevSettings::kSection, true, ctrl, parent),
      manager_(manager),
      engine_(manager),
      commands_(engine_) {
    engine_.SetLog(&log_);
    // The engine gets the address of the same flag that RawDevRun puts in the run context, so one
    // cancel reaches both.
    engine_.SetAbortSettings(&cancel_, 1);
    progress_ = std::make_unique<Progress>(*this);
    (void)settings_.Update(RawDevSettings::kSection, false);
    // Starts as pending, so the first run does not take development as already done. RawDevRun
    // writes the new state back after each run.
    commands_.SetDevelopPending(true);
    commands_.coolImageCorrect = [this] { return settings_.defaultImgInfo.devParam.bCoolImageCorrect != 0; };
    commands_.deselectAll = [this] {
        if (RawFile())
            for (int t = 0; t < kPaneCount; ++t) RawFile()->List(t)->clearSelection();
    };
    commands_.refreshFiles = [this](bool guide) {
        if (Files()) Files()->RefreshFiles(guide);
    };
    // Mode 1 develops only; any other mode does the whole run.
    commands_.run = [this](int mode) { return std::int64_t(RawDevRun(mode == 1).result); };
    // With a control bar present, every notification goes to it. Without one, the frame keeps the
    // result list itself and answers only the add and count codes; the others return 0.
    commands_.ctrlNotify = [this](int code, void* first, void* second) -> std::int64_t {
        if (rawCtrl_) return rawCtrl_->OnFrameNotify(code, first, second);
        switch (code) {
            case RawDevFrameCommands::kAddResult:
                if (!first || !second) return 0;
                results_.emplace_back(*static_cast<std::string*>(first), *static_cast<std::string*>(second));
                return 1;
            case RawDevFrameCommands::kCountResults:
                if (second) *static_cast<int*>(second) = int(results_.size());
                return 1;
            default: return 0;
        }
    };
    makeSolver = [] { return std::make_unique<CSwitchableMatching>(); };
    warn = [](const std::string& text) { (void)ShowMessage(text, MB_OK | MB_ICONWARNING); };
    {
        // gscActPath stays empty when the catalogue is not found, and RawDevRun reads that as not
        // installed.
        CEnvironment environment;
        environment.Load();
        const std::string catalogue = "star/GSC-ACT/GSC-ACT.sxs";
        const std::string folder = environment.GetSkyrellDataPath(catalogue);
        if (!folder.empty()) gscActPath = folder + "/" + catalogue;
    }
    // Evaluated for each run, so a changed folder takes effect without a restart. A slash is added
    // where needed: "/a/out" becomes "/a/out/", while an empty folder stays empty.
    compositFolder = [] {
        std::string folder = CEnvironment::GetCompositDir();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        return folder;
    };
    if (Files()) Files()->processed = [this](const std::string& path) { return Processed(path); };
    // A result chosen in the bar: both views with its photo information,
    // the processed one with the guide overlay when that is drawn.
    commands_.showResult = [this](void* bitmap) -> std::int64_t {
        // The calls below go straight to the base class, so they do not pass through the command
        // table that called this function.
        auto* dib = static_cast<CPanelMemoryDIB*>(bitmap);
        if (!dib) return CPanelFrameBase::Proc(kProcShowProcessed, nullptr, nullptr) ? 1 : 0;
        std::string caption;
        (void)dib->GetPhotoInfo(&caption, nullptr);
        (void)CPanelFrameBase::Proc(kProcClearOverlay, nullptr, nullptr);
        // Drawn only after the old overlay was cleared, so marks from the previously chosen result
        // do not remain.
        if (guideErrorDraw.bDraw) (void)CPanelFrameBase::Proc(kProcGuideOverlay, &dib->starPos, nullptr);
        return CPanelFrameBase::Proc(kProcShowProcessed, dib, &caption) ? 1 : 0;
    };
    // Null when the bar is of another type or absent. SetFrame comes last, so that the bar gets to
    // know the frame only when all its callbacks are in place.
    rawCtrl_ = qobject_cast<CDlgPanelRawDevCtrl*>(ctrl);
    if (rawCtrl_) rawCtrl_->SetFrame(this);
}

CPanelRawDevFrame::~CPanelRawDevFrame() {
    // The bar's last values join the settings written below.
    if (rawCtrl_) rawCtrl_->Finish();
    // Detaches the receiver while it still exists; the engine would otherwise keep a pointer to a
    // destroyed object.
    engine_.SetProgressMessage(nullptr, 0, 0);
    (void)settings_.Update(RawDevSettings::kSection, true);
}

// The file panel is told even of an empty folder, which disables its library controls. For "/d"
// the engine gets "/d/" and "/d/RawDevTmp/". The progress receiver is attached only once the
// engine has accepted the folders.
bool CPanelRawDevFrame::SetDataFolder(const std::string& folder) {
    if (RawFile()) RawFile()->SetUserFolder(folder);
    if (folder.empty()) return false;
    std::string base = folder;
    if (base.back() != '/') base += '/';
    if (!engine_.SetParam(base, base + "RawDevTmp/", 1, 1)) return false;
    engine_.SetProgressMessage(progress_.get(), kProgressMessage, 1);
    return true;
}

void CPanelRawDevFrame::OnProgress(int kind, const tagImgRawDevProgress& record) {
    ++progressCalls_;
    // One bar spans the run.
    int percent = EngineProgressPercent(kind, record.nPos, record.nRange, 1);
    // Only kinds 2 and 3 supply a text; for other kinds the caption is cleared.
    std::string caption = kind == 2 || kind == 3 ? record.strText : std::string();
    (void)Proc(49, nullptr, &caption);
    (void)Proc(51, nullptr, &percent);
}

// Returns null if the engine has no developed record for the path. Otherwise the pointer refers to
// a single member that the next successful call overwrites, so copy the values if they are needed
// for longer.
const ProcessedRecord* CPanelRawDevFrame::Processed(const std::string& path) {
    CRawDevImgInfo record;
    std::string p = path;
    if (!commands_.Proc(RawDevFrameCommands::kFindDeveloped, &p, &record, nullptr)) return nullptr;
    lastProcessed_.outputPath = record.strOutPath;
    lastProcessed_.shiftX = record.dPosX;
    lastProcessed_.shiftY = record.dPosY;
    lastProcessed_.angle = record.dPosRotate;
    return &lastProcessed_;
}

// The command table is tried first. The separate handled flag matters because a handled command
// may properly return 0, which must not send it on to the base class.
bool CPanelRawDevFrame::Proc(int code, void* first, void* second) {
    bool handled = false;
    const std::int64_t r = commands_.Proc(code, first, second, &handled);
    if (handled) return r != 0;
    return CPanelFrameBase::Proc(code, first, second);
}

void CPanelRawDevFrame::AddFile(const std::vector<std::string>& paths) {
    if (!RawFile()) return;
    for (const std::string& p : paths) (void)RawFile()->AddFile(kLight, p, true);
}

// Collects settings, folder and input files into a context, then runs it synchronously with the
// frame disabled. It returns only when the run has ended.
RunOutcome CPanelRawDevFrame::RawDevRun(bool developOnly) {
    RunContext c;
    c.manager = manager_;
    c.engine = &engine_;
    c.log = &log_;
    c.settings = &settings_;
    c.folder = compositFolder ? compositFolder() : std::string();
    c.stamp = RunTimestamp();
    // The moving-object alignment needs a way to solve the reference:
    // the catalogue, or the astrometry.net solver that needs none.
    const int align = settings_.compositInfo.param.nPosAlign;
    // A solver is created for this test only when the catalogue is absent and the alignment is 2
    // or 3.
    c.catalogueInstalled =
        !gscActPath.empty() || ((align == 2 || align == 3) && makeSolver && makeSolver()->IsAstrometryNet());
    // The run works on a local copy through the pointer; the value is stored back below, also
    // after a run that ended early.
    bool pending = commands_.DevelopPending();
    c.developPending = &pending;
    c.cancel = &cancel_;
    if (CPanelRawDevFile* files = RawFile()) {
        for (int t = 0; t < kPaneCount; ++t) {
            c.inputs.useLibrary[std::size_t(t)] = files->UsesLibrary(t);
            // A library pane passes only its flag. Its path list stays empty even if the disabled
            // list holds checked files.
            if (files->UsesLibrary(t)) continue;
            const ImageFileListModel& m = files->List(t)->Model();
            for (int i = 0; i < m.GetCount(); ++i)
                if (m.Item(i).checked && !m.Item(i).path.empty())
                    c.inputs.paths[std::size_t(t)].push_back(m.Item(i).path);
        }
    }
    // The frame takes no input while it runs; the processing dialog stays
    // live through its own pumping.
    setEnabled(false);
    Host host(*this);
    RunOutcome out;
    // Running out of memory becomes an error text in the outcome, so the lines below still store
    // the pending flag and enable the frame again.
    try {
        out = RunRawDevelopment(c, host, developOnly);
    } catch (const std::bad_alloc&) {
        out.error = "メモリが不足しています。";
    }
    commands_.SetDevelopPending(pending);
    setEnabled(true);
    return out;
}

// Finds the mid time of the lights, computes the object's motion for it, then solves the developed
// reference image. Returns 0 on failure or refusal and the solver's success value otherwise. The
// helper say returns 0 so that a warning and the exit fit in one statement.
int CPanelRawDevFrame::MetcalfMatching() {
    auto say = [this](const std::string& text) {
        if (warn) warn(text);
        return 0;
    };
    std::vector<MetcalfLight> lights;
    if (LightList()) {
        const ImageFileListModel& m = LightList()->Model();
        // Unchecked lights are included with their flag, so that positions in this vector match
        // the list and t.reference can index it directly.
        for (int i = 0; i < m.GetCount(); ++i)
            lights.push_back(
                {m.Item(i).checked, m.Item(i).path, m.Item(i).record ? m.Item(i).record->dMidDateTime : 0.0});
    }
    // The developed header of a light is that of the engine's record of the
    // light's own source path.
    auto developedTime = [this](const std::string& source) {
        CRawDevImgInfo record;
        std::string path = source;
        if (!commands_.Proc(RawDevFrameCommands::kFindDeveloped, &path, &record, nullptr)) return 0.0;
        CZylImage header;
        CReadParam param;
        param.SetFileTypeDefaulted(record.strOutPath);
        if (CZylImageIO::ReadHeader(&header, record.strOutPath, &param, 0) != 1) return 0.0;
        double jd = 0.0;
        return header.GetHeader() && header.GetHeader()->GetMidDateTime(&jd) ? jd : 0.0;
    };
    // Uses the file's modification time, with the nanoseconds added as a fraction of a second. An
    // empty optional means the file could not be examined.
    auto fileTime = [](const std::string& source) -> std::optional<double> {
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) return std::nullopt;
        return JulianDateOfUnix(double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9);
    };
    const MetcalfTimes t = CollectMetcalfTimes(lights, developedTime, fileTime);
    if (!t.failedPath.empty()) return say(UnknownTimeText(t.failedPath));
    // File times can differ from the exposure times, so the user must agree before they are used.
    if (t.fileTimeCount > 0) {
        const std::string q = FileTimeQuestion(t.fileTimeCount);
        const bool yes = askYesNo ? askYesNo(q) : ShowMessage(q, MB_YESNO | MB_ICONWARNING) == IDYES;
        if (!yes) return 0;
    }
    if (t.reference < 0) return say(kNoFileText);
    CPrcShift shift;
    if (!shift.CalcMotionSec(t.mid)) return say("天体の移動量が計算できません。");
    // Saved before matching because MatchingImg builds its own CPrcShift and does not receive this
    // one.
    shift.Save();
    CRawDevImgInfo record;
    std::string source = lights[std::size_t(t.reference)].source;
    // The solver needs the developed image, so the reference's source path is turned into the
    // engine's output path.
    if (!commands_.Proc(RawDevFrameCommands::kFindDeveloped, &source, &record, nullptr))
        return say("画像ファイル名が取得できません。");
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(record.strOutPath);
    int autoLevel = 0;
    if (CZylImageIO::ReadFile(manager_, &image, record.strOutPath, &param, DataTypeReal32, &autoLevel, 0, 0) != 1 ||
        image.IsEmpty())
        return say("画像ファイルの読み込みができません。\r\n" + record.strOutPath);
    const int solved = MatchingImg(&image);
    if (!solved) say("画像マッチングに失敗しました。");
    return solved;
}

// Solves the image's position on the sky and stores the angle and pixel scale. Returns 1 on a
// match. On any failure it returns 0 before reaching the calls that save.
int CPanelRawDevFrame::MatchingImg(CZylImage* image) {
    if (!image || image->IsEmpty() || !makeSolver) return 0;
    CPrcOptics optics;
    double fovW = 0.0, fovH = 0.0;
    // The field of view follows from the image's size and the stored optics, and it is used for
    // both the option defaults and the solver's image parameters.
    optics.GetFov(image->GetWidth(), image->GetHeight(), &fovW, &fovH);
    CPrcShift shift;
    double ra = 0.0, dec = 0.0;
    shift.GetRaDc(&ra, &dec);
    std::shared_ptr<CAstrometryInterface> solver = makeSolver();
    if (!solver || !solver->Create()) return 0;
    CTrabek2MatchingOption option;
    option.InitOption(fovW, fovH);
    const MatcherSettings stored = MatcherSettings::Read(option.m_nMaxResolution);
    solver->SetCalcParam(stored.maxResolution, 1024, option.m_dReduceRatio, 0, option.m_nStarsToRemove,
                         2 * option.m_nStarsToRemove, option.m_dMaxResidual, option.m_bDistortion, stored.retryPolicy,
                         stored.retrySearch);
    solver->SetImageParam(ra, dec, fovW, fovH);
    (void)solver->SetImage(image, 0, {});
    (void)solver->SetCatalogStar(0, gscActPath, stored.outputStarData ? 1 : 0);
    if (!solver->Start({})) return 0;
    // The solver works on its own thread; the user interface keeps serving
    // events meanwhile, and the processing dialog's cancel stops it.
    solverCancel_ = false;
    const bool finished =
        WaitServingEvents([&] { return solver->IsBusy() != 0; }, [&] { solver->Stop(); }, &solverCancel_);
    (void)solver->WaitForThread();
    // Checked after the thread has been waited for, so the result is read only when the solver no
    // longer works on it. A cancelled wait counts as no match.
    if (!finished || !solver->IsMatched()) return 0;
    const MatchingResult result = solver->GetMatchingResult();
    shift.SetImageAngle(result.dPositionAngle);
    shift.m_nImageFlip = 0;
    shift.Save();
    optics.SetPixelArcSec(result.dPixelScaleX, result.dPixelScaleY);
    optics.Save();
    return 1;
}

}  // namespace lumivex::pnl
