/*
 * Reads and writes the parameter files of the custom filter, four sets of a 9 x 9 kernel with
 * divisor and protection settings. Saving writes the four sets in the newest layout; loading
 * checks owner, id and version first and then follows the layout of version 5 or version 4. New
 * values are collected in copies and assigned at the end, so a refused file leaves the caller's
 * sets as they were. A counter shared by the whole process supplies the suggested file name.
 */
#include "qord01/CustomFilterFile.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace lumivex::dlg {

namespace {

// The number the save dialog offers next; the dialogs of one run share it.
int g_saveCounter = 1;

// Uses a fixed "C" locale so that "5.0" reads the same whatever decimal sign the user's locale
// has. Text after the number is ignored, and text without a number, or an infinite or NaN one,
// gives 0.
double LeadingReal(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    return std::isfinite(v) ? v : 0.0;
}

// The block a stored side places: offset o = (9 − n) / 2, held to 0..3 for
// the old layout. Sides outside 1..9 never reach here.
int Offset(int side, bool old) {
    // Centres the block in the 9 x 9 grid: side 5 gives offset 2, so cells 2 to 6 are filled. In
    // the old layout side 1 would give 4 and is held to 3.
    int o = (CustomFilterSet::kSide - side) / 2;
    if (old) o = o < 0 ? 0 : (o > 3 ? 3 : o);
    return o;
}

// Must hold before ReadBlock runs, because a larger side would index outside the kernel.
bool SideFits(int side) { return side >= 1 && side <= CustomFilterSet::kSide; }

// One real both ways; a text that reads as infinity or NaN takes the
// default, so a damaged file never poisons the kernel.
void Real(ImageDialogCore& io, const std::string& section, const std::string& key, double def, double& value,
          int save) {
    (void)io.UpdateParam(section, key, def, value, save);
    if (!save && !std::isfinite(value)) value = def;
}

// The settings after the weights, in the order written.
void Settings(ImageDialogCore& io, const std::string& s, CustomFilterSet& set, int save) {
    ProtectionSet& p = set.protection;
    Real(io, s, "Scale", 1.0, set.divisor, save);
    (void)io.UpdateParamBOOL(s, "ScaleRegularize", 0, &set.normalise, save);
    (void)io.UpdateParamBOOL(s, "CheckThresholdMin", 0, &p.useDark, save);
    Real(io, s, "ThresholdMin", 0.0, p.dark, save);
    Real(io, s, "ThresholdMinBuf", 0.0, p.darkBuf, save);
    (void)io.UpdateParamBOOL(s, "CheckThresholdMax", 0, &p.useHigh, save);
    Real(io, s, "ThresholdMax", 255.0, p.high, save);
    Real(io, s, "ThresholdMaxBuf", 0.0, p.highBuf, save);
    (void)io.UpdateParamBOOL(s, "CheckBrighter", 0, &p.useBrighter, save);
    Real(io, s, "Brighter", 100.0, p.brighter, save);
}

int ReadSide(ImageDialogCore& io, const std::string& section, int def) {
    int side = def;
    (void)io.UpdateParam(section, "R", def, side, 0);
    return side;
}

// Keys name the column first while At takes the row first, hence the swapped arguments. Cells
// outside the block keep what the caller put there, which is why the version 4 path clears its
// kernel beforehand.
void ReadBlock(ImageDialogCore& io, const std::string& section, int side, int o, CustomFilterSet& set) {
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            double w = 0.0;
            Real(io, section, CustomFilterFile::CellKey(c, r), 0.0, w, 0);
            set.At(o + r, o + c) = w;
        }
}

CustomFilterFile::Outcome Refuse() {
    (void)ShowMessage(CustomFilterFile::kRefused, MB_OK | MB_ICONWARNING);
    return CustomFilterFile::Outcome::Refused;
}

}  // namespace

// Puts weight 1 on the centre cell, row 4 and column 4 counted from 0.
CustomFilterSet CustomFilterSet::Default() {
    CustomFilterSet s;
    s.At(4, 4) = 1.0;
    s.protection.brighter = 0.0;
    return s;
}

// Column 3 and row 7 give "A003007". The registry code of the model builds its value names from
// the same keys, so a change here affects stored settings as well as files.
std::string CustomFilterFile::CellKey(int column, int row) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "A%03d%03d", column, row);
    return buf;
}

// Does not advance the counter, so the same name is offered until SaveConfirmed is called.
std::string CustomFilterFile::DefaultSaveName() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "filter%d.txt", g_saveCounter);
    return buf;
}

void CustomFilterFile::SaveConfirmed() { ++g_saveCounter; }

// Returns an Outcome that tells a caller which layout was read, or whether the file was written,
// refused or ignored.
CustomFilterFile::Outcome CustomFilterFile::Update(ImageDialogCore& io, const std::string& path,
                                                   CustomFilterRecords& sets, int save) {
    io.SetParameterFile(path);
    struct Clear {
        ImageDialogCore& io;
        // Resets the parameter file on each way out, the early refusals included, so later calls
        // on io do not go on using this path.
        ~Clear() { io.SetParameterFile({}); }
    } clear{io};

    if (save) {
        // A value that cannot be stored fails the whole file (WriteParamFile).
        const bool written = io.WriteParamFile(path, [&] {
            (void)io.SetParamFileProperty(kFileId, kFileVersion);
            for (std::size_t i = 0; i < 4; ++i) {
                CustomFilterSet& set = sets.records[i];
                const std::string section = kSections[i];
                int side = CustomFilterSet::kSide;
                (void)io.UpdateParam(section, "R", CustomFilterSet::kSide, side, 1);
                for (int r = 0; r < CustomFilterSet::kSide; ++r)
                    for (int c = 0; c < CustomFilterSet::kSide; ++c)
                        (void)io.UpdateParam(section, CellKey(c, r), 0.0, set.At(r, c), 1);
                Settings(io, section, set, 1);
            }
            return true;
        });
        return written ? Outcome::Written : Outcome::NotWritten;
    }

    std::string id, version, owner;
    io.GetParamFileProperty(id, version, owner);
    const double v = LeadingReal(version);
    // A newer version than 5 is refused with a message, since its layout is not known here.
    if (owner != "Lumivex" || id != kFileId || v > 5.0) return Refuse();

    // Comparing doubles for equality works here because 5.0 and 4.0 are exactly representable.
    if (v == 5.0) {
        int sides[4];
        // The four sides are checked before a weight is read, so one bad side refuses the whole
        // file.
        for (std::size_t i = 0; i < 4; ++i) {
            sides[i] = ReadSide(io, kSections[i], CustomFilterSet::kSide);
            if (!SideFits(sides[i])) return Refuse();
        }
        std::array<CustomFilterSet, 4> read = sets.records;
        for (std::size_t i = 0; i < 4; ++i) {
            ReadBlock(io, kSections[i], sides[i], Offset(sides[i], false), read[i]);
            Settings(io, kSections[i], read[i], 0);
        }
        sets.records = read;
        return Outcome::ReadV5;
    }
    // This layout holds a single kernel, with side 5 as the default. It starts from the current
    // set, so protection settings, which the layout does not carry, are kept, and the result goes
    // to the current set and the four records alike.
    if (v == 4.0) {
        const int side = ReadSide(io, "ARRAY", 5);
        if (!SideFits(side)) return Refuse();
        CustomFilterSet working = sets.current;
        working.kernel.fill(0.0);
        ReadBlock(io, "ARRAY", side, Offset(side, true), working);
        Real(io, "Scale", "Scale", 1.0, working.divisor, 0);
        (void)io.UpdateParamBOOL("Scale", "Regularize", 0, &working.normalise, 0);
        sets.current = working;
        sets.records.fill(working);
        return Outcome::ReadV4;
    }
    // Reached for versions such as 3, or 0 from an unreadable number: nothing changes and no
    // message appears.
    return Outcome::Ignored;
}

}  // namespace lumivex::dlg
