// The custom filter's sets and the filter files that keep them, without a
// toolkit. A set is one complete filter: a 9 × 9 kernel (row by row from the
// top, each row from the left), its divisor, the normalise switch and the
// protection thresholds. The dialog keeps four of them (0 RGB, 1 R, 2 G,
// 3 B) beside the working set bound to its controls.
//
// A filter file is a parameter file of kind "CustomFilter". Version 5.0 is
// written and read: sections "RGB", "R", "G" and "B", each with the stored
// side "R" (always 9), the weights "A%03d%03d" (column, then row) and the
// settings. Version 4.0 is read only: one kernel in "ARRAY" and the divisor
// in "Scale", which the working set takes and hands to all four sets.
//
// Another owner or kind, a version above 5.0 or a stored side outside 1..9
// (weights that would fall outside the kernel) is refused with a box and
// nothing read; another version below 5.0 reads nothing without a box.
// Saving replaces the keys it writes and keeps everything else the file
// held; it fails without a message.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/ProtectionSet.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT CustomFilterSet {
    static constexpr int kSide = 9;
    static constexpr int kCells = kSide * kSide;

    std::array<double, kCells> kernel{};
    double divisor = 1.0;
    int normalise = 0;
    ProtectionSet protection{};

    // Centre 1, every other cell 0, divisor 1, protections off, rate 0.
    static CustomFilterSet Default();
    double& At(int row, int column) { return kernel[std::size_t(row * kSide + column)]; }
    double At(int row, int column) const { return kernel[std::size_t(row * kSide + column)]; }

    bool operator==(const CustomFilterSet&) const = default;
};

using CustomFilterRecords = ChannelRecords<CustomFilterSet>;

class QORD01_CORE_EXPORT CustomFilterFile {
public:
    static constexpr const char* kFileId = "CustomFilter";
    static constexpr const char* kFileVersion = "5.0";
    static constexpr const char* kSections[4] = {"RGB", "R", "G", "B"};
    // The box of a refused file.
    static constexpr const char* kRefused =
        "カスタムフィルタファイルではないか、読み込めないバージョンのファイルです。";
    // The filter of the file dialogs.
    static constexpr const char* kFileFilter = "テキストファイル(*.txt)|*.txt|";

    enum class Outcome {
        Written,     // saved
        NotWritten,  // the file could not be written: box shown, the file as it was
        ReadV5,      // the four sets read
        ReadV4,      // the old single kernel given to all four sets
        Ignored,     // an older version: nothing read, no box
        Refused,     // another kind, a newer version or a bad side: box shown
    };

    // Writes (save != 0) or reads the file at path through the dialog's
    // parameter-file helpers. Reading changes the records only when the file
    // is accepted; version 4.0 takes the working set's thresholds as they
    // stand. The current channel is never changed, and the working set is
    // left to the caller to reload.
    static Outcome Update(ImageDialogCore& io, const std::string& path, CustomFilterRecords& sets, int save);

    // The default name the save dialog offers: "filter%d.txt" with a counter
    // shared by every dialog of the run, starting at 1.
    static std::string DefaultSaveName();
    // Called after a confirmed save: the next offer takes the next number.
    static void SaveConfirmed();

    // "A%03d%03d" for the column and row.
    static std::string CellKey(int column, int row);
};

}  // namespace lumivex::dlg
