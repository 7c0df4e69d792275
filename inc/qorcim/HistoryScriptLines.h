// The statement lines of the history script that ends at a node.
#pragma once

#include "qorcim/Export.h"

#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

// One statement per node of the node's Script listing, named through one
// naming context, with a "# payload:" line after each node that carries a
// payload digest. The start node's own snapshot, listed last, is left out.
// Empty for a null node.
QORCIM_EXPORT std::vector<std::string> history_script_lines(const std::shared_ptr<ImageHistoryNode>& node);

}  // namespace lumivex
