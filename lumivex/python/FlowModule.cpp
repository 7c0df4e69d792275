// lumivex.flow: ProcessingNode, one script statement with the statements it
// depends on. Nodes form a graph without cycles (a node names only nodes
// that exist when it is made, and never changes), which serialize flattens
// into dependency order and deserialize builds back as a chain.
//
// Every walk is a loop with its own stack, and so is the release of a node:
// a chain of hundreds of thousands of statements (deserialize of a long
// history) must not exhaust the thread's stack.
#include "ModuleParts.h"

#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace lumivex::python {

namespace {

class ProcessingNode : public std::enable_shared_from_this<ProcessingNode> {
public:
    using Ptr = std::shared_ptr<ProcessingNode>;

    ProcessingNode(std::string script, std::vector<Ptr> depends)
        : script_(std::move(script)), depends_(std::move(depends)) {}
    ProcessingNode(const ProcessingNode&) = delete;
    ProcessingNode& operator=(const ProcessingNode&) = delete;

    // Nodes whose last owner is this one are taken apart here, one after
    // another, instead of inside each other's destructors.
    ~ProcessingNode() {
        std::vector<Ptr> pending = std::move(depends_);
        while (!pending.empty()) {
            Ptr node = std::move(pending.back());
            pending.pop_back();
            if (node && node.use_count() == 1) {
                for (Ptr& d : node->depends_) pending.push_back(std::move(d));
                node->depends_.clear();
            }
        }
    }

    // Depth first, each node after the nodes it depends on, branches in the
    // order of the depends lists, every node once (by identity).
    std::vector<Ptr> collect_nodes(std::unordered_set<const ProcessingNode*>& visited) {
        std::vector<Ptr> result;
        struct Frame {
            Ptr node;
            std::size_t next;
        };
        std::vector<Frame> stack{{shared_from_this(), 0}};
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.node->depends_.size()) {
                const Ptr& d = top.node->depends_[top.next++];
                if (!visited.count(d.get())) stack.push_back({d, 0});
                continue;
            }
            Ptr done = std::move(top.node);
            stack.pop_back();
            visited.insert(done.get());
            result.push_back(std::move(done));
        }
        return result;
    }

    std::vector<std::string> serialize() {
        std::unordered_set<const ProcessingNode*> visited;
        std::vector<std::string> scripts;
        for (const Ptr& n : collect_nodes(visited)) scripts.push_back(n->script_);
        return scripts;
    }

    static Ptr deserialize(const std::vector<std::string>& history) {
        Ptr last;
        for (const std::string& s : history)
            last = std::make_shared<ProcessingNode>(s, last ? std::vector<Ptr>{last} : std::vector<Ptr>{});
        return last;
    }

private:
    std::string script_;
    std::vector<Ptr> depends_;
};

}  // namespace

void build_flow_module(py::module_& flow) {
    using Node = ProcessingNode;
    py::options options;
    options.disable_user_defined_docstrings();
    py::class_<Node, Node::Ptr>(flow, "ProcessingNode")
        .def(py::init([](const std::string& script, const Node::Ptr& parent) {
                 return std::make_shared<Node>(script,
                                               parent ? std::vector<Node::Ptr>{parent} : std::vector<Node::Ptr>{});
             }),
             py::arg("script"), py::arg("parent") = py::none())
        .def(py::init([](const std::string& script, const std::vector<Node::Ptr>& depends) {
                 for (const Node::Ptr& d : depends)
                     if (!d) throw py::type_error("ProcessingNode: depends must not contain None");
                 return std::make_shared<Node>(script, depends);
             }),
             py::arg("script"), py::arg("depends"))
        .def("serialize", &Node::serialize)
        .def_static("deserialize", &Node::deserialize, py::arg("history"));
}

}  // namespace lumivex::python
