/*
 * Turns the photo list into delimited text, a title line followed by one line per row. The
 * settings come from the registry, where the separator may be stored as a word, and BuildCopyText
 * puts that separator between the shown columns. Titles and values go through the same quoting
 * step on the way out.
 */
#include "qorthm/ThumbCopy.h"

#include "qorthm/PhotoInfo.h"

#include "qorreg/Registry.h"

#include <cctype>

namespace lumivex::thumb {

namespace {

const char* const kSection = "Dialog\\Environment";

std::string Field(const std::string& value, const CopySettings& s) {
    // Quotes go only around a value that contains the separator, and inner quotes are doubled:
    // with a comma, a "b", c becomes "a ""b"", c".
    if (!s.quote || s.separator.empty() || value.find(s.separator) == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string SeparatorOf(const std::string& stored) {
    std::string lower = stored;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "comma") return ",";
    if (lower == "tab") return "\t";
    if (lower == "space") return " ";
    // Anything other than the three words is taken as the separator itself, in its stored case.
    return stored;
}

CopySettings ReadCopySettings() {
    CopySettings s;
    int quote = 0, full = 0;
    (void)CRegistry::Read(kSection, "ClipCopy_Quote", 0, &quote, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "ClipCopy_FullPath", 0, &full, CRegistry::TYPE_BOOL);
    std::string stored;
    (void)CRegistry::Read(kSection, "ClipCopy_InsertChar", "tab", stored);
    s.quote = quote != 0;
    s.fullPath = full != 0;
    s.separator = SeparatorOf(stored);
    return s;
}

std::string BuildCopyText(const CPhotoInfo& info, const CopySettings& s, int english) {
    std::vector<const tagPhotoInfoColumn*> shown;
    for (int i = 0; i < info.m_nColumnCount && i < kPhotoInfoColumnCount; ++i) {
        const int index = info.m_aColumnOrder[static_cast<std::size_t>(i)];
        if (index < 0 || index >= kPhotoInfoColumnCount) continue;
        const tagPhotoInfoColumn& c = PhotoInfoColumns()[static_cast<std::size_t>(index)];
        // Collected once in display order, so titles and values line up.
        if (c.nShow == 1) shown.push_back(&c);
    }
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i) text += s.separator;
        text += Field(english ? shown[i]->pszEnglish : shown[i]->pszJapanese, s);
    }
    text += "\r\n";
    std::string prefix;
    if (s.fullPath) {
        prefix = info.m_strFolder;
        // A slash is added only where the folder doesn't end in one: /a/b becomes /a/b/, while /
        // stays as it is.
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
    }
    const int rows = static_cast<int>(info.m_aData.size());
    for (int row = 0; row < rows; ++row) {
        const int entry = info.EntryAt(row);
        if (entry < 0) continue;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i) text += s.separator;
            std::string value = info.GetInfoText(entry, shown[i]->nId, 0, 0, english, 1);
            // The folder is added before quoting, so a separator in the path also puts quotes
            // round the whole name.
            if (shown[i]->nId == PhotoInfoColumn::kName) value = prefix + value;
            text += Field(value, s);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace lumivex::thumb
