/*
 * Keeps a list of recently used folders with one selected entry and stores it in the registry
 * under numbered keys. Insert and Delete keep the selection on the same entry while indices shift,
 * and the other methods build on them. New folders go to the front.
 */
#include "qordbt/RecentDirList.h"

#include "qorreg/Registry.h"

#include <algorithm>

namespace lumivex::bt {

// -1 clears the selection; any other index outside the list leaves it as it was.
void RecentDirList::SetCurSel(int index) {
    if (index == -1 || (index >= 0 && index < GetCount())) selected_ = index;
}

void RecentDirList::Insert(int index, const std::string& dir, std::intptr_t data) {
    index = std::clamp(index, 0, GetCount());
    entries_.insert(entries_.begin() + index, Entry{dir, data});
    // With entry 2 selected, an insertion at 0 moves the selection to 3, the same folder as
    // before.
    if (selected_ >= index) ++selected_;
}

void RecentDirList::Delete(int index) {
    if (index < 0 || index >= GetCount()) return;
    entries_.erase(entries_.begin() + index);
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
}

void RecentDirList::SetItemData(int index, std::intptr_t data) {
    if (index >= 0 && index < GetCount()) entries_[static_cast<std::size_t>(index)].data = data;
}

void RecentDirList::AddDirectory(const std::string& dir) {
    const int count = GetCount();
    // A folder already at the back is selected in place and not moved to the front.
    if (count > 0 && entries_.back().dir == dir) {
        selected_ = count - 1;
        return;
    }
    if (count >= kCapacity) Delete(3);
    Insert(0, dir);
    // Removes older duplicates of the new front entry. Running backwards keeps the indices still
    // to be visited valid after a deletion, and stopping at 1 spares the new entry.
    for (int i = GetCount() - 1; i >= 1; --i)
        if (entries_[static_cast<std::size_t>(i)].dir == dir) Delete(i);
    selected_ = 0;
}

void RecentDirList::SortForDefault() {
    if (entries_.empty()) return;
    // A copy, because Delete destroys the original before it is appended again.
    const Entry first = entries_.front();
    Delete(0);
    Insert(GetCount(), first.dir, first.data);
    selected_ = GetCount() - 1;
}

std::string RecentDirList::GetDirName() const {
    if (selected_ >= 0 && selected_ < GetCount()) return entries_[static_cast<std::size_t>(selected_)].dir;
    return entries_.empty() ? std::string() : entries_.front().dir;
}

void RecentDirList::UpdateReg(const std::string& section, const std::string& key, int save) {
    if (save)
        (void)WriteRegFile(section, key);
    else
        ReadRegFile(section, key);
}

void RecentDirList::ReadRegFile(const std::string& section, const std::string& key) {
    for (int i = 0; i < kCapacity; ++i) {
        std::string dir;
        // Reading ends at the first missing or empty value, so the numbered keys must be stored
        // without gaps.
        if (!CRegistry::Read(section, key + std::to_string(i), std::string(), dir) || dir.empty()) break;
        Insert(i, dir);
    }
    if (!entries_.empty()) selected_ = 0;
}

int RecentDirList::WriteRegFile(const std::string& section, const std::string& key) {
    if (entries_.empty()) return 1;
    // Only a selected entry whose data is 0 moves to the front before saving; one with other data
    // keeps its place.
    if (selected_ >= 0 && selected_ < GetCount() && entries_[static_cast<std::size_t>(selected_)].data == 0) {
        const std::string dir = entries_[static_cast<std::size_t>(selected_)].dir;
        Delete(selected_);
        Insert(0, dir);
        selected_ = 0;
    }
    // A failed write does not stop the loop; the remaining entries are still written and the
    // result becomes 0.
    int ok = 1;
    const int n = std::min(GetCount(), kCapacity);
    for (int i = 0; i < n; ++i)
        ok &= CRegistry::Write(section, key + std::to_string(i), entries_[static_cast<std::size_t>(i)].dir) ? 1 : 0;
    return ok;
}

std::string RecentDirList::BrowseStart(const std::string& documents) const {
    if (selected_ >= 0 && selected_ < GetCount() && !entries_[static_cast<std::size_t>(selected_)].dir.empty())
        return entries_[static_cast<std::size_t>(selected_)].dir;
    return documents;
}

// Gives a folder a single spelling, so that AddDirectory's comparisons can match: "/a" and "/a//"
// both become "/a/", while "/" stays as it is.
std::string RecentDirList::WithTrailingSlash(const std::string& dir) {
    if (dir.empty()) return dir;
    std::string out = dir;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (out != "/") out += '/';
    return out;
}

// An empty choice falls back to the selected folder, or to documents when there is none.
void RecentDirList::Browsed(const std::string& chosen, const std::string& documents) {
    AddDirectory(chosen.empty() ? BrowseStart(documents) : WithTrailingSlash(chosen));
}

}  // namespace lumivex::bt
