#include "qorcim/StoredHistory.h"

#include "qorcim/FITSHistoryParser.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptParser.h"
#include "qorcim/ZylImageProcHistory.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace lumivex {

namespace {

// A statement as the history panel names it: its first characters.
std::string Abridged(const std::string& statement) {
    constexpr std::size_t kShown = 80;
    if (statement.size() <= kShown) return statement;
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(statement[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    return statement.substr(0, cut) + "…";
}

}  // namespace

bool RestoreStoredHistory(CImage& image, const StoredHistoryRestore& how) {
    auto& history = image.History();
    if (!history || !image.GetHeader()) return false;
    FITSHistoryParser parser(FITSHistoryParser::FITS_CARD);
    if (!parser.parse(image.GetHeader()->Records())) return false;
    const bool inHand = how.result == StoredHistoryRestore::Result::ImageInHand;
    const auto current = image.HistoryNode();
    std::vector<ImageHistoryScriptParser::Skipped> skipped;
    auto restored = parser.node(std::string(), skipped);
    // Nothing a stored history holds is dropped without a word: the panel
    // names every statement left out and every step that cannot run again.
    std::vector<std::string> notes;
    for (const auto& s : skipped)
        notes.push_back("読み込めない履歴の文：" + Abridged(s.statement) + "（" + s.reason + "）");
    if (!restored) {
        if (!parser.latest_history_id().empty()) notes.push_back("保存された処理履歴を読み込めませんでした");
        history->set_read_notes(std::move(notes));
        return false;
    }
    // Older histories name their files as they were typed: a relative path
    // is looked for beside the saved file first, where the files of a
    // night's work travel with it.
    if (!how.folder.empty()) {
        std::error_code ec;
        const std::filesystem::path absoluteFolder = std::filesystem::absolute(how.folder, ec);
        visit_history_nodes(restored, [&](const ImageHistoryNode::Ptr& node) {
            if (const auto open = node->asOpenImageNode())
                (void)open->resolve_relative_to(ec ? how.folder : absoluteFolder);
        });
    }
    const bool reproducible = restored->is_reproductable(false);
    if (how.verify_payload && current) {
        const std::string recorded = restored->payload_digest();
        if (!recorded.empty() && recorded != image.ComputePayloadDigest())
            restored = restored->content_changed(nullptr);
    }
    // The file holds the result of the history's last step, so the steps
    // are listed even when some cannot be run again (a stacking step, a
    // source that is gone): the saved file stands for their result. An
    // image in hand stands for it by itself.
    const bool attach = !inHand && current && current->isOpenImageNode() &&
                        (restored->depend_count() > 0 || restored->isStackProcessingNode());
    if (!reproducible) {
        std::vector<std::string> causes = history_unreproducible_steps(restored);
        // A saved file that stood for the steps before it (a stack's, read
        // in its place) and is gone or changed stops the steps after it.
        for (std::string& stop : history_replay_stops(restored))
            if (std::find(causes.begin(), causes.end(), stop) == causes.end()) causes.push_back(std::move(stop));
        if (causes.empty()) causes.push_back("保存された処理履歴は再処理できません");
        notes.insert(notes.end(), causes.begin(), causes.end());
        if (!attach && !inHand) {
            history->set_read_notes(std::move(notes));
            return false;
        }
    }
    if (attach) restored->set_snapshot(current);
    history->reset(restored);
    history->set_read_notes(std::move(notes));
    return true;
}

}  // namespace lumivex
