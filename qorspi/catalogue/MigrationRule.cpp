/*
 * Rewrites the parameters of a matching history node in place and fills in a default selection
 * when neither key is present.
 */
#include "catalogue/MigrationRule.h"
#include "catalogue/Registrars.h"

#include "qorcim/ImageHistoryNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumivex::spi {

namespace {
constexpr const char* kOperation = "digital_development_misc";
}

bool MigrationRule_QO100::is_applicable(const NodePtr& node) {
    return node && node->serialized_version() == "10.0" && node->name() == kOperation;
}

void MigrationRule_QO100::apply(const NodePtr& node) {
    if (!node || node->name() != kOperation) return;
    auto& params = node->params();
    // After one pass "mask" is gone and channel_mask is set, so a second pass changes nothing.
    if (params.contains("mask")) {
        // Held in a local before the erase, because the entry is gone when the value is set again.
        const auto mask = params.get("mask");
        params.erase("mask");
        params.set("channel_mask", mask);
    } else if (!params.contains("channel_mask")) {
        params.set("channel_mask", std::vector<std::int32_t>{0, 1, 2});
    }
}

void install_migration_rules() {
    ImageHistoryScriptMigrationRuleManager::Instance()->install_migration_rule(std::make_shared<MigrationRule_QO100>());
}

}  // namespace lumivex::spi
