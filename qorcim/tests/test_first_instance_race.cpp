// The process-wide registries of qorcim asked for first by many threads at
// once: each is made once, and every thread gets that one.
#include "ChildProcess.h"
#include "ParamTestSupport.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryScriptMigrationRule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using lumivex::ImageHistoryNode;
using lumivex::ImageHistoryScriptMigrationRule;
using lumivex::ImageHistoryScriptMigrationRuleManager;

constexpr int kThreads = 16;

// Starts `count` threads that wait at one gate and then run `body` with
// their index, so that their first calls overlap.
template <class Body>
void RaceThreads(int count, Body body) {
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            body(i);
        });
    for (auto& t : threads) t.join();
}

// Each trial is a fresh process, whose first Instance() calls are those of
// its racing threads.
TEST(FirstInstanceRace, MigrationRuleManagerIsOneHoweverManyThreadsAskFirst) {
    constexpr int kTrials = 100;
    int split = 0, broken = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const auto r = lumivex::test::RunChild({LUMIVEX_MIGRATION_RACE, std::to_string(kThreads)});
        if (r.exit_code != 0)
            ++broken;
        else if (r.out != "1\n")
            ++split;
    }
    EXPECT_EQ(split, 0) << "trials in which the threads got more than one manager, of " << kTrials;
    EXPECT_EQ(broken, 0) << "trials that did not end normally, of " << kTrials;
}

// Matches no node: installing it changes no history.
struct InertRule : ImageHistoryScriptMigrationRule {
    bool is_applicable(const NodePtr&) override { return false; }
    void apply(const NodePtr&) override {}
};

// Installs and copies on a copy of the manager, which the process-wide
// list never sees; the guard of the lists is one for every manager.
TEST(FirstInstanceRace, RulesInstalledWhileOthersCopyTheListArriveWholeAndInOrder) {
    ImageHistoryScriptMigrationRuleManager manager = *ImageHistoryScriptMigrationRuleManager::Instance();
    const std::size_t before = manager.migration_rules().size();
    constexpr int kInstalled = 4000;
    std::vector<std::shared_ptr<ImageHistoryScriptMigrationRule>> rules;
    for (int i = 0; i < kInstalled; ++i) rules.push_back(std::make_shared<InertRule>());
    std::atomic<bool> installing{true};
    std::atomic<int> torn{0};
    RaceThreads(kThreads, [&](int index) {
        if (index == 0) {
            for (const auto& rule : rules) manager.install_migration_rule(rule);
            installing = false;
            return;
        }
        // A copy made while rules arrive holds the list as it was at one
        // moment: what stood before, then the first of the new rules.
        while (installing.load()) {
            const auto copy = manager.migration_rules();
            if (copy.size() < before || copy.size() > before + kInstalled) {
                ++torn;
                continue;
            }
            for (std::size_t k = before; k < copy.size(); ++k)
                if (copy[k] != rules[k - before]) {
                    ++torn;
                    break;
                }
        }
    });
    EXPECT_EQ(torn.load(), 0);
    const auto after = manager.migration_rules();
    ASSERT_EQ(after.size(), before + kInstalled);
    for (int i = 0; i < kInstalled; ++i) EXPECT_EQ(after[before + std::size_t(i)], rules[std::size_t(i)]) << i;
}

// The enum registry can be dropped, so the trials run here: each drops it
// and lets the threads make it anew.
TEST(FirstInstanceRace, EnumRegistryIsOneHoweverManyThreadsAskFirst) {
    constexpr int kTrials = 200;
    int split = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        lumivex::EnumManagerTestAccess::reset();
        std::vector<const lumivex::EnumManager*> got(kThreads);
        RaceThreads(kThreads, [&](int i) { got[std::size_t(i)] = &lumivex::EnumManager::Instance(); });
        const std::set<const lumivex::EnumManager*> distinct(got.begin(), got.end());
        if (distinct.size() != 1 || *distinct.begin() != &lumivex::EnumManager::Instance()) ++split;
    }
    lumivex::EnumManagerTestAccess::restore();
    EXPECT_EQ(split, 0) << "trials in which the threads got another registry than the one kept, of " << kTrials;
}

}  // namespace
