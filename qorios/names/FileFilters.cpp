// The front's filter texts and the extension rules of its file-name dialogs.
#include "qorios/FileFilters.h"

#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/FileFilter.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace lumivex {

namespace {

// Builds the filter strings of the open, save and movie dialogs from numbered text pieces, and
// judges names typed for saving against them. The filters are joined here, split again by
// ParseFilterText and looked up by extension, while CanWriteFileType decides which save formats
// count. Entry numbers come in two kinds: lookups by position start at 0, but the remembered and
// proposed save entries start at 1 and refer to the whole save filter, even where the dialog
// offers fewer entries. CFileFilter turns the same strings into a list of entries with a selection
// kept in the registry.
const std::map<int, std::string>& Texts() {
    // Built on the first call and kept for the whole run, so the references FileFrontText hands
    // out stay valid. Filter pieces end in "|" so that they can be joined; the piece that closes
    // an image filter ends in "||".
    static const std::map<int, std::string> texts{
        {3100,
         "すべてのファイル(*.*)|*.*|ARWファイル(*.arw)|*.arw;*.ARW|BMP/"
         "DIBファイル(*.bmp,*.dib)|*.bmp;*.BMP;*.dib;*.DIB|Bitranファイル(*.ccd,*.drk,*.flt,*.fdk)|*.ccd;*.CCD;*.drk;*."
         "DRK;*.flt;*.FLT;*.fdk;*.FDK|CRW/CR2/CR3ファイル(*.crw,*.cr2,*.cr3)|*.crw;*.CRW;*.cr2;*.CR2;*.cr3;*.CR3|"},
        {3101,
         "DNGファイル(*.dng)|*.dng;*.DNG|FITSファイル(*.fts,*.fit,*.fits)|*.fts;*.FTS;*.fit;*.FIT;*.fits;*.FITS|"},
        {3102,
         "GIFファイル(*.gif)|*.gif;*.GIF|JPEGファイル(*.jpg,*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG|MRWファイル(*.mrw)|*.mrw;"
         "*.MRW|Mutohファイル(*.mtf,*.bin)|*.mtf;*.MTF;*.bin;*.BIN|NEFファイル(*.nef)|*.nef;*.NEF|ORFファイル(*.orf)|*."
         "orf;*.ORF|PEFファイル(*.pef)|*.pef;*.PEF|PNGファイル(*.png)|*.png;*.PNG|RAFファイル(*.raf)|*.raf;*.RAF|"},
        {3103,
         "SBIGファイル(*.sbig,*.st*,*.237,*.255,*.[rgb])|*.sbig;*.SBIG;*.st*;*.ST*;*.237;*.255;*.r;*.R;*.g;*.G;*.b;*."
         "B|"},
        {3104, "TIFFファイル(*.tif,*.tiff)|*.tif;*.tiff;*.TIF;*.TIFF||"},
        {3105,
         "ARWファイル(*.arw)|*.arw;*.*|BMP/"
         "DIBファイル(*.bmp,*.dib)|*.bmp;*.*|Bitranファイル(*.ccd,*.drk,*.flt,*.fdk)|*.ccd;*.*|CRW/CR2/"
         "CR3ファイル(*.crw,*.cr2,*.cr3)|*.crw;*.cr2;*.cr3;*.*|"},
        {3106, "DNGファイル(*.dng)|*.dng;*.*|FITSファイル(*.fts,*.fit,*.fits)|*.fts;*.*|"},
        {3107,
         "GIFファイル(*.gif)|*.gif;*.*|JPEGファイル(*.jpg,*.jpeg)|*.jpg;*.*|MRWファイル(*.mrw)|*.mrw;*.*|Mutohファイル("
         "*.mtf,*.bin)|*.mtf;*.*|NEFファイル(*.nef)|*.nef;*.*|ORFファイル(*.orf)|*.orf;*.*|PEFファイル(*.pef)|*.pef;*.*"
         "|PNGファイル(*.png)|*.png;*.*|RAFファイル(*.raf)|*.raf;*.*|"},
        {3108, "SBIGファイル(*.st*,*.sbig,*.237,*.255,*.[rgb])|*.sbig;*.*|"},
        {3109, "TIFFファイル(*.tif,*.tiff)|*.tif;*.*||"},
        {3110, "BMP/DIBファイル(*.bmp,*.dib)|*.bmp;*.BMP;*.dib;*.DIB|"},
        {3111, "FITSファイル(*.fts,*.fit,*.fits)|*.fts;*.FTS;*.fit;*.FIT;*.fits;*.FITS|"},
        {3112,
         "GIFファイル(*.gif)|*.gif;*.GIF|JPEGファイル(*.jpg,*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG|Mutoh "
         "MTFファイル(*.mtf)|*.mtf;*.MTF|Mutoh BINファイル(*.bin)|*.bin;*.BIN|PNGファイル(*.png)|*.png;*.PNG|"},
        {3113,
         "SBIGファイル(*.sbig,*.st*,*.237,*.255,*.[rgb])|*.sbig;*.SBIG;*.st*;*.ST*;*.237;*.255;*.r;*.R;*.g;*.G;*.b;*."
         "B|"},
        {3114, "TIFFファイル(*.tif,*.tiff)|*.tif;*.TIF;*.tiff;*.TIFF||"},
        {3117, "すべてのファイル(*.*)|*.*|RAWファイル(*.raw)|*.raw;*.RAW||"},
        {3118, "すべてのファイル(*.*)|*.*|PhotoCDファイル(*.pcd)|*.pcd||"},
        {3138, "すべてのファイル(*.*)|*.*|Fitsファイル(*.fts,*.fit,*,fits)|*.fts;*.fit;*.fits||"},
        {3145,
         "AVIファイル(*.avi)|*.avi|MPEGファイル(*.mpg,*.mpeg)|*.mpg;*.mpeg|MP4ファイル(*.mp4)|*.mp4|MOVファイル(*.mov;*"
         ".qt)|*.mov;*.qt|WMVファイル(*.wmv)|*.wmv|MTSファイル(*.mts;*.m2ts)|*.mts;*.m2ts|SERファイル(*.ser)|*.ser|"},
        {3115, "画像ファイルを開く"},
        {3116, "画像ファイルの保存"},
        {3134, "すべての画像ファイル"},
        {3164, "保存するファイル名を指定してください。"},
        {3165, "指定されたファイル形式では保存できません。"},
        {3166, "保存するファイルの形式を特定できません。"},
        {3171, "指定形式で画像ファイルを開く"},
        {3175, "動画ファイルを開く"},
        {3176, "すべての動画ファイル"},
    };
    return texts;
}

// Changes ASCII letters alone, whatever the locale, so the bytes of UTF-8 Japanese text pass
// through untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads b for as long as a lasts.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithText(std::string_view s, std::string_view tail) {
    // The size test must come first: without it the unsigned subtraction would wrap for a text
    // shorter than the tail.
    return s.size() >= tail.size() && SameText(s.substr(s.size() - tail.size()), tail);
}

bool AllDigits(std::string_view s) {
    // An empty text is not a number, although all_of alone would say yes to it.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept: an empty list gives one empty part, and a trailing ";" gives an empty last
// one.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = list.find(';', start);
        parts.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// The text after each pattern's first "*" (".arw", ".st*", ".*").
std::vector<std::string> EntryPatterns(const std::string& filter, int index) {
    const auto pairs = ParseFilterText(filter);
    std::vector<std::string> out;
    // The index starts at 0 here; outside the filter the result is empty, which callers treat as
    // an entry without patterns.
    if (index < 0 || static_cast<std::size_t>(index) >= pairs.size()) return out;
    for (const auto& p : Split(pairs[static_cast<std::size_t>(index)].pattern)) {
        const std::size_t star = p.find('*');
        // Only the first star goes, so "*.st*" becomes ".st*" and a star still in the result marks
        // a wildcard. Patterns without a star are left out.
        if (star != std::string::npos) out.push_back(p.substr(star + 1));
    }
    return out;
}

// Both ends are included, and the order of the ids matters: the last piece carries the closing
// "||". An id without a text adds nothing.
std::string Joined(int first, int last) {
    std::string s;
    for (int id = first; id <= last; ++id) s += FileFrontText(id);
    return s;
}

int ReadIoInt(const char* name, int def) {
    // Preset, so that the default also holds when the read leaves v alone, as its result is
    // ignored.
    int v = def;
    (void)CRegistry::Read("IO", name, def, &v, CRegistry::TYPE_INT);
    return v;
}

}  // namespace

const std::string& FileFrontText(int id) {
    static const std::string none;
    const auto it = Texts().find(id);
    return it == Texts().end() ? none : it->second;
}

// In the given-format filter (3105 to 3109) each entry also lists "*.*", so files with foreign
// extensions stay visible and the chosen entry tells the format.
std::string OpenImageFilter(int asGivenFormat) { return asGivenFormat ? Joined(3105, 3109) : Joined(3100, 3104); }

std::string SaveImageFilter() { return Joined(3110, 3114); }

bool CanWriteFileType(int type) {
    if (!CZylImageIO::IsFileFormatSaveable(type)) return false;
    // The Mutoh formats need a registered writer besides being saveable, so the answer for them
    // depends on whether writeMutoh is set at the time of the call.
    if (type == ImageFileType::kMutohMtf || type == ImageFileType::kMutohBin)
        return static_cast<bool>(GetFormatWriters().writeMutoh);
    return true;
}

std::string OfferedSaveFilter() {
    std::string offered;
    for (const auto& pair : ParseFilterText(SaveImageFilter())) {
        // An entry's type is that of its first pattern.
        std::string first = pair.pattern.substr(0, pair.pattern.find(';'));
        if (first.rfind("*", 0) == 0) first.erase(0, 1);
        // GetFileType wants a file name, so "*.bmp" is tested as "a.bmp".
        if (!CanWriteFileType(CZylImageIO::GetFileType("a" + first))) continue;
        offered += pair.name + "|" + pair.pattern + "|";
    }
    // Each pair already ends in "|"; this one more makes the closing "||".
    return offered + "|";
}

std::string MovieFilter() {
    const std::string& movies = FileFrontText(3145);
    std::string all;
    // Gathers the patterns of all entries into one, "*.avi;*.mpg;*.mpeg;...", which becomes the
    // first entry, ahead of the single formats.
    for (const auto& pair : ParseFilterText(movies)) {
        if (!all.empty()) all += ';';
        all += pair.pattern;
    }
    return FileFrontText(3176) + "|" + all + "|" + movies;
}

// Takes the extension without its dot and returns the first matching entry, counted from 0, or -1.
// Wildcards are compared as plain text: "st7" does not find "*.st*".
int GetFilterIndex(const std::string& filter, std::string_view extension) {
    const auto pairs = ParseFilterText(filter);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (auto p : Split(pairs[i].pattern)) {
            if (p.rfind("*.", 0) == 0) p.erase(0, 2);
            if (SameText(p, extension)) return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns 1 and sets extension, dot included, when the name should get the entry's extension;
// returns 0 and leaves extension alone when the name can stay or the entry has none to give. With
// the FITS entry "m31.FIT" stays, while "m31.txt" yields ".fts".
int FilterIndexToExt(const std::string& filter, const std::string& name, int index, std::string& extension) {
    const auto patterns = EntryPatterns(filter, index);
    if (patterns.empty()) return 0;
    // A pattern that still holds a star cannot serve as an extension; the SBIG entry therefore
    // gives ".sbig", and "*.*" gives nothing.
    const auto firstPlain = std::find_if(patterns.begin(), patterns.end(),
                                         [](const std::string& p) { return p.find('*') == std::string::npos; });
    auto choose = [&] {
        if (firstPlain == patterns.end()) return 0;
        extension = *firstPlain;
        return 1;
    };
    // An empty name is how callers ask for the entry's own extension without any check of a name.
    if (name.empty()) return choose();
    for (const auto& p : patterns) {
        if (p.find('*') == std::string::npos && EndsWithText(name, p)) return 0;
    }
    std::string ext = CZylImageIO::GetExtension(name);
    if (!ext.empty()) ext.erase(0, 1);
    // A digits-only extension (".123", an SBIG frame number) is kept.
    if (AllDigits(ext)) return 0;
    return choose();
}

bool SaveExtensionMatches(const std::string& filter, int index, std::string_view typed) {
    std::string ext(typed);
    if (ext.empty() || ext.front() != '.') ext.insert(0, 1, '.');
    for (const auto& p : EntryPatterns(filter, index)) {
        // With a wildcard just the part before the star counts: for ".st*" the star is at 3, so
        // ".st7" matches on ".st", while ".s" is too short.
        const std::size_t star = p.find('*');
        if (star == std::string::npos) {
            if (SameText(ext, p)) return true;
        } else if (ext.size() >= star &&
                   SameText(std::string_view(ext).substr(0, star), std::string_view(p).substr(0, star))) {
            return true;
        }
    }
    // A lone dot and digits-only extensions such as ".001" go with every entry, even one outside
    // the filter.
    return ext.size() < 2 || AllDigits(std::string_view(ext).substr(1));
}

// Returns the id of the message to show, or 0 when the name can be saved: 3166 if its type is
// unknown, 3165 if the type is known but cannot be written.
int SaveNameRefusal(std::string_view name) {
    const int type = CZylImageIO::GetFileType(name);
    if (type == 0) return 3166;
    return CanWriteFileType(type) ? 0 : 3165;
}

// The steps run in a fixed order: a missing name, a missing extension, a foreign extension, an
// existing file, the type. entry counts from 0 within the filter passed in, so the two must belong
// together.
SaveNameCheck CheckSaveDialogName(const std::string& filter, int entry, const std::string& typed) {
    SaveNameCheck check;
    const std::string name = CZylImageIO::GetFileName(typed);
    if (name.empty()) return {SaveNameCheck::kStayWithMessage, 3164, typed};
    std::string path = typed;
    std::string ext = CZylImageIO::GetExtension(path);
    if (ext.empty()) {
        std::string entryExt;
        if (FilterIndexToExt(filter, "", entry, entryExt)) {
            CZylImageIO::SetExtension(path, entryExt);
            // The completed name goes back to the dialog instead of being accepted at once: "m31"
            // with the FITS entry returns as "m31.fts".
            return {SaveNameCheck::kStayWithName, 0, path};
        }
    } else if (!SaveExtensionMatches(filter, entry, ext)) {
        std::string entryExt;
        // A foreign extension gives way to the entry's without a further stop; the checks below
        // then see the new path.
        if (FilterIndexToExt(filter, "", entry, entryExt)) CZylImageIO::SetExtension(path, entryExt);
    }
    check.path = path;
    // Asked before the type is judged, so a path returned with kAskOverwrite has not yet been
    // through CheckSaveDialogType.
    if (CZylImageIO::IsFileExist(path)) {
        check.action = SaveNameCheck::kAskOverwrite;
        return check;
    }
    return CheckSaveDialogType(path);
}

SaveNameCheck CheckSaveDialogType(const std::string& path) {
    const int refusal = SaveNameRefusal(path);
    if (refusal) return {SaveNameCheck::kStayWithMessage, refusal, path};
    return {SaveNameCheck::kAccept, 0, path};
}

std::string OverwriteQuestion(const std::string& path) { return path + " は既に存在しています。\n上書きしますか?"; }

// Counts from 1: "fts" is found at position 1, after BMP, which gives 2. Not found (-1) would give
// 0.
int DefaultSaveFilterIndex() { return 1 + GetFilterIndex(SaveImageFilter(), "fts"); }

namespace {

// The type of a save entry (1-based in the whole save filter): that of its
// first pattern; 0 outside the filter.
int SaveEntryType(int index) {
    const auto pairs = ParseFilterText(SaveImageFilter());
    // The registry can hold any number, so the range is checked before it becomes an index.
    if (index < 1 || index > static_cast<int>(pairs.size())) return 0;
    const std::string& patterns = pairs[static_cast<std::size_t>(index - 1)].pattern;
    std::string first = patterns.substr(0, patterns.find(';'));
    if (first.rfind('*', 0) == 0) first.erase(0, 1);
    return CZylImageIO::GetFileType("a" + first);
}

// The remembered save entry, or the default one when the remembered entry
// is one the front cannot write now (a Mutoh entry kept by an older run).
int RememberedSaveEntry() {
    const int remembered = ReadIoInt("SaveFilterIndex", DefaultSaveFilterIndex());
    return CanWriteFileType(SaveEntryType(remembered)) ? remembered : DefaultSaveFilterIndex();
}

}  // namespace

std::string ProposedSaveName(const std::string& proposal) {
    std::string name = proposal;
    if (CanWriteFileType(CZylImageIO::GetFileType(name))) return name;
    std::string ext;
    // The remembered entry counts from 1, FilterIndexToExt from 0: entry 2 is looked up at 1 and
    // gives ".fts".
    if (FilterIndexToExt(SaveImageFilter(), "", RememberedSaveEntry() - 1, ext)) CZylImageIO::SetExtension(name, ext);
    return name;
}

int ProposedSaveFilterIndex(const std::string& proposal) {
    std::string ext = CZylImageIO::GetExtension(proposal);
    if (!ext.empty()) ext.erase(0, 1);
    const int found = ext.empty() ? -1 : GetFilterIndex(SaveImageFilter(), ext);
    // An entry found for the proposal's extension wins if it can be written: "a.jpg" is found at 3
    // and gives 4. Otherwise the remembered entry is used.
    return found >= 0 && CanWriteFileType(SaveEntryType(found + 1)) ? found + 1 : RememberedSaveEntry();
}

// Translates an entry of the whole save filter into its place in the offered one, both counted
// from 1; 0 means out of range or not offered.
int OfferedSaveIndex(int index) {
    const auto pairs = ParseFilterText(SaveImageFilter());
    if (index < 1 || index > static_cast<int>(pairs.size())) return 0;
    const auto offered = ParseFilterText(OfferedSaveFilter());
    // Matched by name because positions shift when entries are left out: with both Mutoh entries
    // missing and the rest offered, PNG moves from 7 to 5.
    const std::string& name = pairs[static_cast<std::size_t>(index - 1)].name;
    for (std::size_t i = 0; i < offered.size(); ++i)
        if (offered[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

const std::string& GetReadFileDialogTitle(int asGivenFormat) { return FileFrontText(asGivenFormat ? 3171 : 3115); }

// Returns the filter with the names of the registry values for its entry and its folder. Selectors
// 12 to 14 ignore purpose and asGivenFormat; the others share one entry value, and purpose changes
// just the folder.
OpenImageSettings OpenImageSettingsFor(int typeSelector, int purpose, int asGivenFormat) {
    switch (typeSelector) {
        case 12: return {FileFrontText(3138), "OpenFilterIndexUSFits", "FileIODirUSFits"};
        case 13: return {FileFrontText(3118), "OpenFilterIndexPcd", "FileIODirPcd"};
        case 14: return {FileFrontText(3117), "OpenFilterIndexByteImage", "FileIODirByteImage"};
        default: break;
    }
    const char* folder = purpose == 1   ? "FileOpenDir_Dark"
                         : purpose == 2 ? "FileOpenDir_Flat"
                         : purpose == 3 ? "FileOpenDir_PixelMapping"
                                        : "FileOpenDir";
    return {OpenImageFilter(asGivenFormat), "OpenFilterIndex", folder};
}

int GivenFormatType(const std::string& patternList) {
    const std::size_t star = patternList.find('*');
    if (star == std::string::npos) return 0;
    const std::size_t end = patternList.find(';', star);
    // Cuts out the first pattern after its star: in "*.arw;*.*" the star is at 0 and the ";" at 5,
    // so 4 characters, ".arw", remain and "x.arw" is typed.
    const std::string first =
        patternList.substr(star + 1, end == std::string::npos ? std::string::npos : end - star - 1);
    return CZylImageIO::GetFileType("x" + first);
}

std::string FileDialogStartFolder(const std::string& folderValue) {
    std::string folder;
    (void)CRegistry::Read("IO", folderValue, "", folder);
    return folder.empty() ? CZylImageIO::GetMyDocumentPath() : folder;
}

const char* FileDialogPositionSection(int open) { return open ? "Dialog\\FileOpen" : "Dialog\\FileSave"; }

bool PathFitsBuffer(const std::string& path, int size) {
    // A size of 0 or less means there is no limit.
    if (size <= 0) return true;
    // UTF-16 units: one per character below U+10000, two above (four-byte
    // UTF-8 sequences).
    std::int64_t units = 0;
    for (const unsigned char c : path) {
        // Counts every byte that starts a character; the next test adds the second unit for
        // four-byte ones. A three-byte kana thus counts 1, an emoji 2.
        if ((c & 0xC0) != 0x80) ++units;
        if ((c & 0xF8) == 0xF0) ++units;
    }
    // Strictly less, to leave room for the terminating null: 259 units fit a size of 260, 260 do
    // not.
    return units < size;
}

// A typed name starting with "/" replaces the folder, any other is put below it. Trailing slashes
// are cut, but a lone "/" stays: "/data" with "raw/" gives "/data/raw".
SaveFolderCheck CheckSaveFolderName(const std::string& folder, const std::string& typed) {
    if (typed.empty()) return {SaveFolderCheck::kStayWithMessage, "", "保存するフォルダ名を指定してください。"};
    std::string path =
        typed.front() == '/' ? typed : folder + (folder.empty() || folder.back() != '/' ? "/" : "") + typed;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (CZylImageIO::IsDirectoryExist(path))
        return {SaveFolderCheck::kAskExisting, path,
                path + " は既に存在しています。\nこのフォルダ内にコピーしますか？"};
    return {SaveFolderCheck::kCreate, path, ""};
}

std::string SaveFolderCreateFailure(const std::string& path) { return "フォルダ " + path + " を作成できません。"; }

}  // namespace lumivex

// --- CFileFilter ---

void CFileFilter::Init(int forOpen, int excludeSbigMutoh) {
    entries_.clear();
    // When opening, entry 0 stands for all images. IsExtensionNum and GetExtensionNum rely on this
    // by treating 0 as no particular format.
    if (forOpen) entries_.push_back({lumivex::FileFrontText(3134), {".*"}, {0}});
    const std::string filter = forOpen ? lumivex::OpenImageFilter(0) : lumivex::OfferedSaveFilter();
    for (const auto& pair : lumivex::ParseFilterText(filter)) {
        CEnumExt e{pair.name, {}, {}};
        std::size_t start = 0;
        const std::string& list = pair.pattern;
        while (start <= list.size()) {
            const std::size_t end = list.find(';', start);
            std::string p = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            p.erase(0, std::min<std::size_t>(2, p.size()));
            // Taken before the star is removed: "st*" is kept as "st" with length 3, and a length
            // above the text's own marks a prefix for IsExtensionNum.
            e.m_Length.push_back(static_cast<int>(p.size()));
            p.erase(std::remove(p.begin(), p.end(), '*'), p.end());
            e.m_Ext.push_back(p);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // Drops the "*.*" entry of the open filter, whose pattern is empty once the star is gone;
        // entry 0 takes its place.
        if (e.m_Ext.empty() || e.m_Ext.front().empty()) continue;
        if (!forOpen && excludeSbigMutoh) {
            std::string lower = e.m_Name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (lower.find("sbig") != std::string::npos || lower.find("mutoh") != std::string::npos) continue;
        }
        entries_.push_back(std::move(e));
    }
}

const CEnumExt& CFileFilter::GetEntry(int index) const {
    if (index < 0 || index >= GetExtCount()) throw std::invalid_argument("filter entry out of range");
    return entries_[static_cast<std::size_t>(index)];
}

// A negative index gives an empty name, but one past the end still throws through GetEntry.
std::string CFileFilter::GetExtName(int index) const { return index < 0 ? std::string() : GetEntry(index).m_Name; }

// Returns 1 for a match, 0 for none and -1 for entry 0. The extension comes without a dot and case
// counts: "fts" and "FTS" are both listed, "Fts" matches neither.
int CFileFilter::IsExtensionNum(int entry, const std::string& extension) const {
    if (entry == 0) return -1;
    const CEnumExt& e = GetEntry(entry);
    for (std::size_t i = 0; i < e.m_Ext.size(); ++i) {
        const std::string& x = e.m_Ext[i];
        const bool prefix = static_cast<std::size_t>(e.m_Length[i]) > x.size();
        if (!prefix && x == extension) return 1;
        if (prefix && extension.size() >= x.size() && extension.compare(0, x.size(), x) == 0) return 1;
    }
    return 0;
}

int CFileFilter::GetExtensionNum(const std::string& extension) const {
    // Starts at 1 because 0 is the answer for no match; the first matching entry wins.
    for (int i = 1; i < GetExtCount(); ++i) {
        if (IsExtensionNum(i, extension) == 1) return i;
    }
    return 0;
}

std::string CFileFilter::GetSelectedExtension() const {
    // Checked here because Init can rebuild the list without touching selected_.
    if (selected_ < 0 || selected_ >= GetExtCount()) return {};
    return entries_[static_cast<std::size_t>(selected_)].m_Ext.front();
}

void CFileFilter::LoadSelectedExtension(const std::string& section) {
    if (section.empty()) return;
    std::string ext;
    (void)CRegistry::Read(section, "SelectedExtension", "", ext);
    // The choice is stored as an extension, not a number, so it survives a list with other
    // entries. The ".*" of entry 0 matches no format and so leads back to 0.
    selected_ = GetExtensionNum(ext);
}

void CFileFilter::SaveSelectedExtension(const std::string& section) const {
    // A choice that cannot be remembered only costs the next dialog its
    // preselection.
    (void)CRegistry::Write(section, "SelectedExtension", GetSelectedExtension());
}
