// The remaining-time estimate of the batch progress dialog: from the time
// since the start and the percentage done, a text in bands (under 30
// seconds, under a minute, minutes, hours and minutes, over ten hours).
//
// Times are milliseconds of a 32-bit tick counter that may wrap (the
// differences are taken modulo 2^32); the clock is injected so that the
// tests step it.
#pragma once

#include "qordcm_core/Export.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumivex {

// a x b / c rounded to nearest (halves away from zero) in 64 bits; -1 for
// c == 0 or a result beyond the int range.
QORDCM_CORE_EXPORT int MulDiv(int a, int b, int c) noexcept;

class QORDCM_CORE_EXPORT RemainingTime {
public:
    using Clock = std::function<std::uint32_t()>;

    // Without a clock the monotonic clock in milliseconds serves.
    explicit RemainingTime(Clock clock = {});

    // Start and last tick become now.
    void Start();
    // The text for p percent done; 0 restarts the estimate.
    std::string Update(int percent);
    // Seconds since the start.
    double Elapsed() const;

    std::uint32_t StartTick() const noexcept { return start_; }
    std::uint32_t LastTick() const noexcept { return last_; }

    // The text for a remaining time and percentage alone (the bands).
    static std::string Text(std::uint32_t elapsedMs, int percent);

private:
    Clock clock_;
    std::uint32_t start_ = 0;
    std::uint32_t last_ = 0;
};

}  // namespace lumivex
