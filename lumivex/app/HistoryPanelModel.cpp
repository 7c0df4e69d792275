/*
 * Turns an image's processing flow into what the history panel shows, and decides whether a step
 * can be run again. Rows, selection and parameter lists are computed from the flow without
 * touching any widget, and a row's index is the index of its flow item. Button states and the
 * reprocess check also ask the document, which knows about edited steps and reproducibility. When
 * a step is refused, the reason goes out through HistoryQuestions, so the texts are chosen here
 * and shown elsewhere. Source files are compared with their recorded digests to tell a changed
 * file from one that cannot be opened.
 */
#include "lumivex/HistoryPanelModel.h"

#include "lumivex/CommandByName.h"
#include "lumivex/LumivexDoc.h"

#include "qorcim/AutoNamingContext.h"
#include "qorcim/HashGenerator.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

namespace lumivex {

namespace {

using Type = ImageHistoryNode::Type;
constexpr const char* kExternalEdit = "external_edit";

// A command the lookup does not know is shown by its raw identifier, so a row is not left without
// a name.
std::string DisplayNameOr(const std::string& identifier) {
    std::string name;
    return GetProcCommandInfo(identifier, nullptr, &name) ? name : identifier;
}

std::string Label(ImageProcFlow::ItemType type, const ImageHistoryNode& node) {
    if (type == ImageProcFlow::ItemType::HistoryNode) {
        if (node.name() == kExternalEdit) return "≪外部編集≫";
        // A channel separation by the kind of its channel.
        if (node.name() == "select_channel" && node.params().contains("channel")) {
            const std::optional<CImgSeparation::SelectChannel> channel =
                node.params().get("channel").get_enum<CImgSeparation::SelectChannel>();
            // The comparisons depend on the enumerators running from RED through BLUE to YELLOW. A
            // value outside that range falls through to the ordinary display name.
            if (channel && *channel >= CImgSeparation::RED && *channel <= CImgSeparation::YELLOW)
                return *channel <= CImgSeparation::BLUE ? "RGB3色分解" : "CMY3色分解";
        }
        return DisplayNameOr(node.name());
    }
    const std::shared_ptr<OpenImageNode> snapshot = node.snapshot();
    if (!snapshot) return "ERROR";
    if (snapshot->is_volatile()) return "自動スナップショット";
    return DisplayNameOr(snapshot->name());
}

// The order of the tests is the priority of the marks: the current position hides every other
// state, and a block by an external edit comes before the snapshot sign. The reproducible argument
// is both read and written, because an external edit step that gets as far as its own test clears
// it for the row. At the current position the function returns before that, and the flag stays as
// the caller set it.
std::string Mark(const ImageProcFlow& flow, std::size_t i, std::size_t position, ImageProcFlow::ItemType type,
                 const ImageHistoryNode& node, bool& reproducible) {
    if (i == position) return "▶ ";
    if (flow.is_prohibit_by_external_edit(i)) return "× ";
    if (type == ImageProcFlow::ItemType::Snapshot) return "§ ";
    if (node.type() == Type::StackProcessing) return "∑ ";
    if (node.type() == Type::OnMemoryData && node.is_reproductable(true)) return "§ ";
    if (type == ImageProcFlow::ItemType::HistoryNode && node.name() == kExternalEdit) reproducible = false;
    if (!reproducible) return "× ";
    return "\u3000 ";
}

// A value's text; an enumeration value ("lumivex.Type.NAME") by its name.
std::string ValueText(const ImageParameterValue& value, const AutoNamingContext& naming) {
    std::string text = value.to_string(naming);
    if (text.rfind("lumivex.", 0) == 0) text = text.substr(text.rfind('.') + 1);
    return text;
}

// "image[3]", "image1": a row name with an index.
std::string Indexed(const char* stem, std::size_t index, const char* end) {
    std::string name = stem;
    name += std::to_string(index);
    name += end;
    return name;
}

// The classic locale keeps the decimal point a dot whatever the user's language. A whole number
// gets a fraction, so 3 reads "3.0" while 2.5 stays "2.5".
std::string BlurText(double blur) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << blur;
    std::string text = s.str();
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

HistoryQuestions::~HistoryQuestions() = default;

std::vector<HistoryRow> HistoryRows(const ImageProcFlow& flow, std::size_t flowPosition) {
    std::vector<HistoryRow> rows;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const ImageProcFlow::Item& item = flow.at(i);
        HistoryRow row;
        // An item without a node still takes a row; skipping it would shift the later rows away
        // from their flow indices.
        if (!item.second) {
            row.text = "× ERROR";
            row.reproducible = false;
            rows.push_back(row);
            continue;
        }
        const ImageHistoryNode& node = *item.second;
        row.reproducible = flow.is_reproductable(i);
        // Mark has to run before the row is stored, since it may clear row.reproducible.
        const std::string mark = Mark(flow, i, flowPosition, item.first, node, row.reproducible);
        row.text = mark + Label(item.first, node) + (node.has_original_params() ? " *" : "");
        rows.push_back(row);
    }
    return rows;
}

// With 5 rows and position 2 this gives 2 while editing and 4 otherwise. A position past the end
// also falls back to the last row, and an empty list gives -1.
int HistorySelectedRow(std::size_t rows, bool editing, std::size_t flowPosition) {
    if (rows == 0) return -1;
    if (editing && flowPosition < rows) return static_cast<int>(flowPosition);
    return static_cast<int>(rows - 1);
}

// Lists sources first, then parameters, then the selection or mask the step worked under. A step
// out of range, an item without a node and an external edit give an empty list.
std::vector<HistoryParamRow> HistoryParameterRows(const ImageProcFlow& flow, std::size_t step) {
    std::vector<HistoryParamRow> rows;
    if (step >= flow.size()) return rows;
    const ImageProcFlow::Item& item = flow.at(step);
    if (!item.second || item.second->name() == kExternalEdit) return rows;
    std::shared_ptr<ImageHistoryNode> node = item.second;
    // A snapshot item is described by the node it holds, so from here on node may differ from the
    // item's own.
    if (item.first == ImageProcFlow::ItemType::Snapshot) {
        node = item.second->snapshot();
        if (!node) return rows;
    }
    // Sources.
    switch (node->type()) {
        case Type::OpenImage:
            if (const auto open = node->asOpenImageNode()) rows.push_back({"filepath", open->input_file().string()});
            break;
        case Type::UnaryProcessing:
            if (const auto source = node->get_depend(0)) rows.push_back({"image", source->uuid()});
            break;
        case Type::BinaryProcessing:
        case Type::TernaryProcessing:
            for (std::uint64_t k = 0; k < (node->type() == Type::BinaryProcessing ? 2u : 3u); ++k) {
                // The index is the number of rows so far, which is still zero at the first source.
                // A missing source therefore leaves no gap: if only the second one exists, it is
                // listed as "image0".
                if (const auto source = node->get_depend(k))
                    rows.push_back({Indexed("image", rows.size(), ""), source->uuid()});
            }
            break;
        case Type::StackProcessing:
            if (const auto stack = node->asStackProcessingNode()) {
                // Counts only the "image[k]" rows; the "images" rows of a movie stack do not
                // advance it.
                std::size_t k = 0;
                for (const StackEntry& e : stack->entries()) {
                    if (e.source) {
                        const auto open = e.source->asOpenImageNode();
                        rows.push_back(
                            {Indexed("image[", k++, "]"), open ? open->input_file().string() : e.source->uuid()});
                    } else if (node->name() == "movie_stacking") {
                        rows.push_back({"images", e.params.to_kwargs(AutoNamingContext())});
                    } else {
                        rows.push_back({Indexed("image[", k++, "]"), e.params.to_kwargs(AutoNamingContext())});
                    }
                }
            }
            break;
        default: break;
    }
    // Parameters, by name.
    const AutoNamingContext naming;
    const ImageParameters& params = node->params();
    for (const std::string& name : params.keys()) rows.push_back({name, ValueText(params.get(name), naming)});
    // Processing context.
    if (const auto context = node->context()) {
        // A mask takes precedence: when there is one, the shape, rectangle and blur of a selection
        // are not listed.
        if (const auto mask = context->mask()) {
            rows.push_back({"selection_mask", mask->uuid()});
            if (context->is_mask_reversed()) rows.push_back({"selection_mask_reversed", "True"});
        } else if (context->selection_type() != SelectionType::NONE) {
            rows.push_back({"selection", context->selection_type() == SelectionType::BOX ? "BOX" : "ELLIPSE"});
            const Rect r = context->selection_rect();
            // An empty or inverted rectangle is left out though the selection's type is still
            // shown. The order is left, top, right, bottom, as in "[10, 20, 110, 220]".
            if (!(r == Rect{}) && r.right > r.left && r.bottom > r.top) {
                rows.push_back({"selection_rect", "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                                                      std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]"});
            }
            if (context->is_selection_reversed()) rows.push_back({"selection_reversed", "True"});
            if (context->selection_blur() > 0) rows.push_back({"selection_blur", BlurText(context->selection_blur())});
        }
    }
    return rows;
}

// Without a document the default button states are returned. The selected index may be -1 or
// beyond the flow, so it is tested before it is used to reach a node.
HistoryButtons HistoryButtonStates(const CLumivexDoc* doc, std::size_t rows, int selected) {
    HistoryButtons b;
    if (!doc) return b;
    const std::shared_ptr<ImageProcFlow> flow = doc->GetFlow();
    b.list = b.runToStep = b.runToEnd = flow && rows > 0;
    if (b.list && selected >= 0 && std::size_t(selected) < flow->size()) {
        const auto s = static_cast<std::size_t>(selected);
        const std::shared_ptr<ImageHistoryNode> node = flow->at(s).second;
        int dialog = 0;
        // Editing needs a step that is reproducible both in the flow and by its own node, and a
        // command whose dialog value is 1.
        b.edit = flow->is_reproductable(s) && node && GetProcCommandInfo(node->name(), &dialog, nullptr) &&
                 dialog == 1 && node->is_reproductable(true);
    }
    b.undoStep = rows > 0 && selected >= 0 && doc->IsFlowStepEdited(std::size_t(selected));
    b.undoAll = doc->IsFlowEdited();
    return b;
}

// True means the step may be run. That happens silently for a reproducible step, or by the user's
// yes when a source file no longer matches its digest. Other refusals tell their reason, except
// for a missing flow, a negative step or a missing node, which return false without a word.
bool CheckReprocess(const CLumivexDoc& doc, int step, HistoryQuestions& ui) {
    const std::shared_ptr<ImageProcFlow> flow = doc.GetFlow();
    if (!flow || step < 0) return false;
    const auto s = static_cast<std::size_t>(step);
    if (flow->is_prohibit_by_external_edit(s)) {
        ui.Tell(kBeforeExternalEditText);
        return false;
    }
    const std::shared_ptr<ImageHistoryNode> node = doc.GetHistoryNodeAt(s);
    if (!node) return false;
    if (doc.IsStepReproducible(s)) {
        // Being reproducible is not enough for an external edit step, which is refused with the
        // same text as the steps before one.
        if (node->name() != kExternalEdit) return true;
        ui.Tell(kBeforeExternalEditText);
        return false;
    }
    static const std::string kWriteOut = "\n\n一度FITSファイルに書き出すことで以降の履歴について再処理可能になります。";
    if (node->type() == Type::StackProcessing) {
        ui.Tell("多数枚コンポジット処理の再処理は行えません。" + kWriteOut);
        return false;
    }
    if (doc.IsBeforeExternalEdit(s)) {
        ui.Tell(kBeforeExternalEditText);
        return false;
    }
    if (const auto open = node->asOpenImageNode()) {
        const std::string path = open->input_file().string();
        std::error_code ec;
        // The error code overload does not throw; a path that cannot be examined counts as not
        // found.
        if (!std::filesystem::exists(open->input_file(), ec)) {
            ui.Tell(path + "\n\n画像ファイルが見つかりません。");
            return false;
        }
        // Reached with the file present. A recorded digest that does not match leads to a
        // question, and its answer is the result; with no digest, or a matching one, the file is
        // there but cannot be opened.
        if (open->has_digest() && !RecordedDigestMatches(open->digest(), open->input_file()))
            return ui.AskYesNo(path + kChangedSourceQuestion);
        ui.Tell(path + "\n\n画像ファイルを開くことができません。");
        return false;
    }
    if (node->name() == kExternalEdit) {
        ui.Tell(kBeforeExternalEditText);
        return false;
    }
    // The first matching ancestor decides the text, so a step that descends from both a stack and
    // an in-memory image is explained by the stack.
    std::string text =
        node->depends_on(Type::StackProcessing) ? "多数枚コンポジット処理を祖先に含むため再処理できません。" + kWriteOut
        : node->depends_on(Type::OnMemoryData) ? "一時画像を祖先に含むため再処理できません。" + kWriteOut
                                               : "画像処理の元ファイルが存在しないなどの理由で再処理できません。";
    // What stops this step by name: a saved file that stood for the steps
    // before it and is gone or changed, a file they read, a step that cannot
    // run again. A step whose own saved file is there is stopped by what
    // stops the steps it is made from.
    std::vector<std::string> stops = history_replay_stops(node);
    // Two sources can share an ancestor and report the same stop, so a repeated line is added
    // once.
    if (stops.empty())
        for (const auto& source : node->depends())
            for (std::string& stop : history_replay_stops(source))
                if (std::find(stops.begin(), stops.end(), stop) == stops.end()) stops.push_back(std::move(stop));
    if (!stops.empty()) text += "\n";
    for (const std::string& stop : stops) text += "\n" + stop;
    ui.Tell(text);
    return false;
}

// Tries the recorded open with its own file and parameters. The target is a clone, so the
// document's original image is not what the trial loads into; the clone is dropped on return and
// only success or failure comes back.
bool TrialOpenStep(CLumivexDoc& doc, std::size_t step) {
    const std::shared_ptr<ImageHistoryNode> node = doc.GetHistoryNodeAt(step);
    const auto open = node ? node->asOpenImageNode() : nullptr;
    if (!open) return false;
    const CLumivexDoc::ImagePtr original = doc.GetOriginalImage();
    if (!original) return false;
    const std::unique_ptr<CZylImage> copy = original->CloneWithoutImage();
    if (!copy) return false;
    return execute_open_image(open->name(), copy.get(), open->input_file(), open->params(), nullptr) ==
           ImageProcExecResult::Success;
}

namespace {

// Returns the hex digest without an algorithm prefix, or an empty string when the path is no
// regular file, cannot be opened or fails while being read.
std::string Digest(crypto::HashAlgorithm algorithm, const std::filesystem::path& path) {
    std::error_code ec;
    // A named pipe put in the file's place would hold the read for ever; a
    // folder or a device is no source file either.
    if (!std::filesystem::is_regular_file(path, ec)) return std::string();
    const std::unique_ptr<crypto::HashGenerator> hash = crypto::HashGenerator::Create(algorithm);
    std::ifstream in(path, std::ios::binary);
    if (!hash || !in) return std::string();
    char block[4096];
    while (in) {
        in.read(block, sizeof block);
        // The last block is usually short and sets the stream's fail state, yet its bytes count:
        // 10000 bytes arrive as 4096, 4096 and 1808. Hence the count is used and not the stream's
        // state.
        const std::streamsize n = in.gcount();
        if (n > 0) hash->update(block, static_cast<std::size_t>(n));
    }
    // End of file also ends the loop; only bad() marks a read error, after which the digest would
    // cover part of the file.
    if (in.bad()) return std::string();
    hash->finalize();
    return hash->hex_digest();
}

}  // namespace

std::string GetFileDigest(const std::filesystem::path& path) { return Digest(crypto::HashAlgorithm::SHA1, path); }

// The prefix of the recorded text selects the algorithm and is cut off before comparing. A record
// with neither prefix does not match, and the comparison is case-sensitive.
bool RecordedDigestMatches(const std::string& recorded, const std::filesystem::path& path) {
    static constexpr std::string_view kSha1 = "sha1:", kSha256 = "sha256:";
    std::string now;
    std::string_view want = recorded;
    if (want.substr(0, kSha1.size()) == kSha1) {
        want.remove_prefix(kSha1.size());
        now = GetFileDigest(path);
    } else if (want.substr(0, kSha256.size()) == kSha256) {
        want.remove_prefix(kSha256.size());
        now = Digest(crypto::HashAlgorithm::SHA256, path);
    } else {
        return false;
    }
    // A failed digest is empty and would otherwise equal a record that holds nothing after its
    // prefix.
    return !now.empty() && now == want;
}

}  // namespace lumivex
