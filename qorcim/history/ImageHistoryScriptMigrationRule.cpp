#include "qorcim/ImageHistoryScriptMigrationRule.h"

#include <mutex>

namespace lumivex {

namespace {

// Made once: threads that ask for the manager first at the same moment (the
// RAW composite's read-ahead threads each read a history) must all get the
// one manager, never one that a later thread replaces and frees.
std::once_flag instanceMade;

// Guards every manager's list: a rule installed while another thread copies
// the list must neither tear the copy nor move the storage under it.
std::mutex rulesMutex;

}  // namespace

std::shared_ptr<ImageHistoryScriptMigrationRuleManager> ImageHistoryScriptMigrationRuleManager::m_instance;

ImageHistoryScriptMigrationRule::~ImageHistoryScriptMigrationRule() = default;

std::shared_ptr<ImageHistoryScriptMigrationRuleManager> ImageHistoryScriptMigrationRuleManager::Instance() {
    // The constructor is private, so make_shared cannot reach it.
    std::call_once(instanceMade, [] { m_instance.reset(new ImageHistoryScriptMigrationRuleManager()); });
    return m_instance;
}

ImageHistoryScriptMigrationRuleManager::ImageHistoryScriptMigrationRuleManager(
    const ImageHistoryScriptMigrationRuleManager& other) {
    const std::lock_guard<std::mutex> lock(rulesMutex);
    rules_ = other.rules_;
}

ImageHistoryScriptMigrationRuleManager& ImageHistoryScriptMigrationRuleManager::operator=(
    const ImageHistoryScriptMigrationRuleManager& other) {
    if (this == &other) return *this;
    const std::lock_guard<std::mutex> lock(rulesMutex);
    rules_ = other.rules_;
    return *this;
}

void ImageHistoryScriptMigrationRuleManager::install_migration_rule(const RulePtr& rule) {
    const std::lock_guard<std::mutex> lock(rulesMutex);
    rules_.push_back(rule);
}

ImageHistoryScriptMigrationRuleManager::RuleList ImageHistoryScriptMigrationRuleManager::migration_rules() const {
    const std::lock_guard<std::mutex> lock(rulesMutex);
    return rules_;
}

}  // namespace lumivex
