// Rules that bring histories written by older versions up to date.
//
// A history read back from a file names operations and parameters as the
// version that wrote it knew them. A rule recognises such a node (typically
// by its operation name and serialized_version(), the version text of the
// block it was read from) and rewrites it in place through the node's own
// setters. Modules that define operations install their rules once, during
// start-up on the main thread; the history block reader hands a copy of the
// installed list to every script parser it makes, and the parser offers each
// node it builds to every rule in installation order. Nodes recorded by the
// running program are never migrated.
//
// The manager is process-wide. Modules install during start-up, yet the
// first thread to ask for it may be any (a composite's read-ahead threads
// read histories at once), so it is made once however many threads ask
// first, and its list is installed into and copied under a lock.
#pragma once

#include "qorcim/Export.h"

#include <memory>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

class QORCIM_EXPORT ImageHistoryScriptMigrationRule {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;

    ImageHistoryScriptMigrationRule() = default;
    ImageHistoryScriptMigrationRule(const ImageHistoryScriptMigrationRule&) = default;
    ImageHistoryScriptMigrationRule& operator=(const ImageHistoryScriptMigrationRule&) = default;
    virtual ~ImageHistoryScriptMigrationRule();

    // Whether this rule rewrites the node.
    virtual bool is_applicable(const NodePtr& node) = 0;
    // Rewrites the node in place.
    virtual void apply(const NodePtr& node) = 0;
};

class QORCIM_EXPORT ImageHistoryScriptMigrationRuleManager {
public:
    using RulePtr = std::shared_ptr<ImageHistoryScriptMigrationRule>;
    using RuleList = std::vector<RulePtr>;

    // The process-wide manager, made empty on the first call.
    static std::shared_ptr<ImageHistoryScriptMigrationRuleManager> Instance();

    // Copies hold the same rule objects.
    ImageHistoryScriptMigrationRuleManager(const ImageHistoryScriptMigrationRuleManager& other);
    ImageHistoryScriptMigrationRuleManager& operator=(const ImageHistoryScriptMigrationRuleManager& other);
    ~ImageHistoryScriptMigrationRuleManager() = default;

    // Appends the rule (doubles and null pointers are not checked for).
    void install_migration_rule(const RulePtr& rule);
    // A copy of the list; later installations do not reach it.
    RuleList migration_rules() const;

private:
    ImageHistoryScriptMigrationRuleManager() = default;

    RuleList rules_;
    static std::shared_ptr<ImageHistoryScriptMigrationRuleManager> m_instance;
};

}  // namespace lumivex
