#include "qorcim/HistoryScriptLines.h"

#include "qorcim/AutoNamingContext.h"
#include "qorcim/ImageHistoryNodes.h"

namespace lumivex {

std::vector<std::string> history_script_lines(const std::shared_ptr<ImageHistoryNode>& node) {
    std::vector<std::string> lines;
    if (!node) return lines;
    auto nodes = node->serialize(ImageHistoryNode::SerializeMode::Script);
    // The file the head was saved to is the file being written: no statement.
    if (nodes.size() >= 2 && nodes.back().get() == nodes[nodes.size() - 2]->snapshot().get()) nodes.pop_back();
    AutoNamingContext naming;
    for (const auto& n : nodes) {
        lines.push_back(n->as_script(naming));
        if (!n->payload_digest().empty()) lines.push_back("# payload:" + n->payload_digest());
    }
    return lines;
}

}  // namespace lumivex
