/*
 * Reads the text description of a star catalogue: a header of key=value lines, an empty line, then
 * one line per data file. Read checks that the header is complete before it accepts file lines,
 * and finally stores the folder that GSC::Search puts in front of the file names. Entries keep the
 * order of the text, which Search depends on. Header fields are filled as they are met, so after a
 * false result the object may be half set and should not be used.
 */
#include "qorimp/GscCatalog.h"

#include "qorios/ZylFile.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <strings.h>

namespace {

// Strips spaces and tabs but no carriage return, which is why Read removes that first.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The value's leading integer, 0 when it has none (as the program's old
// string-to-integer conversion answers).
int LeadingInt(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }

bool Is(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

// Three fields each ending at a comma that is not the first character of
// what remains, then something after the third comma.
bool SplitEntry(const std::string& line, CGscFile& out) {
    std::string rest = line;
    std::string field[3];
    for (int i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        if (comma == std::string::npos || comma == 0) return false;
        field[i] = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
    }
    if (rest.empty()) return false;
    out.strDataFile = Trim(field[0]);
    out.strIndexFile = Trim(field[1]);
    out.nMagnitude = LeadingInt(field[2]);
    // Conversion stops at the first character that is no digit, so further commas do no harm:
    // "a.dat,a.idx,1200,5,x" gives 1200 and 5.
    out.nExtra = LeadingInt(rest);
    return true;
}

}  // namespace

CGscFile::~CGscFile() = default;

CGscDescription::~CGscDescription() { RemoveAll(); }

void CGscDescription::RemoveAll() {
    while (!arrFiles.empty()) arrFiles.pop_back();
}

bool CGscDescription::Read(const std::string& path) {
    CZylFile file;
    if (!file.Open(path, CZylFile::modeRead | CZylFile::typeText)) return false;
    std::string line;
    bool first = true;
    bool more = false;
    // Header section, up to the first empty line or the end of the file.
    while ((more = file.ReadString(line) != 0)) {
        // With CRLF line ends a blank line would arrive as a lone carriage return and never close
        // the header.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 mark would stick to the first key.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (line.empty()) break;
        if (line[0] == '#') continue;
        const auto eq = line.find('=');
        // A line without an equals sign fails the whole read, while one that starts with it is
        // merely skipped.
        if (eq == std::string::npos) return false;
        if (eq == 0) continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (key.empty() || value.empty()) return false;
        // Keys match in any letter case and unknown ones are ignored; the FormatType values must
        // match exactly.
        if (Is(key, "FileVersion")) {
            nFileVersion = LeadingInt(value);
        } else if (Is(key, "Name")) {
            strName = value;
        } else if (Is(key, "LocalName")) {
            strLocalName = value;
        } else if (Is(key, "FormatType")) {
            if (value == "GSC") {
                nFormatType = GSC;
            } else if (value == "TYCHO") {
                nFormatType = TYCHO;
            } else if (value == "USNO-A2.0") {
                nFormatType = USNO_A20;
            } else {
                return false;
            }
        } else if (Is(key, "ID")) {
            strId = value;
        } else if (Is(key, "MinMag")) {
            // Stored in hundredths; a magnitude whose hundredths do not fit
            // is no catalogue's.
            const long long hundredths = static_cast<long long>(LeadingInt(value)) * 100;
            if (hundredths > std::numeric_limits<int>::max() || hundredths < std::numeric_limits<int>::min())
                return false;
            nMinMag = static_cast<int>(hundredths);
        } else if (Is(key, "LabelFormat")) {
            strLabelFormat = value;
        }
    }
    // MinMag has a lower bound here too: -999 is stored as -99900 and passes, -1000 becomes
    // -100000 and is refused.
    if (nFileVersion < 2 || nFormatType < 0 || strId.empty() || strName.empty() || strLocalName.empty() ||
        strLabelFormat.empty() || nMinMag < -99999)
        return false;
    nFileCount = 0;
    // more is true if an empty line ended the header and false at the end of the file, where no
    // entries can follow.
    if (more) {
        while (file.ReadString(line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto entry = std::make_unique<CGscFile>();
            // One bad line discards the entries. An empty line counts as bad, since it has no
            // comma.
            if (!SplitEntry(line, *entry)) {
                RemoveAll();
                return false;
            }
            arrFiles.push_back(std::move(entry));
            ++nFileCount;
        }
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    strFolder = full.parent_path().string();
    // Search joins folder and file name directly, so the slash must be there.
    if (strFolder.empty() || strFolder.back() != '/') strFolder += '/';
    return true;
}
