// The output-folder history of the batch dialogs, most recent first, as the
// folder combo box holds it: up to five folders with their item data and a
// selection, loaded from and saved to the settings store under the owner's
// section as key0 … key4.
//
// The last entry is special: a folder equal to it is only selected, it is
// never dropped to make room, and SortForDefault puts the owner's default
// folder there. Folders chosen by browsing end with exactly one "/".
#pragma once

#include "qordbt_core/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivex::bt {

class QORDBT_CORE_EXPORT RecentDirList {
public:
    static constexpr int kCapacity = 5;

    struct Entry {
        std::string dir;
        std::intptr_t data = 0;  // 0: moved to the top when selected at a save
    };

    int GetCount() const { return static_cast<int>(entries_.size()); }
    // Out of range: std::out_of_range.
    const Entry& At(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    const std::vector<Entry>& Entries() const { return entries_; }
    int GetCurSel() const { return selected_; }
    // -1 clears the selection; other values outside the list are ignored.
    void SetCurSel(int index);
    void Insert(int index, const std::string& dir, std::intptr_t data = 0);
    void Delete(int index);
    void SetItemData(int index, std::intptr_t data);

    // dir becomes the selected entry: only selected when it equals the last
    // entry; else entry 3 goes when five or more are held, dir goes to the
    // top and its duplicates below are removed.
    void AddDirectory(const std::string& dir);
    // Entry 0 moved to the end and selected; nothing on an empty list.
    void SortForDefault();
    // The selected entry's folder, else entry 0's, else "".
    std::string GetDirName() const;

    // Save non-zero writes, zero reads.
    void UpdateReg(const std::string& section, const std::string& key, int save);
    // Reads key0 … key4 until one is missing or empty, inserting in order,
    // then selects entry 0 (the list is not cleared first).
    void ReadRegFile(const std::string& section, const std::string& key);
    // A selected entry with item data 0 moves to the top first; then the
    // first five entries are written (values beyond the count keep what they
    // held). Nothing on an empty list; 0 when a write failed.
    int WriteRegFile(const std::string& section, const std::string& key);

    // The folder browsing starts in: the selected entry's, else the
    // documents folder given.
    std::string BrowseStart(const std::string& documents) const;
    // The browse result taken: a chosen folder ends with one "/", a
    // cancelled browse (empty choice) takes the start folder as it is; then
    // AddDirectory.
    void Browsed(const std::string& chosen, const std::string& documents);
    // A folder with exactly one trailing "/" (the root stays "/"); "" stays "".
    static std::string WithTrailingSlash(const std::string& dir);

private:
    std::vector<Entry> entries_;
    int selected_ = -1;
};

}  // namespace lumivex::bt
