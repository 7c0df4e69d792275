// Statement texts of the node kinds in the history script.
//
// A statement is a small subset of Python: "target = scope.name(args)",
// optionally followed by chained ".method(args)" calls and a trailing
// "  # comment". Arguments are separated by ", ": source references first,
// then the keyword arguments of the parameters, then those of the processing
// context; keyword and context texts are left out when empty. Names of
// results and references come from the naming context, which a script writer
// passes to the nodes in the order of the script, so that every reference is
// to a name an earlier statement assigned.
#include "qorcim/AutoNamingContext.h"
#include "qorcim/HistoryScriptScope.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageProcessingContext.h"
#include "platform/Utf16Text.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumivex {

namespace {

// A file path as a double-quoted script string, escaped over its UTF-16
// units like any other text. A Windows backslash followed by what reads as an
// escape ("D:\x64\a.fit") is itself written as an escape, or the reader would
// change the path.
std::string quoted_path(const std::filesystem::path& path) {
    return ImageParameterValue::double_quoted_text(text::utf8_to_utf16(path.native()));
}

// Pieces joined by ", ", empty ones left out.
std::string argument_list(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) {
        if (piece.empty()) continue;
        if (!out.empty()) out += ", ";
        out += piece;
    }
    return out;
}

std::string keyword_text(const ImageParameters& params, const AutoNamingContext& naming) {
    return params.size() == 0 ? std::string() : params.to_kwargs(naming);
}

std::string context_text(const ImageHistoryNode& node, const AutoNamingContext& naming) {
    const auto context = node.context();
    return context ? context->as_script(naming) : std::string();
}

// The names the node's statement assigns (numbered now if new).
std::string target_of(const ImageHistoryNode& node, AutoNamingContext& naming) {
    return naming.get_response_name(std::const_pointer_cast<ImageHistoryNode>(node.reference()));
}

std::string reference_to(const ImageHistoryNode::Ptr& node, const AutoNamingContext& naming) {
    return naming.get_name(node);
}

std::string call(const std::string& target, const std::string& scope, const std::string& name,
                 const std::string& arguments) {
    return target + " = " + scope + name + "(" + arguments + ")";
}

// The one-source steps of the RC-Astro tools carry the tool's version as a
// comment too, which older readers of the history show.
bool writes_rc_astro_comment(const ImageHistoryNode& node) {
    const std::string name = node.name();
    return (name == "rc_astro_bxt" || name == "rc_astro_nxt" || name == "rc_astro_sxt") &&
           node.has_param("rc_astro_version");
}

std::string rc_astro_comment(const ImageHistoryNode& node) {
    std::string version;
    for (const char16_t u : node.get_param("rc_astro_version").get_string()) {
        char c = static_cast<char>(static_cast<unsigned char>(u & 0xFF));
        if (c == '\r' || c == '\n') c = ' ';
        version += c;
    }
    return "  # RC-Astro " + version;
}

}  // namespace

std::string OpenImageNode::as_script(AutoNamingContext& naming) const {
    const std::string target = target_of(*this, naming);
    std::string statement =
        call(target, HistoryScriptScope::IO, name(),
             argument_list({quoted_path(input_file()), keyword_text(params(), naming), context_text(*this, naming)}));
    const std::string& digest = known_digest();
    if (!digest.empty()) statement += "  # " + digest;
    return statement;
}

std::string GenerateImageNode::as_script(AutoNamingContext& naming) const {
    const std::string target = target_of(*this, naming);
    return call(target, HistoryScriptScope::ROOT, name(),
                argument_list({keyword_text(params(), naming), context_text(*this, naming)}));
}

std::string OnMemoryDataNode::as_script(AutoNamingContext& naming) const {
    const std::string target = target_of(*this, naming);
    return call(target, HistoryScriptScope::ROOT, name(),
                argument_list({keyword_text(params(), naming), context_text(*this, naming)}));
}

std::string InplaceProcessingNode::as_script(AutoNamingContext& naming) const {
    // The step rebinds the variable of the image it changed.
    const std::string root = reference_to(inplace_root(), naming);
    return call(root, HistoryScriptScope::PROCESSING, name(),
                argument_list({root, keyword_text(params(), naming), context_text(*this, naming)}));
}

std::string UnaryProcessingNode::as_script(AutoNamingContext& naming) const {
    const std::string target = target_of(*this, naming);
    std::string statement = call(target, HistoryScriptScope::PROCESSING, name(),
                                 argument_list({reference_to(get_depend(0), naming), keyword_text(params(), naming),
                                                context_text(*this, naming)}));
    if (writes_rc_astro_comment(*this)) statement += rc_astro_comment(*this);
    return statement;
}

std::string BinaryProcessingNode::as_script(AutoNamingContext& naming) const {
    const std::string target = target_of(*this, naming);
    return call(target, HistoryScriptScope::PROCESSING, name(),
                argument_list({reference_to(get_depend(0), naming), reference_to(get_depend(1), naming),
                               keyword_text(params(), naming), context_text(*this, naming)}));
}

std::string TernaryProcessingNode::as_script(AutoNamingContext& naming) const {
    const std::string target = target_of(*this, naming);
    return call(target, HistoryScriptScope::PROCESSING, name(),
                argument_list({reference_to(get_depend(0), naming), reference_to(get_depend(1), naming),
                               reference_to(get_depend(2), naming), keyword_text(params(), naming),
                               context_text(*this, naming)}));
}

std::string StackProcessingNode::as_script(AutoNamingContext& naming) const {
    // An unknown style has no written form (and takes no name).
    if (style_ != RepresentStyle::MethodChain && style_ != RepresentStyle::SourceList) return {};

    const std::string target = target_of(*this, naming);
    const auto source_text = [&naming](const Ptr& source) {
        // Opened files are written in place as their paths: they get no
        // statement of their own.
        const auto open = source->asOpenImageNode();
        return open ? quoted_path(open->input_file()) : reference_to(source, naming);
    };

    std::string statement;
    if (style_ == RepresentStyle::MethodChain) {
        statement = call(target, HistoryScriptScope::STACKING, name(), keyword_text(params(), naming));
        for (const auto& entry : entries_) {
            const std::string source = entry.source ? source_text(entry.source) : std::string();
            statement += "." + entry.text + "(" + argument_list({source, keyword_text(entry.params, naming)}) + ")";
        }
        return statement;
    }

    std::string list;
    for (const auto& entry : entries_) {
        if (!entry.source) continue;
        if (!list.empty()) list += ", ";
        list += source_text(entry.source);
    }
    statement = call(target, HistoryScriptScope::STACKING, name(), "[" + list + "]");
    for (const auto& entry : entries_) {
        if (entry.source) continue;
        statement += "." + entry.text + "(" + keyword_text(entry.params, naming) + ")";
    }
    return statement;
}

}  // namespace lumivex
