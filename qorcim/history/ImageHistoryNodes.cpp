/*
 * Implements the kinds of node that make up an image's history, and the walks that tell whether it
 * can be run again. An opened file is recorded with its time and, when known, a tagged digest, and
 * is later compared and validated against them. Clones are built through a constructor, completed
 * by copy(*this), and then given the fields that the node type adds. Stacked images are held as
 * entries and not as sources, so a walk has to follow both. The cause lists at the end walk from
 * the newest step back towards the roots and read the result in reverse.
 */
#include "qorcim/ImageHistoryNodes.h"

#include <algorithm>

#include "qorcim/HashGenerator.h"

#include "qorcim/ImageProcessingContext.h"

#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace lumivex {

namespace {

// A digest is kept as its tag followed by hex digits, and the tag decides which hash a file is
// checked with.
constexpr std::string_view kSha1Tag = "sha1:";
constexpr std::string_view kSha256Tag = "sha256:";

// Any error from the lookup, such as a folder that may not be searched, counts as "not there". A
// directory counts as existing.
bool file_exists(const std::filesystem::path& path) noexcept {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

// A leading drive ("C:"); histories written on Windows carry such paths.
std::size_t drive_length(std::string_view s) noexcept {
    if (s.size() >= 2 && s[1] == ':') {
        const char c = s[0];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 2;
    }
    return 0;
}

// The file's tagged SHA-1 digest; empty when it cannot be read.
std::string Sha1DigestOf(const std::filesystem::path& path) {
    const std::string hex = crypto::CachedFileDigestSha1(path);
    return hex.empty() ? std::string() : std::string(kSha1Tag) + hex;
}

}  // namespace

// Compares the text of the paths without touching the disk. Either slash matches the other and a
// run of them counts as one, so "C:\a\\b.tif" equals "C:/a/b.tif". Everything else, the drive
// letter included, must match byte for byte, and "." or ".." are not resolved.
bool history_paths_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string& sa = a.native();
    const std::string& sb = b.native();
    const std::size_t da = drive_length(sa);
    const std::size_t db = drive_length(sb);
    if (std::string_view(sa).substr(0, da) != std::string_view(sb).substr(0, db)) return false;
    std::size_t i = da;
    std::size_t j = db;
    while (i < sa.size() && j < sb.size()) {
        const bool sep_a = is_separator(sa[i]);
        const bool sep_b = is_separator(sb[j]);
        // A separator on one side only means that one path component is longer than the other.
        if (sep_a != sep_b) return false;
        if (sep_a) {
            while (i < sa.size() && is_separator(sa[i])) ++i;
            while (j < sb.size() && is_separator(sb[j])) ++j;
        } else {
            if (sa[i] != sb[j]) return false;
            ++i;
            ++j;
        }
    }
    // Both texts must be used up together: "a/b" and "a/b/" differ, because the trailing separator
    // is left over.
    return i == sa.size() && j == sb.size();
}

// ---------------------------------------------------------------------------
// SingleSourceNode

SingleSourceNode::SingleSourceNode(std::filesystem::path path, Type type, std::string name,
                                   const ImageParameters& params, ContextPtr context)
    : ImageHistoryNode(type, std::move(name), params, std::move(context)),
      input_file_(std::move(path)),
      input_file_time_(file_time_of(input_file_)) {}

// Does not look at the disk; clone() uses it and then sets the recorded time itself.
SingleSourceNode::SingleSourceNode(NoFileTime, std::filesystem::path path, Type type, std::string name,
                                   const ImageParameters& params, ContextPtr context)
    : ImageHistoryNode(type, std::move(name), params, std::move(context)), input_file_(std::move(path)) {}

// Returns 0 for a missing file and kUnreadableFileTime for one that exists but whose time cannot
// be read. Any other value is a raw tick count of the file clock, used here only to test whether
// two times are equal.
std::int64_t SingleSourceNode::file_time_of(const std::filesystem::path& path) noexcept {
    if (!file_exists(path)) return 0;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return kUnreadableFileTime;
    return static_cast<std::int64_t>(time.time_since_epoch().count());
}

// A relative path is completed from the current directory at the time of the call, so the record
// no longer depends on that directory. An empty path stays empty, and a path that cannot be
// completed is returned as given.
std::filesystem::path SingleSourceNode::recorded_path(const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute()) return path;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

// Looks for a relative recorded path under the given folder. On success the node points to the
// file found there; on false it is left unchanged.
bool SingleSourceNode::resolve_relative_to(const std::filesystem::path& folder) {
    if (input_file_.empty() || folder.empty()) return false;
    std::string text = input_file_.native();
    // "C:..." and "\\server..." name places on another system.
    if (drive_length(text) > 0 || input_file_.is_absolute() || is_separator(text.front())) return false;
    for (char& c : text)
        if (c == '\\') c = '/';
    // The backslashes were turned into slashes first, since a platform that uses "/" would take
    // "sub\a.tif" for a single file name.
    const std::filesystem::path candidate = folder / std::filesystem::path(text);
    if (!file_exists(candidate)) return false;
    input_file_ = candidate;
    // The time has to follow the path, or validate_path(false) would compare the new file with the
    // time of the old one. A digest already held is kept, so the found file can still be checked
    // against the recorded content.
    input_file_time_ = file_time_of(input_file_);
    return true;
}

// ---------------------------------------------------------------------------
// OpenImageNode

OpenImageNode::OpenImageNode(std::filesystem::path path, const ImageParameters& params, ContextPtr context)
    : SingleSourceNode(std::move(path), Type::OpenImage, "open", params, std::move(context)) {}

OpenImageNode::OpenImageNode(std::string name, std::filesystem::path path, const ImageParameters& params,
                             ContextPtr context)
    : SingleSourceNode(std::move(path), Type::OpenImage, std::move(name), params, std::move(context)) {}

// Takes the path as it stands and leaves the file time to clone().
OpenImageNode::OpenImageNode(CloneTag, const OpenImageNode& from)
    : SingleSourceNode(NoFileTime{}, from.input_file_, Type::OpenImage, from.name(), from.params(), from.context()) {}

ImageHistoryNode::Ptr OpenImageNode::clone() const {
    // The clone records the file as this node found it, not as it is now.
    std::shared_ptr<OpenImageNode> node(new OpenImageNode(CloneTag{}, *this));
    node->copy(*this);
    node->input_file_time_ = input_file_time_;
    // A deferred digest stays deferred: the clone has the same file time.
    node->digest_ = digest_;
    node->digest_deferred_ = digest_deferred_;
    node->volatile_ = volatile_;
    return node;
}

// Two nodes are equal when the base comparison and the paths agree and no known digest contradicts
// it. An unknown digest is not a difference: an empty one against "sha1:..." still compares equal.
// Asking for the digests can read both files.
bool OpenImageNode::is_equal(const Ptr& other) const {
    if (!ImageHistoryNode::is_equal(other)) return false;
    const auto open = other->asOpenImageNode();
    if (!open) return false;
    if (!history_paths_equal(input_file_, open->input_file_)) return false;
    const std::string& mine = known_digest();
    const std::string& theirs = open->known_digest();
    if (!mine.empty() && !theirs.empty() && mine != theirs) return false;
    return true;
}

// Returns the recorded digest, working out a deferred one on first use; that is why a const method
// can change digest_ and digest_deferred_. The result is empty when no digest is known.
const std::string& OpenImageNode::known_digest() const {
    if (digest_deferred_ && digest_.empty()) {
        // Cleared before the file is read, so there is one attempt: after a failure the digest
        // stays unknown and later calls do not read the file again.
        digest_deferred_ = false;
        // A file whose time has changed since it was recorded may hold other content, and its
        // digest would then be taken for the recorded one.
        if (file_exists(input_file_) && file_time_of(input_file_) == input_file_time_)
            digest_ = Sha1DigestOf(input_file_);
    }
    return digest_;
}

// A usable snapshot is enough; otherwise the file itself must still match its digest.
bool OpenImageNode::is_reproductable(bool follow_snapshot) const {
    const auto saved = snapshot();
    // The snapshot is asked with false, so that its own snapshot is not followed in turn.
    if (follow_snapshot && saved && saved->is_reproductable(false)) return true;
    return validate_path(true);
}

// Checks the tag and the length, not whether the characters are hex digits: "sha1:" needs 5 + 40 =
// 45 characters and "sha256:" 7 + 64 = 71. A deferred digest is worked out here first.
bool OpenImageNode::has_digest() const noexcept {
    std::string_view d;
    try {
        d = known_digest();
    } catch (...) {
        // Memory for the digest text: the digest stays unknown.
        return false;
    }
    if (d.empty()) return false;
    if (d.substr(0, kSha1Tag.size()) == kSha1Tag) return d.size() == kSha1Tag.size() + 40;
    if (d.substr(0, kSha256Tag.size()) == kSha256Tag) return d.size() == kSha256Tag.size() + 64;
    return false;
}

// Takes the digest of the file as it is now and replaces whatever was recorded, deferred or not.
// On false the earlier digest and its deferred state are kept.
bool OpenImageNode::compute_digest() {
    if (!file_exists(input_file_)) return false;
    std::string digest = Sha1DigestOf(input_file_);
    if (digest.empty()) return false;
    digest_ = std::move(digest);
    digest_deferred_ = false;
    return true;
}

bool OpenImageNode::exists() const noexcept { return file_exists(input_file_); }

// Without check_digest the recorded time decides and the content is not read. With it the time is
// ignored and the content decides, so a copied file with a new time still passes, while a node
// with no known digest fails.
bool OpenImageNode::validate_path(bool check_digest) const {
    if (!file_exists(input_file_)) return false;
    if (!check_digest) return file_time_of(input_file_) == input_file_time_;
    const std::string_view d = known_digest();
    if (d.substr(0, kSha1Tag.size()) == kSha1Tag) {
        const std::string hex = crypto::CachedFileDigestSha1(input_file_);
        // An unreadable file gives an empty hex text, which would otherwise equal a recorded
        // digest that is a bare tag.
        return !hex.empty() && d.substr(kSha1Tag.size()) == hex;
    }
    if (d.substr(0, kSha256Tag.size()) == kSha256Tag) {
        const std::string hex = crypto::CachedFileDigestSha256(input_file_);
        return !hex.empty() && d.substr(kSha256Tag.size()) == hex;
    }
    return false;
}

// ---------------------------------------------------------------------------
// GenerateImageNode

GenerateImageNode::GenerateImageNode(std::string name, const ImageParameters& params, ContextPtr context)
    : ImageHistoryNode(Type::GenerateImage, std::move(name), params, std::move(context)) {}

ImageHistoryNode::Ptr GenerateImageNode::clone() const {
    auto node = std::make_shared<GenerateImageNode>(name(), params(), context());
    node->copy(*this);
    return node;
}

// Only nodes named "Image" can be equal, and then by their parameters; under any other name a node
// does not even equal itself. is_reproductable() draws the same line.
bool GenerateImageNode::is_equal(const Ptr& other) const {
    return other && name() == "Image" && other->name() == "Image" && params() == other->params();
}

bool GenerateImageNode::is_reproductable(bool /*follow_snapshot*/) const {
    if (name() != "Image") return false;
    const auto& p = params();
    // The size must be given completely or there must be no parameters at all: width and height
    // without planes is refused.
    return p.size() == 0 || (p.contains("width") && p.contains("height") && p.contains("planes"));
}

// ---------------------------------------------------------------------------
// OnMemoryDataNode

OnMemoryDataNode::OnMemoryDataNode(std::string name, const ImageParameters& params, ContextPtr context)
    : ImageHistoryNode(Type::OnMemoryData, std::move(name), params, std::move(context)) {}

ImageHistoryNode::Ptr OnMemoryDataNode::clone() const {
    auto node = std::make_shared<OnMemoryDataNode>(name(), params(), context());
    node->copy(*this);
    // The reference is weak, so neither the node nor its clone keeps the image alive.
    node->bound_image_ = bound_image_;
    return node;
}

// Data in memory has no record to compare, so a node is not equal even to itself.
bool OnMemoryDataNode::is_equal(const Ptr& /*other*/) const { return false; }

bool OnMemoryDataNode::is_reproductable(bool follow_snapshot) const {
    return follow_snapshot && !bound_image_.expired();
}

// ---------------------------------------------------------------------------
// Processing steps

InplaceProcessingNode::InplaceProcessingNode(std::string name, const Ptr& source, const ImageParameters& params,
                                             ContextPtr context)
    : ImageHistoryNode(Type::InplaceProcessing, source, std::move(name), params, std::move(context)) {}

ImageHistoryNode::Ptr InplaceProcessingNode::clone() const {
    auto node = std::make_shared<InplaceProcessingNode>(name(), inplace_root(), params(), context());
    node->copy(*this);  // the clone takes this node's sources
    return node;
}

// Follows the first source back over a run of in-place steps to the first node that is not one.
// For open, A, B, C with A to C in place, the root of C is the open node. Null when there is no
// source to reach.
ImageHistoryNode::Ptr InplaceProcessingNode::inplace_root() const {
    Ptr root = get_depend(0);
    // Bounded by the chain's length; a malformed cyclic chain ends when it
    // comes back to this node.
    while (root && root->isInplaceProcessingNode() && root.get() != this) root = root->get_depend(0);
    return root.get() == this ? nullptr : root;
}

UnaryProcessingNode::UnaryProcessingNode(std::string name, const Ptr& source, const ImageParameters& params,
                                         ContextPtr context)
    : ImageHistoryNode(Type::UnaryProcessing, source, std::move(name), params, std::move(context)) {}

// The clone points to the same source nodes as this one; the history behind it is not copied. The
// binary and ternary steps do likewise.
ImageHistoryNode::Ptr UnaryProcessingNode::clone() const {
    auto node = std::make_shared<UnaryProcessingNode>(name(), get_depend(0), params(), context());
    node->copy(*this);
    return node;
}

BinaryProcessingNode::BinaryProcessingNode(std::string name, const Ptr& source1, const Ptr& source2,
                                           const ImageParameters& params, ContextPtr context)
    : ImageHistoryNode(Type::BinaryProcessing, NodeList{source1, source2}, std::move(name), params,
                       std::move(context)) {}

ImageHistoryNode::Ptr BinaryProcessingNode::clone() const {
    auto node = std::make_shared<BinaryProcessingNode>(name(), get_depend(0), get_depend(1), params(), context());
    node->copy(*this);
    return node;
}

TernaryProcessingNode::TernaryProcessingNode(std::string name, const Ptr& source1, const Ptr& source2,
                                             const Ptr& source3, const ImageParameters& params, ContextPtr context)
    : ImageHistoryNode(Type::TernaryProcessing, NodeList{source1, source2, source3}, std::move(name), params,
                       std::move(context)) {}

ImageHistoryNode::Ptr TernaryProcessingNode::clone() const {
    auto node = std::make_shared<TernaryProcessingNode>(name(), get_depend(0), get_depend(1), get_depend(2), params(),
                                                        context());
    node->copy(*this);
    return node;
}

// ---------------------------------------------------------------------------
// Stacking

MultipleSourceNode::MultipleSourceNode(std::vector<StackEntry> entries, std::string name, const ImageParameters& params,
                                       ContextPtr context)
    : ImageHistoryNode(Type::StackProcessing, std::move(name), params, std::move(context)),
      entries_(std::move(entries)) {}

// Leaves out empty entries and images opened straight from a file, so serializing lists only the
// stacked images that have steps of their own.
ImageHistoryNode::NodeList MultipleSourceNode::entry_nodes() const {
    NodeList out;
    for (const auto& entry : entries_) {
        if (entry.source && !entry.source->isOpenImageNode()) out.push_back(entry.source);
    }
    return out;
}

// Lists this step first and then the histories of its entries; Flow mode stops at the step itself.
ImageHistoryNode::NodeList MultipleSourceNode::serialize_internal_recursive(SerializeMode mode,
                                                                            const SerializeContextPtr& context) {
    NodeList out{clone()};
    if (mode != SerializeMode::Flow) {
        const NodeList sources = entry_nodes();
        // The last entry goes in first, so that the list read backwards has the entries in order
        // and this step at the end: entries A and B give step, B, A.
        for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
            const auto sub = call_serialize_internal_recursive(**it, mode, context);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    // A linked node takes over completely: the list gathered above is dropped for the link's own.
    if (link()) out = link()->serialize(mode, context);
    return out;
}

StackProcessingNode::StackProcessingNode(std::string name, std::vector<StackEntry> entries,
                                         const ImageParameters& params, ContextPtr context, RepresentStyle style)
    : MultipleSourceNode(std::move(entries), std::move(name), params, std::move(context)), style_(style) {}

ImageHistoryNode::Ptr StackProcessingNode::clone() const {
    auto node = std::make_shared<StackProcessingNode>(name(), entries_, params(), nullptr);
    node->copy(*this);
    return node;
}

// ---------------------------------------------------------------------------
// Hidden and tuple-selection nodes

ImageHistoryHiddenNode::ImageHistoryHiddenNode(Ptr source)
    : ImageHistoryNode(Type::TupleSelection, std::move(source)) {}

// A hidden node adds no step of its own: its script and both serialize forms are those of its
// source, or empty when it has none.
std::string ImageHistoryHiddenNode::as_script(AutoNamingContext& naming) const {
    const Ptr source = get_depend(0);
    return source ? source->as_script(naming) : std::string();
}

ImageHistoryNode::NodeList ImageHistoryHiddenNode::serialize(SerializeMode mode, const SerializeContextPtr& context) {
    const Ptr source = get_depend(0);
    return source ? source->serialize(mode, context) : NodeList();
}

ImageHistoryNode::NodeList ImageHistoryHiddenNode::serialize_internal_recursive(SerializeMode mode,
                                                                                const SerializeContextPtr& context) {
    const Ptr source = get_depend(0);
    return source ? call_serialize_internal_recursive(*source, mode, context) : NodeList();
}

TupleSelectionNode::TupleSelectionNode(Ptr source, std::uint64_t tuple_index)
    : ImageHistoryHiddenNode(std::move(source)), tuple_index_(tuple_index) {}

// The index is passed to the constructor because it is this type's own field.
ImageHistoryNode::Ptr TupleSelectionNode::clone() const {
    auto node = std::make_shared<TupleSelectionNode>(get_depend(0), tuple_index_);
    node->copy(*this);
    return node;
}

// ---------------------------------------------------------------------------
// Walks over a whole history

void visit_history_nodes(const ImageHistoryNode::Ptr& head,
                         const std::function<void(const ImageHistoryNode::Ptr&)>& visit) {
    // Nodes are told apart by address, so one reached along several paths is visited once and a
    // cycle ends. The pending list takes the place of recursion, so a long history does not deepen
    // the call stack.
    std::unordered_set<const ImageHistoryNode*> seen;
    std::vector<ImageHistoryNode::Ptr> pending{head};
    while (!pending.empty()) {
        ImageHistoryNode::Ptr node = std::move(pending.back());
        pending.pop_back();
        // Empty pointers are dropped here, which is why entry sources can be added below without a
        // check.
        if (!node || !seen.insert(node.get()).second) continue;
        // The visitor runs before the node's links are read, so sources it changes on this node
        // are followed as changed.
        visit(node);
        for (const auto& source : node->depends()) pending.push_back(source);
        if (const auto stack = node->asStackProcessingNode())
            for (const auto& entry : stack->entries()) pending.push_back(entry.source);
        if (node->snapshot()) pending.push_back(node->snapshot());
        if (node->link()) pending.push_back(node->link());
        if (node->context() && node->context()->mask()) pending.push_back(node->context()->mask());
        for (const auto& n : node->params().nodes()) pending.push_back(n);
    }
}

namespace {

std::string StepName(const ImageHistoryNode& node) { return "「" + node.name() + "」"; }

// The cause a node itself gives, whatever its sources give.
std::string OwnCause(const ImageHistoryNode::Ptr& node) {
    if (const auto open = node->asOpenImageNode()) {
        const std::string path = open->input_file().string();
        // Tested before the content, because a missing file also fails is_reproductable() and
        // would be reported as changed.
        if (!open->exists()) return StepName(*node) + "の画像ファイルが見つかりません：" + path;
        // A file recorded without its digest (a stacking input) cannot be
        // checked; only one whose digest differs is known to have changed.
        if (open->has_digest() && !open->is_reproductable(false))
            return StepName(*node) + "の画像ファイルの内容が記録と異なります：" + path;
        return {};
    }
    // A stack is always a cause, even when all its input files are in place.
    if (node->isStackProcessingNode()) return StepName(*node) + "（多数枚コンポジット）は再処理できません";
    if (node->isGenerateImageNode())
        return node->is_reproductable(false) ? std::string() : StepName(*node) + "は再処理できません";
    if (node->isOnMemoryDataNode()) return StepName(*node) + "はメモリ上のデータで、再処理できません";
    if (node->name() == "external_edit") return "画像がほかのプログラムで変更されています";
    // An ordinary processing step is no cause by itself; what stops it is found at the nodes it
    // reads.
    return {};
}

// The steps behind `head`, each once, every step after the steps it reads
// (the walk's reverse is roots first). With `savedStandIn`, a step whose
// saved file can be read in its place ends the walk there, and a saved file
// that cannot is walked before its step.
std::vector<ImageHistoryNode::Ptr> StepsBehind(const ImageHistoryNode::Ptr& head, bool savedStandIn) {
    // Works like visit_history_nodes but returns a list, and does not follow snapshots or links as
    // steps of their own.
    std::unordered_set<const ImageHistoryNode*> seen;
    std::vector<ImageHistoryNode::Ptr> pending{head};
    std::vector<ImageHistoryNode::Ptr> order;
    while (!pending.empty()) {
        ImageHistoryNode::Ptr node = std::move(pending.back());
        pending.pop_back();
        // A null head is dropped here as well and gives an empty list.
        if (!node || !seen.insert(node.get()).second) continue;
        if (savedStandIn) {
            const auto saved = node->snapshot();
            // Neither the step nor, by way of it, anything behind it is listed. A source that
            // another step also reads can still be reached from there.
            if (saved && saved->is_reproductable(false)) continue;  // its file stands for it
            // Goes into the result and not into pending, so the saved file is judged by itself and
            // the history behind it is not walked.
            if (saved) order.push_back(saved);
        }
        order.push_back(node);
        if (const auto stack = node->asStackProcessingNode())
            for (auto it = stack->entries().rbegin(); it != stack->entries().rend(); ++it)
                pending.push_back(it->source);
        // Added in reverse because the end of pending is taken first: sources A and B are listed
        // as step, A, B when nothing else is pending for the step. Mask and parameter nodes, added
        // after them, come out earlier.
        for (auto it = node->depends().rbegin(); it != node->depends().rend(); ++it) pending.push_back(*it);
        if (node->context() && node->context()->mask()) pending.push_back(node->context()->mask());
        for (const auto& n : node->params().nodes()) pending.push_back(n);
    }
    return order;
}

}  // namespace

// Lists what prevents the step from being run again, taking usable saved files into account. An
// empty list means that no cause was found, which is also the result for a null step.
std::vector<std::string> history_replay_stops(const ImageHistoryNode::Ptr& step) {
    std::vector<std::string> causes;
    const auto order = StepsBehind(step, true);
    // Roots first: the cause before the steps it stops.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        std::string cause = OwnCause(*it);
        // The same text is kept once, at its first place. Two nodes of the same name that read the
        // same missing file give one line.
        if (!cause.empty() && std::find(causes.begin(), causes.end(), cause) == causes.end())
            causes.push_back(std::move(cause));
    }
    return causes;
}

// Differs from history_replay_stops in two ways: a saved file does not excuse a step, and repeats
// are kept. Two like-named nodes with the same missing file give two lines here.
std::vector<std::string> history_unreproducible_steps(const ImageHistoryNode::Ptr& head) {
    std::vector<std::string> causes;
    if (!head) return causes;
    // Snapshots are what makes a step reproducible, not a cause: only the
    // files a step reads are checked.
    const auto order = StepsBehind(head, false);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        std::string cause = OwnCause(*it);
        if (!cause.empty()) causes.push_back(std::move(cause));
    }
    return causes;
}

}  // namespace lumivex
