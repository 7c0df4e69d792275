/*
 * Does the arithmetic behind the movie dialog: the crop box, the current frame and range, the
 * texts and titles, and which controls are enabled. CropBox keeps its centre in frame pixels and
 * converts to and from the display through the rectangle the frame is fitted into; SetFrameSize
 * has to come first, as the centre is clamped to that size. MovieDialogModel starts with Open,
 * after which the range setters refuse to let the start pass the end.
 */
#include "qormov/MovieDialogModel.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

void CropBox::SetFrameSize(int width, int height) {
    m_nW = std::max(width, 0);
    m_nH = std::max(height, 0);
    SetCenter(m_nW / 2, m_nH / 2);
}

void CropBox::SetSizeMode(int mode) { m_nMode = mode >= 0 && mode <= 3 ? mode : -1; }

// Divides before it multiplies, so 2/3 of 640 is 213 * 2 = 426. Other modes, such as the -1 that
// SetSizeMode stores for a bad value, give the whole frame. The box is never larger than the
// frame, which the clamps in FrameRect depend on.
void CropBox::ModeSize(int mode, int width, int height, int* boxW, int* boxH) {
    switch (mode) {
        case 0: *boxW = width / 3 * 2, *boxH = height / 3 * 2; break;
        case 1: *boxW = width / 2, *boxH = height / 2; break;
        case 2: *boxW = width / 3, *boxH = height / 3; break;
        case 3: *boxW = width / 4, *boxH = height / 4; break;
        default: *boxW = width, *boxH = height; break;
    }
}

std::vector<std::string> CropBox::ModeTexts() const {
    static const char* const kNames[] = {"2/3", "1/2", "1/3", "1/4"};
    std::vector<std::string> texts;
    for (int mode = 0; mode < 4; ++mode) {
        int w = 0, h = 0;
        ModeSize(mode, m_nW, m_nH, &w, &h);
        char text[64];
        std::snprintf(text, sizeof text, "%s (%dx%d)", kNames[mode], w, h);
        texts.emplace_back(text);
    }
    return texts;
}

void CropBox::SetCenter(int x, int y) {
    m_nCx = std::clamp(x, 0, std::max(m_nW - 1, 0));
    m_nCy = std::clamp(y, 0, std::max(m_nH - 1, 0));
}

SerRect CropBox::FrameRect() const {
    int w = 0, h = 0;
    ModeSize(m_nMode, m_nW, m_nH, &w, &h);
    SerRect r;
    // Near an edge the box is pushed back inside, not made smaller: a 320 wide box centred at 600
    // in a 640 wide frame starts at 320 instead of 440.
    r.left = std::clamp(m_nCx - w / 2, 0, m_nW - w);
    r.top = std::clamp(m_nCy - h / 2, 0, m_nH - h);
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

SerRect CropBox::DisplayRect(const SerRect& fit) const {
    const SerRect f = FrameRect();
    SerRect d;
    if (m_nW <= 0 || m_nH <= 0) return d;
    const double sx = double(fit.right - fit.left) / m_nW, sy = double(fit.bottom - fit.top) / m_nH;
    d.left = fit.left + int(std::lround(f.left * sx));
    d.top = fit.top + int(std::lround(f.top * sy));
    d.right = fit.left + int(std::lround(f.right * sx));
    d.bottom = fit.top + int(std::lround(f.bottom * sy));
    return d;
}

// Maps the middle of a display pixel, hence the added half: with 640 frame pixels shown on 320,
// offset 0 gives 1 and offset 319 gives 639, still inside the frame. The right and bottom edges
// lie outside, and a point outside leaves fx and fy untouched.
bool CropBox::DisplayToFrame(const SerRect& fit, int x, int y, int* fx, int* fy) const {
    const int dw = fit.right - fit.left, dh = fit.bottom - fit.top;
    if (dw <= 0 || dh <= 0 || x < fit.left || y < fit.top || x >= fit.right || y >= fit.bottom) return false;
    *fx = int((x - fit.left + 0.5) * m_nW / dw);
    *fy = int((y - fit.top + 0.5) * m_nH / dh);
    return true;
}

void MovieDialogModel::Open(int frameCount, double playTime, bool playTimeKnown) {
    m_nFrames = std::max(frameCount, 0);
    m_nCurrent = 1;
    m_nStart = 1;
    // A movie without frames gets start 1 and end 0, which Enables takes as nothing to grab.
    m_nEnd = m_nFrames;
    m_bTimeKnown = playTimeKnown;
    m_strTotal = playTimeKnown ? HMS(playTime) : std::string();
}

void MovieDialogModel::SetCurrent(int frame) { m_nCurrent = std::clamp(frame, 1, std::max(m_nFrames, 1)); }

bool MovieDialogModel::SetStartHere() {
    if (m_nCurrent > m_nEnd) return false;
    m_nStart = m_nCurrent;
    return true;
}

bool MovieDialogModel::SetEndHere() {
    if (m_nCurrent < m_nStart) return false;
    m_nEnd = m_nCurrent;
    return true;
}

void MovieDialogModel::ClearRange() {
    m_nStart = 1;
    m_nEnd = m_nFrames;
}

std::string MovieDialogModel::FrameText() const {
    return std::to_string(m_nCurrent) + " / " + std::to_string(m_nFrames);
}

// Cuts down to whole hours and minutes and leaves the rest as seconds: 3725.5 becomes 1, 2 and
// 5.5, which HMS prints as 01:02:05.50.
void MovieDialogModel::SecToHMS(double seconds, int* h, int* m, double* s) {
    *h = int(std::trunc(seconds / 3600));
    *m = int(std::trunc((seconds - 3600.0 * *h) / 60));
    *s = seconds - 3600.0 * *h - 60.0 * *m;
}

std::string MovieDialogModel::HMS(double seconds) {
    int h = 0, m = 0;
    double s = 0;
    SecToHMS(seconds, &h, &m, &s);
    return lumivex::text::format_c("%02d:%02d:%05.2f", h, m, s);
}

std::string MovieDialogModel::TimeText(double seconds) const {
    if (!m_bTimeKnown) return "- / -";
    // A time before the start (a negative stamp difference) counts as none.
    return HMS(std::max(seconds, 0.0)) + " / " + m_strTotal;
}

// Counts the characters of the printed number, with the minus sign: -45 gives 3. The negation is
// done in long long because the smallest int has no positive counterpart.
int MovieDialogModel::GetDigits(int value) {
    int digits = value < 0 ? 2 : 1;
    for (long long v = value < 0 ? -(long long)value : value; v >= 10; v /= 10) ++digits;
    return digits;
}

std::string MovieDialogModel::BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// Pads the frame number to the width of the frame count, so titles sort in frame order: frame 7 of
// 1200 from m.ser in window 1 is m-0007-1.fts.
std::string MovieDialogModel::FrameTitle(const std::string& path, int frame, int frameCount, int windowNo) {
    return lumivex::text::format_c("%s-%0*d-%d.fts", BaseName(path).c_str(), GetDigits(frameCount), frame, windowNo);
}

std::string MovieDialogModel::StackTitle(const std::string& path, int limit, int windowNo) {
    return lumivex::text::format_c("%s-%d%%-%d.fts", BaseName(path).c_str(), limit, windowNo);
}

std::vector<std::string> MovieDialogModel::EvalLimitEntries() const {
    const int n = RangeCount();
    std::vector<std::string> entries;
    for (int p = 10; p <= 90; p += 10) {
        // Rounds as SelectByLimit does and shows at least 1: 10 % of 25 frames is 2.5, shown as 3.
        const int k = std::max(int(std::trunc(p * n / 100.0 + 0.5)), 1);
        entries.push_back(std::to_string(p) + " % [ " + std::to_string(std::min(n, k)) + " 枚 ]");
    }
    return entries;
}

std::vector<int> MovieDialogModel::SelectByLimit(const std::vector<double>& values, int limit) {
    const int m = int(values.size());
    std::vector<int> use(values.size(), 1);
    if (limit >= 100 || m == 0) return use;
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    const int b = std::max(int(std::trunc(limit * m / 100.0 + 0.5)), 1);
    // The threshold is the b-th highest value, and frames equal to it all stay, so more than b can
    // be kept. For 1, 2, 2, 3 and a limit of 50, b is 2 and the threshold 2, which keeps three
    // frames.
    const double threshold = sorted[std::size_t(m - std::min(m, b))];
    for (int i = 0; i < m; ++i) use[std::size_t(i)] = values[std::size_t(i)] >= threshold ? 1 : 0;
    return use;
}

std::int64_t MovieDialogModel::FramesThatFit(std::uint64_t available, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Reckons 24 bytes per pixel: a 1000x1000 frame takes 24,000,000 bytes, so 240,000,000
    // available bytes hold 10 frames.
    const std::uint64_t perFrame = std::uint64_t(width) * std::uint64_t(height) * 24u;
    return std::int64_t(std::min<std::uint64_t>(available / perFrame, std::uint64_t(INT64_MAX)));
}

std::string MovieDialogModel::MemoryShortText(int wanted, std::int64_t fit) {
    if (fit >= wanted) return {};
    char text[512];
    std::snprintf(text, sizeof text,
                  "%d枚のフレームをキャプチャしようとしていますが、\n空きメモリ量から判断すると約%lld枚しかキャプチャで"
                  "きません。\n選択フレーム数を減らしてください。",
                  wanted, static_cast<long long>(fit));
    return text;
}

MovieDialogEnables MovieDialogModel::Enables(bool playing, bool canPlay, bool cropOn, bool limitOn) const {
    MovieDialogEnables e;
    const bool still = !playing;
    e.play = canPlay;
    e.first = e.prev = still && m_nCurrent != 1;
    e.last = e.next = still && m_nCurrent != m_nFrames;
    e.slider = e.clear = e.close = e.cropCheck = still;
    // The two range tests mirror SetStartHere and SetEndHere, so those calls are not refused while
    // their buttons are enabled.
    e.setStart = still && m_nCurrent <= m_nEnd;
    e.setEnd = still && m_nCurrent >= m_nStart;
    e.grab = e.manual = still && m_nEnd >= m_nStart;
    e.cropControls = still && cropOn;
    e.limitControls = still && limitOn;
    return e;
}
