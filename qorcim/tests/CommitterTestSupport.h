// Small helpers shared by the committer tests.
#pragma once

#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNodes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace committertest {

inline std::int32_t depth(const CImage& image) { return image.History()->current_depth(); }

inline lumivex::ImageParameters one(const std::string& name, std::int32_t value) {
    lumivex::ImageParameters p;
    p.set(name, value);
    return p;
}

inline lumivex::ImageHistoryNode::Ptr unary_node(const std::string& name,
                                                 const lumivex::ImageHistoryNode::Ptr& source) {
    return std::make_shared<lumivex::UnaryProcessingNode>(name, source, lumivex::ImageParameters{}, nullptr);
}

}  // namespace committertest
