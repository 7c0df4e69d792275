// Builders of small history graphs for the history tests.
#pragma once

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcessingContext.h"

#include <memory>
#include <string>
#include <vector>

namespace historytest {

using lumivex::ImageHistoryNode;
using lumivex::ImageParameters;
using Ptr = ImageHistoryNode::Ptr;
using NodeList = ImageHistoryNode::NodeList;
using Mode = ImageHistoryNode::SerializeMode;

inline Ptr gen(const std::string& name = "Image", const ImageParameters& p = {}) {
    return std::make_shared<lumivex::GenerateImageNode>(name, p, nullptr);
}
inline std::shared_ptr<lumivex::OpenImageNode> open_file(const std::string& path, const std::string& name = "open") {
    return std::make_shared<lumivex::OpenImageNode>(name, path, ImageParameters{}, nullptr);
}
inline Ptr unary(const std::string& name, const Ptr& source, const ImageParameters& p = {},
                 ImageHistoryNode::ContextPtr context = nullptr) {
    return std::make_shared<lumivex::UnaryProcessingNode>(name, source, p, std::move(context));
}
inline Ptr binary(const std::string& name, const Ptr& a, const Ptr& b, const ImageParameters& p = {}) {
    return std::make_shared<lumivex::BinaryProcessingNode>(name, a, b, p, nullptr);
}
inline Ptr ternary(const std::string& name, const Ptr& a, const Ptr& b, const Ptr& c) {
    return std::make_shared<lumivex::TernaryProcessingNode>(name, a, b, c, ImageParameters{}, nullptr);
}
inline Ptr inplace(const std::string& name, const Ptr& source) {
    return std::make_shared<lumivex::InplaceProcessingNode>(name, source, ImageParameters{}, nullptr);
}
inline Ptr on_memory(const std::string& name) {
    return std::make_shared<lumivex::OnMemoryDataNode>(name, ImageParameters{}, nullptr);
}
inline Ptr select(const Ptr& step, std::uint64_t index) {
    return std::make_shared<lumivex::TupleSelectionNode>(step, index);
}
inline ImageHistoryNode::ContextPtr mask_context(const Ptr& mask) {
    return std::make_shared<lumivex::ImageProcessingContext>(mask, false);
}

// The operation names of a listing, which the tests keep unique per graph.
inline std::vector<std::string> names(const NodeList& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n ? n->name() : "<null>");
    return out;
}

inline std::vector<std::string> ids(const NodeList& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->uuid());
    return out;
}

}  // namespace historytest
