// The library of auto stretch filter coefficients without a toolkit: named
// sets of the red, green and blue coefficients, one "AutoStretchFilter"
// file each in the library folder, listed in byte order of their names,
// read, saved under a checked name and deleted. The chosen set reaches the
// auto stretch dialog through filterValuesChosen.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace lumivex::dlg {

using Filter3 = std::array<double, 3>;

class QORD01_CORE_EXPORT FilterLibrary {
public:
    static constexpr const char* kFileId = "AutoStretchFilter";
    static constexpr const char* kFileVersion = "7.0";
    static constexpr const char* kSection = "Dialog\\AutoStretchFilter";
    static constexpr const char* kFolderName = "AutoStretchFilterLibrary/";
    static constexpr const char* kBadFile = "ファイルの種類またはバージョンが正しくありません。";
    static constexpr const char* kEmptyName = "保存名を入力してください。";
    static constexpr const char* kForbidden = "保存名に\\ / : * ? \" < > |の文字は使用できません。";
    static constexpr const char* kOverwrite = "すでに同じ項目が存在します。上書きしますか。";
    static constexpr const char* kDeleteFormat = "%s を削除します。";

    // The library folder under the user-data folder the program hands over.
    static std::string FolderUnder(const std::string& appData);
    void SetAppDataPath(std::string folder) { folder_ = std::move(folder); }
    const std::string& AppDataPath() const noexcept { return folder_; }
    // "R ： %.2f  G ： %.2f  B ： %.2f"
    static std::string FilterText(const Filter3& f);

    // One entry file: read (checkOnly: only its owner, kind and version)
    // or written; false for an empty path, a refused file (the box
    // kBadFile unless checkOnly) or a file that could not be written (the
    // box of ImageDialogCore::WriteParamFile, the file as it was).
    bool ReadWrite(ImageDialogCore& io, const std::string& path, bool write, bool checkOnly, Filter3& f,
                   std::string* text);
    // The valid entries of the folder (made when missing), sorted; true
    // when the folder held "*.txt" files.
    bool Enumerate(ImageDialogCore& io);
    const std::vector<std::string>& Items() const noexcept { return items_; }
    int Selected() const noexcept { return selected_; }
    void Select(int index) { selected_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1; }
    // The entry's name, or its path; empty when there is none.
    std::string ItemPath(bool nameOnly, int index = -1) const;
    // Mode 0 selects the first, 1 the name, 2 the entry after the deleted
    // name (the first when it was the last).
    void UpdateReadList(ImageDialogCore& io, int mode, const std::string& name);
    // The selected entry's name and coefficient text (empty without one).
    const std::string& ShownName() const noexcept { return shownName_; }
    const std::string& ShownText() const noexcept { return shownText_; }

    // The Read button: the selected set to filterValuesChosen; false when
    // nothing was sent.
    bool Read(ImageDialogCore& io);
    // The Save button with the name as typed; false when refused, declined
    // or failed (after its box).
    bool Save(ImageDialogCore& io, const std::string& typed, const Filter3& current);
    // The Delete button, after its confirmation; false when nothing was
    // deleted.
    bool Delete(ImageDialogCore& io);

    std::function<void(double r, double g, double b)> filterValuesChosen;

private:
    std::string folder_;
    std::vector<std::string> items_;
    int selected_ = -1;
    std::string shownName_, shownText_;
};

}  // namespace lumivex::dlg
