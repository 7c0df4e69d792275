// The moving-object alignment's preparation: the reference frame at the
// middle time, the time fallbacks (the developed header found by the
// light's own source path, then the file date) and the solver's stored
// options with their limits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qorpnl/MetcalfMatching.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

TEST(MetcalfMatching, ReferenceAtTheMiddleTime) {
    const double d = 2460000.0;
    struct Case {
        const char* what;
        std::vector<MetcalfLight> lights;
        int reference;
        double mid;
    };
    const std::vector<Case> cases = {
        {"d+0.1, d+0.2, d+0.4", {{true, "a", d + 0.1}, {true, "b", d + 0.2}, {true, "c", d + 0.4}}, 2, d + 0.25},
        {"equal times", {{true, "a", d}, {true, "b", d}}, 0, d},
        {"unchecked lights take no part",
         {{false, "x", d + 0.9}, {true, "a", d + 0.1}, {false, "y", d + 0.3}, {true, "b", d + 0.2}},
         3,
         d + 0.15},
        {"no checked light", {{false, "a", d}}, -1, 0.0},
    };
    for (const Case& c : cases) {
        const MetcalfTimes t = CollectMetcalfTimes(c.lights, nullptr, nullptr);
        EXPECT_EQ(t.reference, c.reference) << c.what;
        EXPECT_DOUBLE_EQ(t.mid, c.mid) << c.what;
        EXPECT_EQ(t.fileTimeCount, 0) << c.what;
    }
    EXPECT_EQ(std::string(kNoFileText), "処理すべきファイルがありません。");
}

TEST(MetcalfMatching, TimesFallBackByTheLightsOwnPath) {
    const double d = 2460000.0;
    // An unchecked light first: the developed header must be found by the
    // source path, not by the position in the list.
    const std::vector<MetcalfLight> lights = {
        {false, "/l/u.cr2", 0.0}, {true, "/l/a.cr2", 0.0}, {true, "/l/b.cr2", 0.0}, {true, "/l/c.cr2", d + 0.3}};
    const std::map<std::string, double> developed = {{"/l/a.cr2", d + 0.1}, {"/l/u.cr2", d + 0.9}};
    std::vector<std::string> asked;
    const MetcalfTimes t = CollectMetcalfTimes(
        lights,
        [&](const std::string& s) {
            asked.push_back(s);
            const auto it = developed.find(s);
            return it == developed.end() ? 0.0 : it->second;
        },
        [&](const std::string& s) -> std::optional<double> {
            if (s == "/l/b.cr2") return JulianDateOfUnix(1709648400.0);  // 2024-03-05 14:20 UTC
            return std::nullopt;
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"/l/a.cr2", "/l/b.cr2"}));
    EXPECT_DOUBLE_EQ(t.times[1], d + 0.1);
    EXPECT_NEAR(t.times[2], 2460375.097222, 1e-6);
    EXPECT_EQ(t.fileTimeCount, 1);
    EXPECT_EQ(
        FileTimeQuestion(1),
        "画像内から撮影時刻を取得できないか画像が 1 枚ありました。\r\nファイルの更新日時を使用して処理を続けますか。");
    // A light with no time anywhere stops the preparation.
    const MetcalfTimes none = CollectMetcalfTimes({{true, "/l/z.cr2", 0.0}}, nullptr, nullptr);
    EXPECT_EQ(none.failedPath, "/l/z.cr2");
    EXPECT_EQ(UnknownTimeText(none.failedPath), "画像の撮影時刻が不明です。\r\n/l/z.cr2");
}

TEST(MetcalfMatching, SolverSettingsAreClamped) {
    MatcherSettings s = MatcherSettings::Read(0);
    EXPECT_EQ(s.maxResolution, 4096);
    EXPECT_EQ(s.retryPolicy, 2);
    EXPECT_EQ(s.retrySearch, 1.0);
    EXPECT_FALSE(s.outputStarData);
    struct Case {
        const char *policy, *search, *resolution;
        int expectPolicy;
        double expectSearch;
        int expectResolution;
    };
    for (const Case& c : {Case{"5", "0", "-10", 2, 1.0, 0}, Case{"-1", "2.5", "2048", 2, 2.5, 2048},
                          Case{"1", "abc", "x", 1, 1.0, 4096}, Case{"0", "-3", "100", 0, 1.0, 100}}) {
        ASSERT_TRUE(CRegistry::Write("Trabek2Lib", "RetryPolicy", std::string(c.policy)));
        ASSERT_TRUE(CRegistry::Write("Trabek2Lib", "RetrySearch", std::string(c.search)));
        ASSERT_TRUE(CRegistry::Write("Trabek2Lib", "MaxResolution", std::string(c.resolution)));
        s = MatcherSettings::Read(0);
        EXPECT_EQ(s.retryPolicy, c.expectPolicy) << c.policy;
        EXPECT_EQ(s.retrySearch, c.expectSearch) << c.search;
        EXPECT_EQ(s.maxResolution, c.expectResolution) << c.resolution;
    }
    // The options' own resolution wins when they give one.
    EXPECT_EQ(MatcherSettings::Read(1500).maxResolution, 1500);
}
