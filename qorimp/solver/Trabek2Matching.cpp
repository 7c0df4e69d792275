/*
 * Solves where an image points on the sky: it reduces the image to unsigned 16-bit pixels, has a
 * locator detect the stars in it, loads catalogue stars around an estimated centre and matches the
 * two sets. Options and the field estimate go in first, then Create picks the locator, and after
 * it SetImage or SetPixels hands over the pixels. Start launches Worker, which runs the solving
 * steps in order on its own thread, while WaitForThread keeps the caller's messages flowing. The
 * locator may be shared between matchers, so a process-wide slot admits one solve at a time.
 * Centre and field size serve as both input and output: a successful solve overwrites the
 * estimate.
 */
#include "qorimp/Trabek2Matching.h"

#include "AstroCalc.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorimp/GscCatalog.h"
#include "qorimp/Trabek2ImageLocator.h"
#include "qorimp/Trabek2MatchingOption.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace {

// The matcher whose solve holds the shared locator, or null.
std::atomic<const void*> g_solving{nullptr};
// Read by Create; while null, Create falls back to the shared instance.
std::atomic<Trabek2ImageLocator*> g_nextLocator{nullptr};
std::function<void()> g_pump;

void Pump() {
    if (g_pump)
        g_pump();
    else
        lumivex::msg::dispatch_messages();
}

}  // namespace

CAstrometryInterface::~CAstrometryInterface() = default;

CTrabek2Matching::CTrabek2Matching() : CAstrometryInterface(Trabek2) {}

// Joins because destroying a joinable std::thread terminates the program. No stop is requested
// here, so destruction during a solve waits for the solve to end.
CTrabek2Matching::~CTrabek2Matching() {
    if (worker.joinable()) {
        // A destructor cannot report the worker destroying its own matcher;
        // the thread is left to end on its own.
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
            return;
        }
        worker.join();
    }
}

void CTrabek2Matching::SetEventPump(std::function<void()> pump) { g_pump = std::move(pump); }

// Affects later Create calls only; a matcher already created keeps its locator. The pointer is not
// owned and must stay valid while a matcher uses it.
void CTrabek2Matching::SetLocatorForCreate(Trabek2ImageLocator* locator) { g_nextLocator.store(locator); }

// The unnamed parameters are ignored. Call this before SetImage, which reads nMaxResolution to
// decide on binning.
void CTrabek2Matching::SetCalcParam(int a1, int, double, int a4, int a5, int a6, double a7, int a8, int a9,
                                    double a10) {
    nMaxResolution = a1;
    nLimitingMagOffset = a4;
    nStarsToRemove = a5;
    nStarsToReject = a6;
    dMaxResidual = a7;
    bDistortion = a8;
    nRetryPolicy = a9;
    dRetrySearch = a10;
}

// Keeps the angle as given; CalcParam later turns it into a fraction of the field's longer side.
void CTrabek2Matching::SetRetryAngle(double a, double) { dRetryAngle = a; }

// The path is not opened until the solve runs, so a wrong one shows up as a failed solve, not
// here.
int CTrabek2Matching::SetCatalogStar(int kind, std::string path, int flag) {
    nCatalogKind = kind;
    strCatalogPath = std::move(path);
    bOutputStarData = flag;
    return 1;
}

// The field size is in degrees. A successful solve replaces these four values, so set them again
// before solving an unrelated image.
void CTrabek2Matching::SetImageParam(double ra, double dec, double w, double h) {
    dRa = ra;
    dDec = dec;
    dFieldWidth = w;
    dFieldHeight = h;
}

// Works in place: the caller's image may come back grey, binned and converted to 16 bits, even
// when 0 is returned. Pass a copy if the original is still needed.
int CTrabek2Matching::SetImage(CZylImage* pImage, int, lumivex::msg::WindowHandle progressWnd) {
    if (!pImage) return 0;
    try {
        if (pImage->GetPlanes() > 1) {
            auto copy = pImage->Clone();
            pImage->ToGray(copy.get(), 0);
        }
        const int L = std::max(pImage->GetWidth(), pImage->GetHeight());
        if (nMaxResolution >= 1 && nMaxResolution < L) {
            // Finds the smallest factor, from 2 up, that brings the longer side within the limit.
            // With L = 6000 and a limit of 2000, k = 2 gives 3000, still too large, and k = 3
            // gives 2000, which is accepted.
            int k = 2;
            while (L / k > nMaxResolution) ++k;
            const int oldWidth = pImage->GetWidth();
            // The binning sums 32-bit reals; integer frames are converted
            // first (their values kept), and back below.
            if (pImage->GetBitsPixel() != DataTypeReal32 &&
                !pImage->ChangeBits(DataTypeReal32, true, ImageChangeBitsLevel::Raw, progressWnd, "ビット変換中..."))
                return 0;
            auto copy = pImage->Clone();
            if (!lumivex::LentImage<CImgSoftBinning>(pImage)->Do(k, k, 1, 0, copy.get(), 0)) return 0;
            // Taken from the real widths, not from 1/k, so any rounding in the binning is
            // included. Matching uses it to express the pixel scale in original pixels.
            dReduceRatio = static_cast<double>(pImage->GetWidth()) / oldWidth;
            // Turns the sums into means, so the values stay in the range of the source; for k = 3
            // each sum is divided by 9.
            CImgCalculation::Run(*pImage, static_cast<double>(k) * k, CImgCalculation::DIV, 0, pImage, nullptr, 0);
        } else {
            dReduceRatio = 1.0;
        }
        nWidth = pImage->GetWidth();
        nHeight = pImage->GetHeight();
        // The row copy below moves two bytes per pixel into std::uint16_t elements, so any other
        // format has to be converted first.
        if (pImage->GetBitsPixel() != DataTypeInt16 || pImage->IsSigned()) {
            if (!pImage->ChangeBits(DataTypeInt16, false, ImageChangeBitsLevel::Raw, progressWnd, "ビット変換中..."))
                return 0;
        }
        vecPixels.resize(static_cast<std::size_t>(nWidth) * nHeight);
        int crop = 0;
        CRegistry::Read("Trabek2Lib", "CropInputImage", 0, &crop, CRegistry::TYPE_INT);
        CVmImage* vm = pImage->GetVmImage();
        for (int y = 0; y < nHeight; ++y) {
            const std::uint8_t* line = vm->GetImageAdr(0, y, 0, true, false);
            std::memcpy(&vecPixels[static_cast<std::size_t>(y) * nWidth], line, static_cast<std::size_t>(nWidth) * 2);
        }
        // Blanks a margin on each side but keeps the frame size, so star positions need no shift.
        // For 1600 x 1200 and crop 1, f = 0.125 gives left = 200, right = 1400, top = 150 and
        // bottom = 1050.
        if (crop >= 1 && crop <= 3) {
            const double f = crop == 1 ? 0.125 : crop == 2 ? 1.0 / 6.0 : 0.25;
            const int top = static_cast<int>(nHeight * f);
            const int left = static_cast<int>(nWidth * f);
            const int bottom = nHeight - top;
            const int right = nWidth - left;
            // Filling with the image mean instead of zero keeps the step at the margin's edge
            // small.
            const auto fill = static_cast<std::uint16_t>(std::trunc(pImage->GetAverageRaw(0)));
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x)
                    if (x < left || x > right || y < top || y > bottom)
                        vecPixels[static_cast<std::size_t>(y) * nWidth + x] = fill;
        }
        dBzero = pImage->GetBzero();
        dBscale = pImage->GetBscale();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (pLocator) pLocator->setImage(nWidth, nHeight, vecPixels.data(), dBzero, dBscale);
    return 1;
}

int CTrabek2Matching::SetPixels(int width, int height, std::vector<std::uint16_t> pixels, double bzero, double bscale,
                                double reduceRatio) {
    // Widening before the multiplication keeps a large width times height from overflowing int. A
    // rejected call leaves the previous image in place.
    if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height) return 0;
    vecPixels = std::move(pixels);
    nWidth = width;
    nHeight = height;
    dBzero = bzero;
    dBscale = bscale;
    dReduceRatio = reduceRatio;
    if (pLocator) pLocator->setImage(nWidth, nHeight, vecPixels.data(), dBzero, dBscale);
    return 1;
}

// Call before SetImage: nMaxResolution must be known there, and SetImage then replaces
// dReduceRatio with the ratio it really used.
void CTrabek2Matching::SetOption(const CTrabek2MatchingOption* o) {
    if (!o) return;
    nRetryPolicy = o->GetRetryPolicy();
    dRetrySearch = o->GetRetrySearch();
    nMaxResolution = o->GetMaxResolution();
    dReduceRatio = o->GetReduceRatio();
    dLimitingMag = o->GetMatchingLimitingMag();
    nStarsToRemove = o->GetStarCountToRemove();
    // Twice the removal count: removing 5 bright stars means rejecting 10 in the astrometry.
    nStarsToReject = 2 * o->GetStarCountToRemove();
    dMaxResidual = o->GetMaxResidual();
    bDistortion = o->IsDistortion();
}

int CTrabek2Matching::Create() {
    Trabek2ImageLocator* next = g_nextLocator.load();
    pLocator = next ? next : &Trabek2ImageLocator::Instance();
    return 1;
}

void CTrabek2Matching::Destroy() {
    // The worker uses pLocator and the pixels, so it must end before they go. A thread cannot join
    // itself, hence the id check.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
    pLocator = nullptr;
    vecPixels.clear();
}

int CTrabek2Matching::IsCreated() { return pLocator != nullptr; }
// A finished thread stays joinable until it is joined, so the flag is what tells running from
// done.
int CTrabek2Matching::IsBusy() { return worker.joinable() && bBusy.load() ? 1 : 0; }
int CTrabek2Matching::IsMatched() const { return bMatched.load(); }
int CTrabek2Matching::IsDummyMode() const { return 0; }

void CTrabek2Matching::SetLogFileName(const std::string& name) { strLogFileName = name; }

void CTrabek2Matching::Stop() {
    if (pLocator) pLocator->stop();
    bStop.store(1);
}

// Returns 0 without a locator or while another matcher is solving; 1 means the thread was started,
// not that a match was found.
int CTrabek2Matching::Start(lumivex::msg::WindowHandle wnd) {
    if (!pLocator) return 0;
    if (worker.joinable()) {
        if (worker.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        // Assigning to a joinable std::thread terminates the program, so the previous run is
        // joined first. If it is still running, this call blocks until it ends.
        worker.join();
    }
    const void* expected = nullptr;
    // Test and claim are one atomic step, so two matchers starting together cannot both get the
    // slot.
    if (!g_solving.compare_exchange_strong(expected, this)) return 0;
    // Set before the thread exists, so a caller that waits right after Start cannot find the flag
    // still clear.
    bBusy.store(1);
    bMatched.store(0);
    pLocator->clearStop();
    try {
        worker = std::thread([this, wnd] { Worker(wnd); });
    } catch (...) {
        // Thread creation can fail; without giving the slot back, every later Start would be
        // refused.
        bBusy.store(0);
        g_solving.store(nullptr);
        throw;
    }
    return 1;
}

void CTrabek2Matching::Worker(lumivex::msg::WindowHandle wnd) {
    int ok = 0;
    try {
        CalcParam();
        if (StarDetection(wnd) && SetCatalogStar()) ok = Matching(wnd, strLogFileName);
    } catch (...) {
        // A failing step (memory included) fails the solve; nothing leaves
        // the thread.
        ok = 0;
    }
    // The result and the slot are settled before bBusy drops, so a caller that sees the solve
    // finished reads the final result and can start another matcher at once.
    bMatched.store(ok ? 1 : 0);
    g_solving.store(nullptr);
    {
        // Clearing the flag under the mutex keeps the change from falling between a waiter's check
        // and its sleep, where the notification would be missed.
        std::lock_guard lock(busyMutex);
        bBusy.store(0);
    }
    busyDone.notify_all();
}

// Returns 1 whatever the outcome; ask IsMatched whether the solve succeeded. The thread is left
// joinable for Start, Destroy or the destructor to join.
int CTrabek2Matching::WaitForThread() {
    if (!worker.joinable()) return 1;
    // The caller's messages keep flowing; between them the thread sleeps on
    // the busy flag in short slices instead of spinning.
    while (bBusy.load()) {
        Pump();
        std::unique_lock lock(busyMutex);
        busyDone.wait_for(lock, std::chrono::milliseconds(10), [this] { return bBusy.load() == 0; });
    }
    // Delivers messages that arrived after the loop's last pump.
    Pump();
    return 1;
}

// Runs first in each solve, so the limiting magnitude and residual derived here from the longer
// field side replace earlier settings.
void CTrabek2Matching::CalcParam() {
    const double f = std::max(dFieldWidth, dFieldHeight);
    dLimitingMag = CTrabek2MatchingOption::LimitingMagForField(f) + nLimitingMagOffset;
    dMaxResidual = CTrabek2MatchingOption::MaxResidualForField(f);
    // With a retry angle of 3 and a field of 2, dRetrySearch becomes 1.5. The test on f avoids
    // dividing by zero when no field was set.
    if (dRetryAngle > 0.0 && f > 0.0) dRetrySearch = dRetryAngle / f;
}

// The counts have to reach the locator before detection runs, since detection is started by the
// last call here.
int CTrabek2Matching::StarDetection(lumivex::msg::WindowHandle wnd) {
    if (!pLocator) return 0;
    pLocator->setBrightStarCountToRemove(nStarsToRemove);
    pLocator->setBrightStarCountToRejectInAstrometry(nStarsToReject);
    pLocator->setMessageHandlerWnd(wnd);
    pLocator->setStarDetectionMessageID(WM_ASTROMETRY_STAR_DETECTION);
    return pLocator->operateStarDetection() == Trabek2_OK ? 1 : 0;
}

int CTrabek2Matching::SetCatalogStar() {
    if (!pLocator) return 0;
    pLocator->removeAllCatalogStars();
    if (nCatalogKind != 0) return 1;
    GSC gsc;
    gsc.pIndex = GscRegionIndex::Installed();
    if (!gsc.pIndex || !gsc.description.Read(strCatalogPath)) return 0;
    const double W = dFieldWidth;
    const double H = dFieldHeight;
    const double big = std::max(W, H);
    // D is the diameter of the search circle. For a 3 x 2 field it is 6 by default, about 7.33
    // under policy 1, and about 11.49 under policy 2 with dRetrySearch = 0.5.
    double D = 2.0 * big;
    if (nRetryPolicy == 1) D = 2.0 * (std::min(W, H) / 3.0 + big);
    if (nRetryPolicy == 2) D = 2.0 * (std::sqrt(2.0) * big + big * dRetrySearch);
    GscStar* stars = nullptr;
    int count = 0;
    const double centre[2] = {dRa, dDec};
    if (!gsc.Search(&stars, &count, centre, D, dLimitingMag) || count == 0) return 0;
    // Written to the current directory, replacing an earlier file. If it cannot be opened, the
    // solve goes on without it.
    std::FILE* out = bOutputStarData ? std::fopen("gsc-act.dat", "w") : nullptr;
    const tagAD c{dRa, dDec};
    for (int i = 0; i < count; ++i) {
        const tagAD p{stars[i].ra, stars[i].dec};
        double angle = 0.0;
        double distance = 0.0;
        lumivex::astro::Deg2Point(&c, &p, &angle, &distance);
        // Whatever outline the search covers, only stars within the radius D / 2 reach the
        // locator.
        if (distance > D / 2.0) continue;
        pLocator->addCatalogStar(stars[i].ra, stars[i].dec, stars[i].mag);
        if (out) {
            char line[96];
            // Written by hand so the decimal point stays a point in every locale.
            auto fmt = [](char* at, double v, int decimals) {
                // std::to_chars writes no terminator; the returned end is where the next field
                // starts. For ra 10.5, dec -3.25 and mag 9 the line reads "10.500000 -3.250000
                // 9.00".
                const auto r = std::to_chars(at, at + 40, v, std::chars_format::fixed, decimals);
                return r.ptr;
            };
            char* e = fmt(line, stars[i].ra, 6);
            *e++ = ' ';
            e = fmt(e, stars[i].dec, 6);
            *e++ = ' ';
            e = fmt(e, stars[i].mag, 2);
            *e++ = '\n';
            std::fwrite(line, 1, static_cast<std::size_t>(e - line), out);
        }
    }
    if (out) std::fclose(out);
    return 1;
}

int CTrabek2Matching::Matching(lumivex::msg::WindowHandle wnd, const std::string& logFile) {
    if (!pLocator) return 0;
    pLocator->setMaximumAstrometricResidualInArcsec(dMaxResidual);
    pLocator->setDistortionCorrection(bDistortion != 0);
    pLocator->enablePairing(true);
    pLocator->setMessageHandlerWnd(wnd);
    pLocator->setMatchingMessageID(WM_ASTROMETRY_MATCHING);
    pLocator->setPairingMessageID(WM_ASTROMETRY_PAIRING);
    pLocator->setRetryPolicy(nRetryPolicy);
    // Undoes the division in CalcParam: 1.5 times a field of 2 is an angle of 3 again.
    if (nRetryPolicy == 2) pLocator->setSearchRadius(dRetrySearch * std::max(dFieldWidth, dFieldHeight));
    std::FILE* log = nullptr;
    if (!logFile.empty()) {
        log = std::fopen(logFile.c_str(), "w");
        pLocator->setLogStream(log);
        pLocator->setOutputStars(false);
    }
    bStop.store(0);
    bool matched = false;
    int r = pLocator->operateMatching(dRa, dDec, dFieldWidth, dFieldHeight);
    // A candidate counts only if pairing succeeds too; otherwise the locator is asked again. The
    // loop ends on a match or on Trabek2_GiveUp.
    while (r != Trabek2_GiveUp) {
        if (r == Trabek2_OK && pLocator->operatePairing() == Trabek2_OK) {
            matched = true;
            break;
        }
        r = pLocator->operateMatching(dRa, dDec, dFieldWidth, dFieldHeight);
    }
    if (!logFile.empty()) {
        if (log) std::fclose(log);
        // The locator can outlive this call, so it must not keep a pointer to the closed file.
        pLocator->setLogStream(nullptr);
    }
    // A stop requested during matching discards the result even if a match was found, and leaves
    // the estimate unchanged.
    if (bStop.load() || !matched) return 0;
    dRa = pLocator->getCenterRA();
    dDec = pLocator->getCenterDecl();
    pLocator->getAstrometricErrorInArcsec(&dAstrometricErrorX, &dAstrometricErrorY);
    const double p = pLocator->getPixelsPerDegree();
    // Written as a negated test so that NaN is refused as well as zero and negative values.
    if (!(p > 0.0)) return 0;
    dFieldWidth = nWidth / p;
    dFieldHeight = nHeight / p;
    dPositionAngle = pLocator->getPositionAngleOfUp();
    // Scale in arcseconds per original pixel. With p = 1000, a binned pixel spans 3.6; a reduce
    // ratio of 1/3 makes that 1.2.
    dPixelScaleX = dPixelScaleY = (1.0 / p) * 3600.0 * dReduceRatio;
    return 1;
}

// Read this after the solve has ended and IsMatched is true; before that, centre and scale may be
// the input estimate or values from an earlier solve.
MatchingResult CTrabek2Matching::GetMatchingResult() const {
    MatchingResult r;
    r.dRa = dRa;
    r.dDec = dDec;
    r.dPositionAngle = lumivex::astro::degmal(dPositionAngle);
    r.dPixelScaleX = dPixelScaleX;
    r.dPixelScaleY = dPixelScaleY;
    r.dAstrometricErrorX = dAstrometricErrorX;
    r.dAstrometricErrorY = dAstrometricErrorY;
    r.nReserved = 0;
    r.nParity = 0;
    return r;
}

// Coordinates pass through unscaled, so after binning they refer to the reduced frame given to the
// locator. Without a locator the outputs are left untouched.
void CTrabek2Matching::GetPosition(double x, double y, double* pRa, double* pDec) {
    if (pLocator) pLocator->mapXYToCoordinates(x, y, pRa, pDec);
}

void CTrabek2Matching::Deserialize(const std::string& text) {
    if (pLocator) (void)pLocator->deserialize(text.c_str());
}

int CTrabek2Matching::WriteSerialize(const std::string& path) {
    if (!pLocator) return 0;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent and is accepted; a named folder must already exist, as
    // none is created.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return 0;
    std::vector<char> buffer(2048);
    int n = pLocator->serialize(buffer.data(), static_cast<int>(buffer.size()));
    // A result that fills the buffer leaves no room for the terminator, so the reported length
    // sizes a second try: n = 3000 gives 3001 bytes.
    if (n >= 2048) {
        buffer.resize(static_cast<std::size_t>(n) + 1);
        n = pLocator->serialize(buffer.data(), static_cast<int>(buffer.size()));
    }
    if (n <= 0) return 0;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return 0;
    const bool ok = std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), f) == static_cast<std::size_t>(n);
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered data may fail only at that point.
    return std::fclose(f) == 0 && ok ? 1 : 0;
}

int CTrabek2Matching::ReadDederialize(const std::string& path) {
    if (!pLocator) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::string line;
    std::getline(in, line);
    // Binary mode keeps the carriage return of a CRLF file, so it is stripped here. Only the first
    // line is used, and an empty one fails.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return 0;
    (void)pLocator->deserialize(line.c_str());
    return 1;
}

double CTrabek2Matching::GetBaseMagnitude() { return pLocator ? pLocator->getBaseMagnitude() : 0.0; }

// Each factor of 2.5119 in value lowers the magnitude by one: with a base of 20, a value of 100
// gives about 15. Pass a positive value, since the logarithm is not finite at zero and undefined
// below it.
double CTrabek2Matching::GetMagnitude(int value) {
    return GetBaseMagnitude() - std::log10(static_cast<double>(value)) / std::log10(2.5119);
}
