// What the calibration libraries' dialogs do, free of any window system:
// the dark library's list, order, files added with their header data and
// its four search settings; the dark entry editor; the flat and
// pixel-mapping libraries' list in manage or select mode and their entry
// editor. Each model works directly on the caller's library: list changes
// act at once, and only the settings wait for OK.
//
// Questions and messages go through the Asker (the face shows message
// boxes; tests script the answers). An entry whose path, model or comment
// holds a comma or a line break cannot be stored in the list files: the
// editors refuse it at OK naming the field, and adding from files tells
// which files were left out.
#pragma once

#include "qorthm/Export.h"

#include "qorthm/DarkLibrary.h"
#include "qorthm/PrcLibrary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {

struct QORTHM_EXPORT LibraryAsker {
    // An OK/Cancel question: true for OK.
    std::function<bool(const std::string& text)> confirm;
    // A message with an OK button and no icon.
    std::function<void(const std::string& text)> tell;

    bool Confirm(const std::string& text) const { return confirm ? confirm(text) : false; }
    void Tell(const std::string& text) const {
        if (tell) tell(text);
    }
};

// The texts of the library dialogs.
namespace libtext {
inline constexpr const char* kDeleteDark = "選択したダークフレームをリストから削除します。";               // 6120
inline constexpr const char* kDeleteAllDark = "ダークライブラリからすべてのファイルを削除します。";        // 6119
inline constexpr const char* kExpRange = "露出時間の範囲には、%.0fから%.0fまでの値を入力してください。";   // 6122
inline constexpr const char* kTempRange = "冷却温度の範囲には、%.1fから%.1fまでの値を入力してください。";  // 6123
inline constexpr const char* kNoiseTwice =
    "ノイズが2倍になる温度には、%.1fから%.1fまでの値を入力してください。";                             // 6124
inline constexpr const char* kNoFileName = "ファイル名が指定されていません。";                         // 6125
inline constexpr const char* kExposure = "露出時間には、%.0fから%.0fまでの値を入力してください。";     // 6126
inline constexpr const char* kTemperature = "冷却温度には、%.1fから%.1fまでの値を入力してください。";  // 6127
inline constexpr const char* kNoSelection = "リストの項目が選択されていません。\r\nリスト内の項目を選択してください。";
// A field that would break its line in the list file ("%s" the field's name).
inline constexpr const char* kFieldBreaksLine = "%sにカンマ(,)や改行を含めることはできません。";
// The files that could not be added, one per line after this head.
inline constexpr const char* kFilesNotAdded = "次のファイルはパス名にカンマ(,)や改行を含むため、追加できませんでした。";
}  // namespace libtext

// True when the text holds a comma, a carriage return or a line feed.
QORTHM_EXPORT bool BreaksListLine(const std::string& text);

// The spin rule: +1 for a negative change and -1 otherwise, times ten
// with SHIFT.
QORTHM_EXPORT double SpinStep(int delta, bool shift);

class QORTHM_EXPORT DarkLibraryModel {
public:
    // Control ids of the three spins.
    static constexpr int kSpinExpRange = 1312;
    static constexpr int kSpinTempRange = 1317;
    static constexpr int kSpinNoiseTwice = 1324;

    // Takes the library's four search settings; no entry is selected.
    explicit DarkLibraryModel(CPrcDarkLibrary& library);

    CPrcDarkLibrary& Library() noexcept { return library_; }
    std::vector<std::string> Lines() const;

    // The selected list indices, ascending.
    void SetSelection(std::vector<std::int64_t> selected);
    const std::vector<std::int64_t>& Selection() const noexcept { return selected_; }

    struct States {
        bool edit = false, del = false, up = false, down = false, deleteAll = false, interpolation = false;
        friend bool operator==(const States&, const States&) = default;
    };
    States GetStates() const;

    // Refills the selection: the index (negative: the first selected, 0
    // without one) when it exists, else nothing.
    void UpdateList(std::int64_t index);

    // The entry the edit dialog opens on (a copy); false without exactly
    // one selection.
    [[nodiscard]] bool EditTarget(CDarkItem& item) const;
    // The edited copy written back into the selected entry.
    void ApplyEdit(const CDarkItem& item);
    // A new entry from the edit dialog appended and selected; -1 when the
    // library refused it.
    std::int64_t AddNew(const CDarkItem& item);
    // False without a selection or when the user cancels.
    bool Delete(const LibraryAsker& asker);
    bool DeleteAll(const LibraryAsker& asker);
    bool Up();
    bool Down();
    // Appends an entry per file whose type is known and whose header reads,
    // also when the library already holds it; selects the last appended
    // (index 0 when none). The result lists the files the library refused
    // because their path would break the list file's line; the asker is
    // told them.
    std::vector<std::string> AddFiles(const std::vector<std::string>& paths, const LibraryAsker& asker);

    // The settings as the controls show them.
    double fExpTimeRange = 0.0;
    double fCoolingTempRange = 0.0;
    int bInterpolate = 0;
    double fNoiseTwiceTemp = 0.0;

    // A spin notification of the control: the value stepped and clamped.
    void Spin(int spinId, int delta, bool shift);
    // The first failing limit's message, formatted, or nothing.
    std::optional<std::string> CheckValue() const;
    // CheckValue, then the four settings copied into the library; false
    // (the dialog stays open) after telling the failing limit.
    bool Ok(const LibraryAsker& asker);

private:
    CPrcDarkLibrary& library_;
    std::vector<std::int64_t> selected_;
};

class QORTHM_EXPORT DarkLibraryEditModel {
public:
    static constexpr int kSpinExposure = 1405;
    static constexpr int kSpinTemperature = 1408;

    // Copies the entry; an unknown exposure or temperature shows as 0.
    explicit DarkLibraryEditModel(CDarkItem& item);

    // The chosen file: its folder and name, and the header data replacing
    // the model, size, planes, exposure and temperature.
    void SetFile(const std::string& path);

    std::string strFolder, strFileName, strFilePath, strModel;
    std::int32_t nWidth = 0, nHeight = 0, nPlanes = 0;
    double fExpTime = 0.0;
    double fCoolTemp = 0.0;

    void Spin(int spinId, int delta, bool shift);
    // Validation, then the entry written; false after telling why.
    bool Ok(const LibraryAsker& asker);

private:
    CDarkItem& item_;
};

// What distinguishes the flat dialog from the pixel-mapping dialog.
struct QORTHM_EXPORT LibraryDialogConfig {
    int bSelectMode = 1;
    std::string strRegSection;
    std::string strTitle;  // empty: the dialog's own
    std::string strLabel;  // empty: the list label's own
    std::string strEditTitle;
    int nHelpId = -1;
    int nEditHelpId = -1;
    int nDirType = 3;
    std::string strThumbSection;
    std::string strMsgDelete;
    std::string strMsgDeleteAll;

    static LibraryDialogConfig PixelMapping();
    static LibraryDialogConfig Flat();
};

class QORTHM_EXPORT PixelMappingLibraryModel {
public:
    // Selects the first entry when the library has any.
    PixelMappingLibraryModel(CPrcLibrary& library, LibraryDialogConfig config);

    CPrcLibrary& Library() noexcept { return library_; }
    const LibraryDialogConfig& Config() const noexcept { return config_; }
    void SetSelectMode(int select) { config_.bSelectMode = select; }
    std::vector<std::string> Lines() const;

    void SetSelection(std::int64_t index) { selected_ = index; }
    std::int64_t Selection() const noexcept { return selected_; }

    struct States {
        bool del = false, up = false, down = false, deleteAll = false;
        friend bool operator==(const States&, const States&) = default;
    };
    States GetStates() const;
    // Selects the index (0 when negative) when it exists, else nothing.
    void UpdateList(std::int64_t index);

    enum class AddResult { Added, Unreadable, Refused };
    // The edit dialog's file and comment: the header data read and the
    // entry added and selected. A field that would break the list file's
    // line is told to the user (Refused).
    AddResult Add(const std::string& path, const std::string& comment, const LibraryAsker& asker);
    bool Delete(const LibraryAsker& asker);
    bool DeleteAll(const LibraryAsker& asker);
    bool Up();
    bool Down();
    // In select mode with entries and no selection: told, false (stays
    // open). Otherwise the selected entry's path kept; true.
    bool Ok(const LibraryAsker& asker);
    const std::string& GetSelectedFilePath() const noexcept { return selectedPath_; }

private:
    CPrcLibrary& library_;
    LibraryDialogConfig config_;
    std::int64_t selected_ = -1;
    std::string selectedPath_;
};

}  // namespace lumivex
