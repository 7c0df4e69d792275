/*
 * Estimates how long a job still needs from the elapsed time and the percentage done, and puts it
 * into a short text. A millisecond clock feeds Start and Update; Update hands the elapsed time to
 * Text, which scales it through MulDiv and picks a phrase. Time differences are unsigned 32-bit,
 * so one wrap of the clock between two readings does no harm.
 */
#include "qordcm/RemainingTime.h"

#include "qordcm/DialogText.h"

#include "platform/CLocaleText.h"

#include <chrono>
#include <climits>
#include <cstdlib>

namespace lumivex {

// Rounds halves away from zero: 5 * 3 / 2 gives 8 and -5 * 3 / 2 gives -8. A zero divisor or a
// result outside int gives -1, which can't be told from a true -1.
int MulDiv(int a, int b, int c) noexcept {
    if (c == 0) return -1;
    const std::int64_t n = std::int64_t{a} * b;
    const std::int64_t d = c;
    const bool negative = (n < 0) != (d < 0);
    const std::int64_t an = n < 0 ? -n : n;
    const std::int64_t ad = d < 0 ? -d : d;
    std::int64_t q = (an + ad / 2) / ad;
    if (negative) q = -q;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

RemainingTime::RemainingTime(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        };
    }
    Start();
}

void RemainingTime::Start() { start_ = last_ = clock_(); }

double RemainingTime::Elapsed() const { return static_cast<std::uint32_t>(clock_() - start_) / 1000.0; }

std::string RemainingTime::Update(int percent) {
    last_ = clock_();
    // Zero percent restarts the measurement, so time spent before the work began doesn't count.
    if (percent == 0) start_ = last_;
    return Text(static_cast<std::uint32_t>(last_ - start_), percent);
}

std::string RemainingTime::Text(std::uint32_t elapsedMs, int percent) {
    using namespace dcm;
    if (elapsedMs <= 3000 || percent < 3) return LoadString(IDS_REST_UNKNOWN);
    // Elapsed times beyond the int range (24 days) are held at its end.
    const int elapsed = elapsedMs > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(elapsedMs);
    // 60 seconds at 25 percent give 60000 * 75 / 25 = 180000 ms, shown as 3 minutes.
    const int remaining = MulDiv(elapsed, 100 - percent, percent);
    // Negative means either more than 100 percent or a result too large for int at a low
    // percentage; the percentage tells which.
    if (remaining < 0) return LoadString(percent >= 100 ? IDS_REST_UNDER_30_SECONDS : IDS_REST_OVER_TEN_HOURS);
    const int s = remaining / 1000;
    if (s <= 30) return LoadString(IDS_REST_UNDER_30_SECONDS);
    if (s <= 60) return LoadString(IDS_REST_UNDER_MINUTE);
    // Tested before the hour format, which therefore shows at most 9 hours. Exactly 3600 seconds
    // still reads as 60 minutes.
    if (s >= 36000) return LoadString(IDS_REST_OVER_TEN_HOURS);
    if (s > 3600)
        return text::format_c(LoadString(IDS_REST_HOURS_MINUTES).c_str(), remaining / 3600000,
                              (remaining / 60000) % 60);
    return text::format_c(LoadString(IDS_REST_MINUTES).c_str(), (s + 30) / 60);
}

}  // namespace lumivex
