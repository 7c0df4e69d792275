/*
 * Finds the sky position of an image by running the astrometry.net tools on a worker thread.
 * SetImage takes a copy and reserves a temporary name, Create makes the executor, and Start
 * launches RunMatching, which writes an 8-bit FITS file, runs the tools in turn and loads the
 * solution. Progress is posted to a window, while bStop and bBusy carry the stop request and the
 * end of the run between the threads. All files of a job share one stem, by which CleanupTemp
 * removes them.
 */
#include "qorimp/AstrometryNetMatching.h"

#include "AstroCalc.h"
#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"
#include "qorimp/AstrometryNetExecutor.h"
#include "qorreg/Registry.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using lumivex::msg::WindowHandle;

namespace {

constexpr const char* kSection = "Astrometry";

// Shared by all matchers and not locked, so set it before a wait begins.
std::function<void()> g_pump;

void Pump() {
    if (g_pump)
        g_pump();
    else
        lumivex::msg::dispatch_messages();
}

// The folder's bin/image2xy exists (any kind of entry).
bool HoldsTools(const fs::path& folder) { return !folder.empty() && fs::exists(folder / "bin" / "image2xy"); }

// The locale form of isspace accepts a negative char, which the one-argument C function does not.
bool IsSpace(char c) { return std::isspace(c, std::locale()); }

std::string Trim(const std::string& s) {
    // The range a to b is half open; a text of spaces only closes it to nothing and gives an empty
    // string.
    std::size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The folder of the first "add_path" line of the file; empty when it has
// none (or names no folder).
fs::path AddPathOf(const fs::path& cfg) {
    if (!fs::exists(cfg)) return {};
    std::ifstream in(cfg);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.compare(0, 8, "add_path") != 0) continue;
        // The keyword has 8 characters and one separator follows, so "add_path /data/idx" yields
        // /data/idx from position 9. The first such line decides, even if it names no folder.
        return line.size() > 9 ? fs::path(Trim(line.substr(9))) : fs::path();
    }
    return {};
}

}  // namespace

// An empty function brings back the default message dispatch.
void CAstrometryNetMatching::SetEventPump(std::function<void()> pump) { g_pump = std::move(pump); }

CAstrometryNetMatching::CAstrometryNetMatching() : CAstrometryInterface(AstrometryNet) {}

CAstrometryNetMatching::~CAstrometryNetMatching() {
    if (worker.joinable()) {
        // Only a running solve is cancelled: a cancel file written after the
        // job's clean-up would stay behind in the temporary folder.
        if (executor && bBusy.load()) executor->Cancel();
        // A thread cannot join itself, so when the last owner lets go on the worker thread, it is
        // detached instead.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
    try {
        // Comes after the join, as the tools may use these files until the worker has ended.
        CleanupTemp();
    } catch (const std::exception&) {
        // a file-system failure cannot leave a destructor
    }
}

fs::path CAstrometryNetMatching::GetAstrometryNetLocation() {
    std::string stored;
    CRegistry::Read0(kSection, "InstallDir", std::string(), stored);
    // A stored folder without image2xy is passed over as if it were not set, and the usual places
    // are tried.
    if (!stored.empty() && HoldsTools(stored)) return stored;
    for (const char* folder : {"/usr/local", "/usr"})
        if (HoldsTools(folder)) return folder;
    return {};
}

// The configuration beside the tools wins over the one in /etc, and a fixed folder is the last
// resort. The result need not exist; IsAstrometryNetAvailable checks that.
fs::path CAstrometryNetMatching::GetAstrometryNetIndexLocation() {
    const fs::path install = GetAstrometryNetLocation();
    if (!install.empty()) {
        const fs::path p = AddPathOf(install / "etc" / "astrometry.cfg");
        if (!p.empty()) return p;
    }
    const fs::path p = AddPathOf("/etc/astrometry.cfg");
    if (!p.empty()) return p;
    return "/usr/share/astrometry";
}

bool CAstrometryInterface::IsAstrometryNetAvailable() {
    const fs::path install = CAstrometryNetMatching::GetAstrometryNetLocation();
    if (install.empty()) return false;
    // The location search looks for image2xy only, while a solve needs all three programs.
    for (const char* tool : {"image2xy", "solve-field", "astrometry-engine"})
        if (!fs::exists(install / "bin" / tool)) return false;
    return fs::exists(CAstrometryNetMatching::GetAstrometryNetIndexLocation());
}

int CAstrometryNetMatching::SetImage(CZylImage* pImage, int, WindowHandle) {
    // Must come first: it finds the old job's files by strTempFits, which is replaced below.
    CleanupTemp();
    image = pImage ? pImage->Clone() : nullptr;
    // Only an absolute folder: the job's paths go to the tools as arguments.
    const char* tmp = std::getenv("TMPDIR");
    // An unset or relative TMPDIR falls back to /tmp. Trailing slashes are then cut, but a lone
    // "/" stays.
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string name = base + "/lumivexXXXXXX";
    // mkstemp replaces the six X in place and creates an empty file. That file stays to keep the
    // stem unique, and the job's names are built from it: /tmp/lumivexAb12Cd gives
    // /tmp/lumivexAb12Cd.fits.
    const int fd = ::mkstemp(name.data());
    // strTempFits is still empty after this failure, so Start will refuse to run.
    if (fd < 0) return 0;
    ::close(fd);
    strTempFits = name + ".fits";
    return 1;
}

void CAstrometryNetMatching::SetImageParam(double ra, double dec, double w, double h) {
    dHintRa = ra;
    dHintDec = dec;
    dHintWidth = w;
    dHintHeight = h;
    // From here on RunMatching uses the overload with hints.
    bHint = true;
}

int CAstrometryNetMatching::Create() {
    // A new executor also drops the solution of the one before.
    executor = std::make_unique<AstrometryNetExecutor>();
    executor->SetInstallDir(GetAstrometryNetLocation());
    // Lets the executor notice a Stop that came before it knew its cancel file.
    executor->SetStopCheck([this] { return bStop.load(); });
    return 1;
}

int CAstrometryNetMatching::Start(WindowHandle wnd) {
    // Needs Create and a successful SetImage first; CleanupTemp empties the name, so each job
    // needs its own SetImage.
    if (!IsCreated() || !executor || strTempFits.empty()) return 0;
    if (worker.joinable()) {
        bStop.store(true);
        if (worker.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        // The old worker is joined before bStop is cleared, or it could miss the request.
        // Assigning to a thread object that is still joinable would also end the program.
        worker.join();
    }
    bStop.store(false);
    // Set before the thread exists, so a WaitForThread right after Start cannot find it false and
    // return too soon.
    bBusy.store(true);
    worker = std::thread([this, wnd] { RunMatching(wnd); });
    return 1;
}

void CAstrometryNetMatching::Stop() {
    // The flag goes first; between tools the worker tests it, and the engine's set-up relies on it
    // when Cancel finds no file name yet.
    bStop.store(true);
    if (executor) executor->Cancel();
}

// Returns 0 if no worker was started. It waits for the busy flag and does not join, which is left
// to Start or the destructor.
int CAstrometryNetMatching::WaitForThread() {
    if (!worker.joinable()) return 0;
    // The caller's messages keep flowing; between them the thread sleeps on
    // the busy flag in short slices instead of spinning.
    while (bBusy.load()) {
        Pump();
        std::unique_lock lock(busyMutex);
        busyDone.wait_for(lock, std::chrono::milliseconds(10), [this] { return !bBusy.load(); });
    }
    // Delivers messages the worker posted just before it cleared the flag.
    Pump();
    return 1;
}

int CAstrometryNetMatching::IsMatched() const { return executor && executor->GetSolution() ? 1 : 0; }

// Without a solution the result keeps its default values.
MatchingResult CAstrometryNetMatching::GetMatchingResult() const {
    MatchingResult r;
    if (!executor) return r;
    const auto s = executor->GetSolution();
    if (!s) return r;
    r.dRa = s->dCenterRa;
    r.dDec = s->dCenterDec;
    r.dPositionAngle = lumivex::astro::degmal(s->dRotation);
    double w = s->dFieldWidth, h = s->dFieldHeight;
    // Brings the field size to degrees; any other unit is taken as degrees already. A field 90
    // arcminutes wide becomes 1.5, and over 3000 pixels that gives 1.8 arcseconds per pixel.
    if (s->strUnit == "arcseconds") {
        w /= 3600.0;
        h /= 3600.0;
    } else if (s->strUnit == "arcminutes") {
        w /= 60.0;
        h /= 60.0;
    }
    if (image && image->GetWidth() > 0 && image->GetHeight() > 0) {
        r.dPixelScaleX = w / image->GetWidth() * 3600.0;
        r.dPixelScaleY = h / image->GetHeight() * 3600.0;
    }
    r.nParity = s->bFlip ? 1 : 2;
    return r;
}

// Without a solution, or after the clean-up, the outputs are left untouched, so the caller should
// set them beforehand.
void CAstrometryNetMatching::GetPosition(double x, double y, double* pRa, double* pDec) {
    if (!executor || strTempFits.empty() || !executor->GetSolution()) return;
    (void)executor->PixelToSky(x, y, pRa, pDec);
}

void CAstrometryNetMatching::SetupTemp() {
    if (!image || strTempFits.empty()) return;
    std::unique_ptr<CZylImage> work;
    if (image->GetDimension() > 2) {
        work = image->CloneWithoutImage();
        if (!work) {
            CleanupTemp();
            return;
        }
        if (!work->ToGray(image.get(), 0)) return;
    } else {
        // A copy again, because the conversion below changes the pixels and the member image must
        // stay as it was.
        work = image->Clone();
        if (!work) {
            CleanupTemp();
            return;
        }
    }
    if (work->GetBitsPixel() != DataTypeInt8) {
        if (!work->ChangeBits(DataTypeInt8, false, ImageChangeBitsLevel::Cooked)) return;
        // Clears the level and scaling carried over from the source, so the bytes in the file
        // stand for themselves.
        work->SetLevel(0, 0.0, 0.0);
        work->SetBscale(1.0);
        work->SetBzero(0.0);
    }
    // Top row first whatever the saving setting says: the solution's
    // orientation then refers to the rows as the program holds them.
    int code = 0;
    try {
        code = CFits::Write(work.get(), strTempFits, 0);
    } catch (const std::exception&) {
        code = -1;
    }
    // A job that cannot be written leaves neither its name nor a part.
    if (code != 0) CleanupTemp();
}

void CAstrometryNetMatching::CleanupTemp() {
    if (strTempFits.empty()) return;
    const fs::path fits = strTempFits;
    // Cuts .fits off again to get the shared stem. The empty suffix in the list is the file
    // mkstemp made.
    const std::string base = (fits.parent_path() / fits.stem()).string();
    for (const char* suffix : {".axy", ".wcs", ".xy.fits", ".fits", ".cancel", ""}) {
        const fs::path p = base + suffix;
        if (fs::exists(p)) {
            std::error_code ec;
            fs::remove(p, ec);
        }
    }
    // Makes a second call harmless, and keeps Start from running on files that are gone.
    strTempFits.clear();
}

std::intptr_t CAstrometryNetMatching::DelegateMessage(WindowHandle wnd, std::uint64_t message, std::uint64_t wParam) {
    // With no window the progress is simply dropped and the solve goes on.
    if (wnd) (void)lumivex::msg::post_message(wnd, static_cast<std::uint32_t>(message), wParam, 0);
    return 0;
}

std::intptr_t CAstrometryNetMatching::PostEvent(WindowHandle wnd, std::uint32_t message, std::uint64_t wParam,
                                                const std::string* pText) {
    if (!pText) return 0;
    return lumivex::msg::post_message_text(wnd, message, wParam, *pText) ? 1 : 0;
}

void CAstrometryNetMatching::EndSolve() {
    {
        // The flag changes under the mutex so that the notification cannot fall between the
        // waiter's test and its sleep.
        std::lock_guard lock(busyMutex);
        bBusy.store(false);
    }
    busyDone.notify_all();
}

// Runs on the worker thread. Every way out goes through EndSolve, or WaitForThread would wait
// forever.
void CAstrometryNetMatching::RunMatching(WindowHandle wnd) {
    auto post = [wnd](std::uint32_t message, std::uint64_t wParam) { DelegateMessage(wnd, message, wParam); };
    try {
        post(WM_ASTROMETRY_STAR_DETECTION, 0);
        SetupTemp();
        post(WM_ASTROMETRY_STAR_DETECTION, 25);
        int factor = -1;
        CRegistry::Read(kSection, "DownSample", -1, &factor, CRegistry::TYPE_INT);
        if (factor < 0) {
            const int w = image ? image->GetWidth() : 0;
            // A negative setting means choose by width: 1500 gives 0, 3000 gives 1 and 4000 gives
            // 2. RunImage2xy shrinks only above 1, so automatic shrinking begins at 4000 pixels.
            factor = w < 2000 ? 0 : w < 4000 ? 1 : 2;
        }
        const fs::path fits = strTempFits;
        if (!executor->RunImage2xy(fits, factor)) return EndSolve();
        post(WM_ASTROMETRY_MATCHING, 0);
        // The flag is tested between the tools; only the engine can be stopped while it runs.
        if (bStop.load()) return EndSolve();
        const std::string base = (fits.parent_path() / fits.stem()).string();
        // image2xy picks its output name itself, the input stem plus .xy.fits, so this name has to
        // follow that rule.
        const fs::path xyls = base + ".xy.fits", job = base + ".axy", wcs = base + ".wcs";
        int removeLine = 0, uniformize = 0;
        CRegistry::Read(kSection, "RemoveLine", 0, &removeLine, CRegistry::TYPE_BOOL);
        CRegistry::Read(kSection, "Uniformize", 0, &uniformize, CRegistry::TYPE_BOOL);
        const bool ok = bHint ? executor->RunAugmentXylist(xyls, job, "FLUX", wcs, dHintRa, dHintDec, dHintWidth,
                                                           dRadius, removeLine != 0, uniformize != 0)
                              : executor->RunAugmentXylist(xyls, job, "FLUX", wcs, removeLine != 0, uniformize != 0);
        if (!ok) return EndSolve();
        post(WM_ASTROMETRY_MATCHING, 50);
        if (bStop.load()) return EndSolve();
        post(WM_ASTROMETRY_MATCHING, 80);
        if (!executor->RunAstrometryEngine(job)) return EndSolve();
        post(WM_ASTROMETRY_PAIRING, 0);
        if (bStop.load()) return EndSolve();
        post(WM_ASTROMETRY_PAIRING, 95);
        // Tool runs that succeed are not yet a match: IsMatched reports one only when the executor
        // holds a loaded solution.
        if (!executor->LoadSolution(wcs)) return EndSolve();
        post(WM_ASTROMETRY_PAIRING, 100);
    } catch (const std::exception&) {
        // a failing step (memory, file system) fails the solve silently
    }
    EndSolve();
}
