// Version-7 ids of history nodes: shape, order, uniqueness under threads,
// and Python's uuid module as an independent reading of the bits.
#include "qorcim/UuidV7Generator.h"

#include "ChildProcess.h"
#include "qorcim/ImageHistoryNodes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using lumivex::UuidV7Generator;

// Wall-clock time, because the ids carry time since the epoch and a steady clock has no such base.
// The cast drops fractions, so a bound and an id from the same millisecond compare equal.
std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper-case digits are not the canonical form
}

// Empty when the text is a well-formed lower-case version-7 id; otherwise
// what is wrong with it. `ms` receives the time field.
std::string check_shape(const std::string& s, std::uint64_t& ms) {
    // Must come first: the fixed positions read below exist only in a text of 36 characters.
    if (s.size() != 36) return "length " + std::to_string(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Hyphens are required at the four group borders and refused everywhere else, where only
        // lower-case hex digits pass.
        if (hyphen ? s[i] != '-' : hex_value(s[i]) < 0) return "character " + std::to_string(i);
    }
    if (s[14] != '7') return "version";
    // The top two bits of this digit are 1 and 0, which leaves 8, 9, a and b.
    if (s[19] != '8' && s[19] != '9' && s[19] != 'a' && s[19] != 'b') return "variant";
    ms = 0;
    // The first twelve hex digits are the 48-bit time field; index 8 is skipped as the hyphen.
    // "0000000a-0001" gives 0xa0001 = 655361. No digit can be -1 after the loop above, and 48 bits
    // cannot overflow the result. On a failed check `ms` keeps the caller's value.
    for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}) ms = ms * 16 + static_cast<unsigned>(hex_value(s[i]));
    return {};
}

TEST(HistoryUuid, MillionIdsAreWellFormedOrderedAndWithinTheClock) {
    constexpr std::size_t kCount = 1'000'000;
    std::vector<std::string> ids;
    ids.reserve(kCount);
    // Both clock readings enclose the whole loop, so the time field of every id has to lie between
    // them, ends included.
    const std::uint64_t t0 = now_ms();
    for (std::size_t i = 0; i < kCount; ++i) ids.push_back(UuidV7Generator::next_text());
    const std::uint64_t t1 = now_ms();

    std::size_t failures = 0;
    // Stops after a handful of failures instead of printing up to a million. One id can add two,
    // for its shape or time and for its order.
    for (std::size_t i = 0; i < kCount && failures < 5; ++i) {
        std::uint64_t ms = 0;
        const std::string what = check_shape(ids[i], ms);
        if (!what.empty()) {
            ADD_FAILURE() << ids[i] << ": " << what;
            ++failures;
        } else if (ms < t0 || ms > t1) {
            ADD_FAILURE() << ids[i] << ": time " << ms << " outside [" << t0 << ", " << t1 << "]";
            ++failures;
        }
        // Time and counter lead the text, so one thread's ids strictly
        // increase as texts; that also makes them unique.
        if (i > 0 && !(ids[i - 1] < ids[i])) {
            ADD_FAILURE() << ids[i - 1] << " is not before " << ids[i];
            ++failures;
        }
    }

    // Python's reading of the same bits, on the first and last ids.
    const auto dir = lumivex::test::MakeTempDir("uuid");
    const auto sample = dir / "ids.txt";
    {
        // The inner block closes the stream, so everything is written out before the child process
        // opens the file.
        std::ofstream out(sample);
        for (std::size_t i = 0; i < 2000; ++i) out << ids[i] << '\n';
        for (std::size_t i = kCount - 2000; i < kCount; ++i) out << ids[i] << '\n';
    }
    // Shifting the 128-bit number right by 80 leaves the top 48 bits, the time field. Comparing
    // str(u) with the input also checks the canonical spelling.
    static const char* kCheck =
        "import sys, uuid\n"
        "path, t0, t1 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
        "texts = open(path).read().split()\n"
        "for s in texts:\n"
        "    u = uuid.UUID(s)\n"
        "    ms = u.int >> 80\n"
        "    if str(u) != s or u.variant != uuid.RFC_4122 or u.version != 7 or not t0 <= ms <= t1:\n"
        "        print('bad', s, u.variant, u.version, ms)\n"
        "        sys.exit(1)\n"
        "print('ok', len(texts))\n";
    const auto r = lumivex::test::RunChild(
        {"/usr/bin/python3", "-c", kCheck, sample.string(), std::to_string(t0), std::to_string(t1)});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The count matters beside the exit code: with an empty sample the script would also exit with
    // 0.
    EXPECT_EQ(r.out, "ok 4000\n");
}

TEST(HistoryUuid, UniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100'000;
    // Sized before the threads start. Each thread then touches only its own inner list, so no lock
    // is needed around the lists.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, since the loop variable changes while the threads run.
        threads.emplace_back([&made, t] {
            made[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) made[t].push_back(UuidV7Generator::next_text());
        });
    }
    // The lists may be read only after this; a thread still joinable at destruction would also end
    // the program.
    for (auto& th : threads) th.join();
    std::unordered_set<std::string> all;
    for (const auto& list : made) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            ASSERT_TRUE(all.insert(list[i]).second) << "duplicate " << list[i];
            if (i > 0) {
                // Order is asked for only within one thread's list, not between threads.
                ASSERT_LT(list[i - 1], list[i]);
            }
        }
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads) * kPerThread);
}

TEST(HistoryUuid, NodesGetFreshIdsAndRefreshChangesThem) {
    const auto a = std::make_shared<lumivex::GenerateImageNode>("Image", lumivex::ImageParameters{}, nullptr);
    const auto b = std::make_shared<lumivex::GenerateImageNode>("Image", lumivex::ImageParameters{}, nullptr);
    std::uint64_t ms = 0;
    EXPECT_EQ(check_shape(a->uuid(), ms), "");
    EXPECT_NE(a->uuid(), b->uuid());
    // A copy, so that the old id is still there to compare after the refresh.
    const std::string before = a->uuid();
    a->refresh_uuid();
    EXPECT_NE(a->uuid(), before);
    EXPECT_EQ(check_shape(a->uuid(), ms), "");
}

}  // namespace
