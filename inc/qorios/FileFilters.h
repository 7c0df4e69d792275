// The filter texts of the front's file-name dialogs and the rules that pick
// and test extensions against them, without a toolkit.
//
// Filter texts are "description|pattern;pattern|" pairs (qorcst/FileFilter.h
// parses them). Entry indexes here are 0-based unless said.
#pragma once

#include "qorios_core/Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

// The front's texts by their table number (3100 ... 3176); empty for a
// number it does not hold.
QORIOS_CORE_EXPORT const std::string& FileFrontText(int id);

// The open filter (3100 to 3104 joined; 3105 to 3109 when opening as a given
// format), the save filter (3110 to 3114) and the movie filter (a first
// entry "all movie files" with every pattern of 3145, then 3145).
QORIOS_CORE_EXPORT std::string OpenImageFilter(int asGivenFormat);
QORIOS_CORE_EXPORT std::string SaveImageFilter();
QORIOS_CORE_EXPORT std::string MovieFilter();
// The save filter as the save dialog offers it: the entries of
// SaveImageFilter whose format the front can write now. The Mutoh entries
// need a Mutoh writer installed in the front's FormatWriters, and no
// library installs one (their layouts are not known), so the dialog never
// offers a type whose save is then refused.
QORIOS_CORE_EXPORT std::string OfferedSaveFilter();
// Whether the front can write files of the type now: a saveable type
// (IsFileFormatSaveable) whose writer is there.
QORIOS_CORE_EXPORT bool CanWriteFileType(int type);

// The first entry whose patterns (without a leading "*.") equal the
// extension, ASCII case aside; -1 when none.
QORIOS_CORE_EXPORT int GetFilterIndex(const std::string& filter, std::string_view extension);

// The extension (".fts") that entry `index` gives a file name: the entry's
// first pattern without "*", for an empty name, a name without extension or
// one whose extension is not all digits; 0 when the name already ends with
// one of the entry's patterns (ASCII case aside), when the extension is all
// digits, or when the entry has no such pattern.
QORIOS_CORE_EXPORT int FilterIndexToExt(const std::string& filter, const std::string& name, int index,
                                        std::string& extension);

// The save dialog's test of a typed extension ("st8" or ".st8") against
// entry `index`: equal to a pattern without "*", or starting with the part of
// a pattern before its "*"; failing that, an extension of fewer than two
// characters or of digits only still passes.
QORIOS_CORE_EXPORT bool SaveExtensionMatches(const std::string& filter, int index, std::string_view extension);

// What the save dialog says of a final name: 0 when it can be saved, else
// the table number of its refusal (3165 type not saveable, 3166 type
// unknown).
QORIOS_CORE_EXPORT int SaveNameRefusal(std::string_view name);

// The save dialog's answer to OK for the typed path with entry `entry`
// selected: stay with a message (3164 no name, 3165, 3166), stay with the
// entry's extension put on a name that had none, ask before overwriting an
// existing file (when the dialog asks itself), or accept `path` (its
// extension replaced by the entry's when it does not match).
struct SaveNameCheck {
    enum Action { kStayWithMessage, kStayWithName, kAskOverwrite, kAccept } action = kAccept;
    int messageId = 0;
    std::string path;
};
QORIOS_CORE_EXPORT SaveNameCheck CheckSaveDialogName(const std::string& filter, int entry, const std::string& typed);
// After the overwrite question was answered Yes (or not needed): the type
// check of the final name.
QORIOS_CORE_EXPORT SaveNameCheck CheckSaveDialogType(const std::string& path);
// "<path> は既に存在しています。\n上書きしますか?"
QORIOS_CORE_EXPORT std::string OverwriteQuestion(const std::string& path);

// The name the save dialog starts from: a proposal whose type cannot be
// written gets the extension of the remembered save entry (IO
// "SaveFilterIndex", 1-based, default the FITS entry).
QORIOS_CORE_EXPORT std::string ProposedSaveName(const std::string& proposal);
// The 1-based save entry to select first for a proposal.
QORIOS_CORE_EXPORT int ProposedSaveFilterIndex(const std::string& proposal);
// The default of IO "SaveFilterIndex": 1 + the entry holding "fts".
QORIOS_CORE_EXPORT int DefaultSaveFilterIndex();
// The save entries above (and IO "SaveFilterIndex") count in the whole save
// filter, so that a remembered entry keeps its meaning whatever the dialog
// offers; a remembered entry the front cannot write gives the default. The
// place (1-based) of such an entry in OfferedSaveFilter; 0 when it is not
// offered.
QORIOS_CORE_EXPORT int OfferedSaveIndex(int index);

// The title of the image open dialog (3171 as a given format, else 3115).
QORIOS_CORE_EXPORT const std::string& GetReadFileDialogTitle(int asGivenFormat);

// The settings of an image open: filter, index value and folder value, by
// the type selector (12 unsigned FITS, 13 Photo CD, 14 headerless raw,
// other image files) and the purpose (1 dark, 2 flat, 3 pixel mapping,
// other image).
struct OpenImageSettings {
    std::string filter;
    std::string indexValue;
    std::string folderValue;
};
QORIOS_CORE_EXPORT OpenImageSettings OpenImageSettingsFor(int typeSelector, int purpose, int asGivenFormat);
// The type code an open as a given format reports: that of the entry's
// first pattern after its "*".
QORIOS_CORE_EXPORT int GivenFormatType(const std::string& patternList);

// The folder a file dialog starts in: the text of IO value `folderValue`,
// or the documents folder when it is empty.
QORIOS_CORE_EXPORT std::string FileDialogStartFolder(const std::string& folderValue);
// The section whose "Position" the open (open != 0) or save file dialogs
// share: "Dialog\FileOpen" or "Dialog\FileSave".
QORIOS_CORE_EXPORT const char* FileDialogPositionSection(int open);
// Whether a chosen path fits a result buffer of `size` UTF-16 units with its
// terminating zero; a size of 0 or less means the caller gave no buffer and
// anything fits.
QORIOS_CORE_EXPORT bool PathFitsBuffer(const std::string& path, int size);

// The folder dialog's answer to OK for the typed name in `folder` (a name
// starting with "/" is a whole path): stay with a message (no name), ask
// whether to copy into a folder that exists, or create the folder. `text` is
// the message or the question.
struct SaveFolderCheck {
    enum Action { kStayWithMessage, kAskExisting, kCreate } action = kCreate;
    std::string path;
    std::string text;
};
QORIOS_CORE_EXPORT SaveFolderCheck CheckSaveFolderName(const std::string& folder, const std::string& typed);
// "フォルダ <path> を作成できません。"
QORIOS_CORE_EXPORT std::string SaveFolderCreateFailure(const std::string& path);

}  // namespace lumivex

// One entry of a CFileFilter: its description and extensions, each without
// "*." and without any "*", with the length its pattern had after "*." (a
// longer length marks a prefix pattern: "*.st*" gives "st" and 3).
struct QORIOS_CORE_EXPORT CEnumExt {
    std::string m_Name;
    std::vector<std::string> m_Ext;
    std::vector<int> m_Length;
};

// The extension entries of the open or save filter, for an extension combo
// box. Comparisons are case-sensitive (the texts list both cases).
class QORIOS_CORE_EXPORT CFileFilter {
public:
    CFileFilter() = default;
    // Opening: a first "all image files" entry with the extension ".*", then
    // the open filter's entries; saving: the save filter's, without SBIG and
    // Mutoh when asked. Entries without a first extension are dropped.
    void Init(int forOpen, int excludeSbigMutoh);
    int GetExtCount() const noexcept { return static_cast<int>(entries_.size()); }
    // Empty for a negative index; throws std::invalid_argument past the end.
    std::string GetExtName(int index) const;
    // -1 for entry 0; 1 when an extension of the entry matches; else 0.
    int IsExtensionNum(int entry, const std::string& extension) const;
    // The first entry from 1 that matches; 0 when none.
    int GetExtensionNum(const std::string& extension) const;
    std::string GetSelectedExtension() const;
    int GetSelected() const noexcept { return selected_; }
    void SetSelected(int index) noexcept { selected_ = index; }
    void LoadSelectedExtension(const std::string& section);
    void SaveSelectedExtension(const std::string& section) const;
    const CEnumExt& GetEntry(int index) const;

private:
    std::vector<CEnumExt> entries_;
    int selected_ = -1;
};
