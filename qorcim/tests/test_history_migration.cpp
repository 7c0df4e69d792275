// Migration rules: the process-wide manager, and the parser offering every
// node it builds to the rules in installation order.
#include "HistoryReaderTestSupport.h"

#include "qorcim/FITSHistoryParser.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptMigrationRule.h"
#include "qorcim/ImageHistoryScriptParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumivex::ImageHistoryNode;
using lumivex::ImageHistoryScriptMigrationRule;
using lumivex::ImageHistoryScriptMigrationRuleManager;
using lumivex::ImageHistoryScriptParser;
using lumivex::ImageParameterValue;
using NodePtr = std::shared_ptr<ImageHistoryNode>;

// Renames a parameter of an operation, optionally only for one version.
class RenameParameter : public ImageHistoryScriptMigrationRule {
public:
    RenameParameter(std::string operation, std::string from, std::string to, std::string version = {})
        : operation_(std::move(operation)), from_(std::move(from)), to_(std::move(to)), version_(std::move(version)) {}

    bool is_applicable(const NodePtr& node) override {
        ++asked;
        return node->name() == operation_ && node->has_param(from_) &&
               (version_.empty() || node->serialized_version() == version_);
    }
    void apply(const NodePtr& node) override {
        ++applied;
        const ImageParameterValue v = node->get_param(from_);
        node->erase_param(from_);
        node->params().set(to_, v);
    }

    int asked = 0;
    int applied = 0;

private:
    std::string operation_, from_, to_, version_;
};

class Throwing : public ImageHistoryScriptMigrationRule {
public:
    bool is_applicable(const NodePtr&) override { throw std::runtime_error("rule failed"); }
    void apply(const NodePtr&) override {}
};

const std::vector<std::string> kScript{"# lumivex history v10.0 id:x", "img1 = lumivex.Image()",
                                       "img2 = lumivex.processing.blur(img1, radius_px=3)", "# payload:sha1:00"};

TEST(MigrationRules, NoRuleLeavesTheHistoryUnchanged) {
    ImageHistoryScriptParser parser;
    const NodePtr head = parser.parse_statements(kScript);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->get_param("radius_px"), ImageParameterValue(std::int32_t{3}));
}

TEST(MigrationRules, AppliedInInstallationOrderToEveryNode) {
    // Only in this order does "radius_px" end as "radius".
    const auto first = std::make_shared<RenameParameter>("blur", "radius_px", "radius_tmp");
    const auto second = std::make_shared<RenameParameter>("blur", "radius_tmp", "radius");
    const auto never = std::make_shared<RenameParameter>("blur", "radius_px", "x", "9.9");
    ImageHistoryScriptParser parser;
    parser.install_migration_rule(nullptr);
    parser.install_migration_rules({std::make_shared<Throwing>(), first, second, never});
    const NodePtr head = parser.parse_statements(kScript);
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->has_param("radius_px"));
    EXPECT_FALSE(head->has_param("radius_tmp"));
    EXPECT_EQ(head->get_param("radius"), ImageParameterValue(std::int32_t{3}));
    EXPECT_EQ(first->applied, 1);
    EXPECT_EQ(second->applied, 1);
    EXPECT_EQ(never->applied, 0);
    // Offered after each statement with a current node: the two statements,
    // and the payload comment once more (the header comes before any node).
    EXPECT_EQ(never->asked, 3);

    ImageHistoryScriptParser reversed;
    reversed.install_migration_rules({second, first});
    const std::vector<std::string> without_payload(kScript.begin(), kScript.end() - 1);
    EXPECT_TRUE(reversed.parse_statements(without_payload)->has_param("radius_tmp"));
    // The comment line after the step offers it to the rules once more.
    EXPECT_TRUE(reversed.parse_statements(kScript)->has_param("radius"));
}

TEST(MigrationRules, RulesSeeTheBlockVersion) {
    const auto rule = std::make_shared<RenameParameter>("blur", "radius_px", "radius", "10.0");
    ImageHistoryScriptParser parser;
    parser.install_migration_rule(rule);
    EXPECT_TRUE(parser.parse_statements(kScript)->has_param("radius"));
    std::vector<std::string> newer = kScript;
    newer[0] = "# lumivex history v10.0g id:x";
    EXPECT_TRUE(parser.parse_statements(newer)->has_param("radius_px"));
}

TEST(MigrationRules, ManagerListsCopies) {
    const auto manager = ImageHistoryScriptMigrationRuleManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ImageHistoryScriptMigrationRuleManager::Instance(), manager);
    const auto before = manager->migration_rules();
    const auto copy = *manager;
    // Only nodes of this test's operation are touched by the rule, so other
    // tests of the program are not affected by it.
    const auto rule = std::make_shared<RenameParameter>("legacy_blur_migration_test", "radius_px", "radius");
    manager->install_migration_rule(rule);
    EXPECT_EQ(before.size() + 1, manager->migration_rules().size());
    EXPECT_EQ(copy.migration_rules().size(), before.size());
    EXPECT_EQ(manager->migration_rules().back(), rule);

    // The block reader installs the manager's rules into its parser.
    lumivex::FITSHistoryParser reader(lumivex::FITSHistoryParser::FITS_VALUE);
    ASSERT_TRUE(reader.parse({">>> # lumivex history v10.0 id:0190", ">>> img1 = lumivex.Image()",
                              ">>> img2 = lumivex.processing.legacy_blur_migration_test(img1, radius_px=2)",
                              ">>> # end lumivex history id:0190"}));
    const NodePtr head = reader.node();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->get_param("radius"), ImageParameterValue(std::int32_t{2}));
    EXPECT_EQ(rule->applied, 1);
}

}  // namespace
