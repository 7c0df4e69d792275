/*
 * Holds the decisions behind frame commands apart from any window: which popup entries stay, what
 * the restart note says, and how a duplicated image is named. Menu options come from the registry
 * and are passed to the popup filter as a plain struct. For a duplicate, a free name is proposed
 * first, the title entered is then checked for refusal, and a file already on disk leads to a
 * question instead. The refusal, question and note functions return text, where an empty string
 * means there is nothing to say.
 */
#include "lumivex/FrameCommands.h"

#include "lumivex/AppCommands.h"

#include "platform/FreeName.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace lumivex {

MenuOptions ReadMenuOptions() {
    MenuOptions o;
    int v = 0;
    CRegistry::Read("Menu", "EnableInterpreter", 0, &v, CRegistry::TYPE_BOOL);
    o.interpreter = v != 0;
    CRegistry::Read("Menu", "EnableWorkflow", 1, &v, CRegistry::TYPE_BOOL);
    o.workflow = v != 0;
    CRegistry::Read("Menu", "EnableFFT", 0, &v, CRegistry::TYPE_BOOL);
    o.fft = v != 0;
    return o;
}

// The result runs parallel to ids, true for an entry that stays. The popup is recognised by its
// first id, so the list has to be passed whole and in menu order; an unknown first id leaves it
// all in place.
std::vector<bool> EditPopupBySettings(const std::vector<int>& ids, const MenuOptions& o) {
    std::vector<bool> keep(ids.size(), true);
    if (ids.empty()) return keep;
    std::set<int> removed;
    bool collapse = false;
    switch (ids.front()) {
        case 22836:  // settings
            if (!o.interpreter) removed.insert(24012);
            if (!o.workflow) removed.insert(23033);
            break;
        case 23001:  // filters
            if (!o.fft) removed.insert({23070, 23069});
            break;
        case 23073:  // composite
            if (!o.interpreter) removed.insert({24013, 23312});
            if (!o.workflow) removed.insert(23034);
            collapse = !o.interpreter && !o.workflow;
            break;
        default: return keep;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (removed.count(ids[i])) keep[i] = false;
    }
    if (collapse) {
        // From the bottom: of two separators next to each other (counting
        // only what stays), the upper one goes.
        std::ptrdiff_t below = -1;  // the nearest kept entry below
        // With kept entries A, 0, 0, 0, B the walk stops on the lowest 0 as its neighbour and
        // drops the two above, leaving A, 0, B. A dropped separator must not become the neighbour,
        // hence the continue before below is set.
        for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(ids.size()) - 1; i >= 0; --i) {
            if (!keep[static_cast<std::size_t>(i)]) continue;
            if (ids[static_cast<std::size_t>(i)] == 0 && below >= 0 && ids[static_cast<std::size_t>(below)] == 0) {
                keep[static_cast<std::size_t>(i)] = false;
                continue;
            }
            below = i;
        }
    }
    return keep;
}

// Flags one and three give "ツールバー・仮想記憶" followed by the common ending.
std::string RestartNote(bool toolBarSize, bool panelSizeOrCompositFolder, bool virtualMemory) {
    std::vector<std::string> notes;
    if (toolBarSize) notes.emplace_back("ツールバー");
    if (panelSizeOrCompositFolder) notes.emplace_back("コンポジットパネル");
    if (virtualMemory) notes.emplace_back("仮想記憶");
    if (notes.empty()) return {};
    std::string text;
    for (const std::string& n : notes) text += (text.empty() ? "" : "・") + n;
    return text + "の変更は、ルミベクスを再起動すると反映されます。";
}

// For "/a/M42-3.fit" the parts are "/a/", "M42" and ".fit", so the candidates read "/a/M42-n.fit"
// rather than "/a/M42-3-n.fit".
std::string DuplicateProposal(const std::string& path, const std::function<bool(const std::string&)>& isOpen) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = path.substr(folder.size());
    const std::size_t dot = name.rfind('.');
    std::string ext;
    // A dot in first place belongs to the name, so ".fit" is not taken as a bare extension.
    if (dot != std::string::npos && dot > 0) {
        ext = name.substr(dot);
        name.erase(dot);
    }
    // "M42-3" is a numbered copy of "M42".
    const std::size_t dash = name.rfind('-');
    // Only digits up to the end count as a copy number: "M42-" and "M42-3b" keep their dash.
    if (dash != std::string::npos && dash + 1 < name.size() &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dash) + 1, name.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
        name.erase(dash);
    }
    return platform::FirstFreeName([&](unsigned n) { return folder + name + "-" + std::to_string(n) + ext; }, 1,
                                   [&](const std::string& candidate) {
                                       // An open document holds its name even when no file of that
                                       // name is on disk, so it is asked before the disk is looked
                                       // at.
                                       if (isOpen && isOpen(candidate)) return platform::NameLook::Taken;
                                       return platform::LookAtName(candidate);
                                   });
}

// Gives the first reason that applies, or an empty string when the title can be used. A file on
// disk is no reason here; DuplicateReplaceQuestion deals with that.
std::string DuplicateTitleRefusal(const std::string& title, const std::string& sourceTitle, const std::string& folder,
                                  const std::function<bool(const std::string&)>& isOpen) {
    if (title.empty()) return "名前を入力してください。";
    if (SameTitle(title, sourceTitle)) return "複製元の画像とは別の名前を入力してください。";
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += title;
    if (isOpen && isOpen(path)) return "同名の画像が既に開かれています。";
    return std::string();
}

std::string DuplicateReplaceQuestion(const std::string& title, const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += title;
    // Only a file there is named as one: of a name that cannot be looked at
    // nothing can be said, and the duplicate's save asks for a name there.
    if (platform::LookAtName(path) != platform::NameLook::Taken) return std::string();
    return path + " は既に存在しています。\n複製を保存するとこのファイルは置き換えられます。この名前で複製しますか?";
}

}  // namespace lumivex
