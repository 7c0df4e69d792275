/*
 * Keeps a folder of text files, each holding three filter factors for R, G and B, and lists,
 * loads, saves and deletes them. All file access goes through ReadWrite, which borrows the
 * dialog's parameter file for one call. Enumerate rebuilds the sorted list of names, and
 * UpdateReadList then has to choose the selection again, because the old index may point to
 * another entry. Save and Delete follow that order after changing the folder.
 */
#include "qord01/FilterLibrary.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

namespace lumivex::dlg {

namespace fs = std::filesystem;

namespace {

// Reads the version number with a decimal point whatever the user's locale; text that is not a
// number gives 0.
double LeadingReal(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    return std::isfinite(v) ? v : 0.0;
}

// Text made only of blanks becomes empty, which Save then reports as a missing name.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name + ".txt";
}

}  // namespace

std::string FilterLibrary::FolderUnder(const std::string& appData) {
    std::string path = appData;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kFolderName;
}

// Rounded to two decimals for display only; the factors themselves are not changed.
std::string FilterLibrary::FilterText(const Filter3& f) {
    return "R ： " + FormatReal("%.2f", f[0]) + "  G ： " + FormatReal("%.2f", f[1]) + "  B ： " +
           FormatReal("%.2f", f[2]);
}

// Reads or writes one filter file and returns false on failure. With checkOnly a read stops after
// the header check, shows no message and leaves f untouched.
bool FilterLibrary::ReadWrite(ImageDialogCore& io, const std::string& path, bool write, bool checkOnly, Filter3& f,
                              std::string* text) {
    if (path.empty()) return false;
    io.SetParameterFile(path);
    // Its destructor resets the dialog's parameter file on every way out, early returns included.
    struct Clear {
        ImageDialogCore& io;
        ~Clear() { io.SetParameterFile({}); }
    } clear{io};
    if (!write) {
        std::string id, version, owner;
        io.GetParamFileProperty(id, version, owner);
        // The version may be at most 7.0, so files from a later format are refused.
        if (owner != "Lumivex" || id != kFileId || LeadingReal(version) > 7.0) {
            if (!checkOnly) (void)ShowMessage(kBadFile, MB_ICONWARNING);
            return false;
        }
        if (checkOnly) return true;
    }
    const char* keys[] = {"R", "G", "B"};
    const auto values = [&] {
        // Stops at the first factor that fails, so after a failed read f may hold a mix of old and
        // new values.
        for (std::size_t i = 0; i < 3; ++i)
            if (!io.UpdateParam("FILTER", keys[i], 1.0, f[i], write ? 1 : 0)) return false;
        return true;
    };
    // When writing, the header and the factors are both set inside the callback, and either one
    // failing fails the whole write.
    if (write ? !io.WriteParamFile(path, [&] { return io.SetParamFileProperty(kFileId, kFileVersion) && values(); })
              : !values())
        return false;
    if (text) *text = FilterText(f);
    return true;
}

// Returns whether any .txt entry was seen, not whether one was usable, so items_ can be empty
// after a true result.
bool FilterLibrary::Enumerate(ImageDialogCore& io) {
    items_.clear();
    if (folder_.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::vector<std::string> names;
    bool found = false;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".txt") continue;
        found = true;
        if (it->is_directory(ec)) continue;
        Filter3 f{};
        if (ReadWrite(io, p.string(), false, true, f, nullptr)) names.push_back(p.stem().string());
    }
    // Directory order is the file system's; sorted, the list is the same
    // on every machine.
    std::sort(names.begin(), names.end());
    items_ = std::move(names);
    return found;
}

// A negative index means the selected entry. An index out of range gives an empty text, which
// ReadWrite refuses without a message.
std::string FilterLibrary::ItemPath(bool nameOnly, int index) const {
    const int i = index < 0 ? selected_ : index;
    if (i < 0 || i >= static_cast<int>(items_.size())) return {};
    const std::string& name = items_[static_cast<std::size_t>(i)];
    return nameOnly ? name : Joined(folder_, name);
}

// Mode 0 selects the first entry, other modes the given name, or the first if it is not found. An
// empty list gives -1.
void FilterLibrary::UpdateReadList(ImageDialogCore& io, int mode, const std::string& name) {
    auto indexOf = [this](const std::string& n) {
        const auto it = std::find(items_.begin(), items_.end(), n);
        return it == items_.end() ? 0 : static_cast<int>(it - items_.begin());
    };
    selected_ = items_.empty() ? -1 : (mode == 0 ? 0 : indexOf(name));
    shownName_.clear();
    shownText_.clear();
    if (selected_ < 0) return;
    Filter3 f{};
    // The name is shown only if its file could be read, so name and text are either both set or
    // both empty.
    if (ReadWrite(io, ItemPath(false), false, false, f, &shownText_)) shownName_ = ItemPath(true);
}

bool FilterLibrary::Read(ImageDialogCore& io) {
    Filter3 f{};
    if (!ReadWrite(io, ItemPath(false), false, false, f, nullptr)) return false;
    if (filterValuesChosen) filterValuesChosen(f[0], f[1], f[2]);
    return true;
}

bool FilterLibrary::Save(ImageDialogCore& io, const std::string& typed, const Filter3& current) {
    const std::string name = Trim(typed);
    if (name.empty()) {
        (void)ShowMessage(kEmptyName, MB_ICONINFORMATION);
        return false;
    }
    // Both slashes are among these characters, so the name cannot lead into another folder.
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
        (void)ShowMessage(kForbidden, MB_ICONINFORMATION);
        return false;
    }
    const std::string path = Joined(folder_, name);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (fs::exists(path, ec) && ShowMessage(kOverwrite, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    // ReadWrite takes its factors by non-const reference, hence the copy.
    Filter3 f = current;
    if (!ReadWrite(io, path, true, false, f, nullptr)) return false;
    // The new name lands at its sorted place, so it is looked up by name.
    if (Enumerate(io)) UpdateReadList(io, 1, name);
    return true;
}

bool FilterLibrary::Delete(ImageDialogCore& io) {
    // Copies, because Enumerate below rebuilds the list they come from. A non-empty name also
    // proves that items_ has an entry for back().
    const std::string name = ItemPath(true), path = ItemPath(false);
    if (name.empty() || path.empty()) return false;
    char text[1024];
    std::snprintf(text, sizeof text, kDeleteFormat, name.c_str());
    if (ShowMessage(text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    // The entry after the deleted one; the last one gives its own name,
    // which is then not found, so the first is selected.
    const int i = selected_;
    const std::string next =
        i + 1 < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(i + 1)] : items_.back();
    // A failed removal is not thrown but returned as false, and the list is read again in either
    // case.
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    // With no usable entry left, the selection and the shown texts are cleared together.
    if (Enumerate(io) && !items_.empty()) {
        UpdateReadList(io, 2, next);
    } else {
        items_.clear();
        selected_ = -1;
        shownName_.clear();
        shownText_.clear();
    }
    return removed;
}

}  // namespace lumivex::dlg
