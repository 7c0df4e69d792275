#include "qorcim/ImageHistoryScriptMigrationRule.h"

namespace lumivex {

std::shared_ptr<ImageHistoryScriptMigrationRuleManager> ImageHistoryScriptMigrationRuleManager::m_instance;

ImageHistoryScriptMigrationRule::~ImageHistoryScriptMigrationRule() = default;

std::shared_ptr<ImageHistoryScriptMigrationRuleManager> ImageHistoryScriptMigrationRuleManager::Instance() {
    // The constructor is private, so make_shared cannot reach it.
    if (!m_instance) m_instance.reset(new ImageHistoryScriptMigrationRuleManager());
    return m_instance;
}

}  // namespace lumivex
