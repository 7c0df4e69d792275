#include "qorcim/UuidV7Generator.h"

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace lumivex {
namespace {

// Shared state of the generator; every field is guarded by `mutex`.
struct GeneratorState {
    std::mutex mutex;
    std::uint64_t last_ms = 0;   // time field of the last id made
    std::uint32_t counter = 0;   // 12-bit counter of the last id made
    std::uint64_t fallback = 0;  // state of the last-resort stream (see below)
    bool fallback_seeded = false;
};

GeneratorState& state() noexcept {
    static GeneratorState s;
    return s;
}

constexpr std::uint32_t kCounterMax = 0xFFF;
// A new millisecond starts the counter below half its range, so that ids made
// in a burst still find room before the counter runs out.
constexpr std::uint32_t kCounterSeedMask = 0x7FF;

std::uint64_t wall_clock_ms() noexcept {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) & 0xFFFFFFFFFFFFull : 0;
}

// Calls read_some(out + got, n - got) until n bytes came, retrying on EINTR;
// the count it got before an error or the end of the source.
template <class ReadSome>
std::size_t read_all(unsigned char* out, std::size_t n, ReadSome read_some) noexcept {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = read_some(out + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return got;
}

// splitmix64: only used when the kernel gives no random bytes at all. It is
// seeded once per process, never per id; uniqueness within the process does
// not depend on it (the time and counter fields already differ).
std::uint64_t splitmix64(std::uint64_t& x) noexcept {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void fill_fallback(unsigned char* out, std::size_t n) noexcept {
    GeneratorState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.fallback_seeded) {
        const auto ns = std::chrono::steady_clock::now().time_since_epoch().count();
        s.fallback = static_cast<std::uint64_t>(ns) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                     reinterpret_cast<std::uintptr_t>(&s);
        s.fallback_seeded = true;
    }
    for (std::size_t i = 0; i < n; i += 8) {
        const std::uint64_t v = splitmix64(s.fallback);
        std::memcpy(out + i, &v, std::min<std::size_t>(8, n - i));
    }
}

void fill_random(unsigned char* out, std::size_t n) noexcept {
    std::size_t got = read_all(out, n, [](unsigned char* p, std::size_t k) { return ::getrandom(p, k, 0); });
    if (got < n) {
        const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            got += read_all(out + got, n - got, [fd](unsigned char* p, std::size_t k) { return ::read(fd, p, k); });
            ::close(fd);
        }
    }
    if (got < n) fill_fallback(out + got, n - got);
}

}  // namespace

boost::uuids::uuid UuidV7Generator::next() noexcept {
    // Random bytes first, outside the lock: 8 for the low field, 2 for a
    // possible new counter start.
    unsigned char rnd[10];
    fill_random(rnd, sizeof rnd);
    const std::uint32_t counter_seed = ((std::uint32_t{rnd[8]} << 8) | rnd[9]) & kCounterSeedMask;

    std::uint64_t ms = 0;
    std::uint32_t counter = 0;
    {
        GeneratorState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (;;) {
            const std::uint64_t now = wall_clock_ms();
            if (now > s.last_ms) {
                s.last_ms = now;
                s.counter = counter_seed;
                break;
            }
            if (s.counter < kCounterMax) {
                ++s.counter;
                break;
            }
            if (now < s.last_ms) {
                // The clock was stepped back (or an earlier id carried the
                // time forward): waiting could take arbitrarily long, so the
                // time field moves on by itself.
                ++s.last_ms;
                s.counter = counter_seed;
                break;
            }
            // The counter ran out within this millisecond; the next one is
            // less than a millisecond away.
            std::this_thread::yield();
        }
        ms = s.last_ms;
        counter = s.counter;
    }

    boost::uuids::uuid id{};
    for (int i = 0; i < 6; ++i) id.data[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
    id.data[6] = static_cast<std::uint8_t>(0x70 | (counter >> 8));
    id.data[7] = static_cast<std::uint8_t>(counter & 0xFF);
    id.data[8] = static_cast<std::uint8_t>(0x80 | (rnd[0] & 0x3F));
    std::memcpy(id.data + 9, rnd + 1, 7);
    return id;
}

std::string UuidV7Generator::next_text() { return boost::uuids::to_string(next()); }

}  // namespace lumivex
