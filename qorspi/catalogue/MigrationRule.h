// The rule that brings "10.0" history scripts up to date: their
// digital_development_misc steps named the channel selection "mask", which
// is "channel_mask" since.
#pragma once

#include "qorspi/Export.h"

#include "qorcim/ImageHistoryScriptMigrationRule.h"

namespace lumivex::spi {

class QORSPI_EXPORT MigrationRule_QO100 : public ImageHistoryScriptMigrationRule {
public:
    // Exactly the four characters "10.0" and the one operation.
    bool is_applicable(const NodePtr& node) override;
    void apply(const NodePtr& node) override;

    bool is_target(const NodePtr& node) { return is_applicable(node); }
    void migrate(const NodePtr& node) { apply(node); }
};

}  // namespace lumivex::spi
