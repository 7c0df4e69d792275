/*
 * Loads a file of fixed-length records into memory and finds the one valid for an object at a
 * given Julian date. A record starting with C or M opens an object, and the "+" records after it
 * belong to the same object. Records and classes are parallel lists, while the index holds the
 * record number of each object's first record, so every edit has to keep the three in step.
 * OpenElementFile has to succeed first, because AddObject and ModifyObject read the file again
 * through the path it stores.
 */
#include "qordcm/SmallBody.h"

#include "AstroDate.h"
#include "TextRules.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using lumivex::dcm::IsBlank;
using lumivex::dcm::SameIgnoringCase;

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A NUL counts as blank too, and a length of zero gives true.
bool AllBlank(const char* text, int n) {
    for (int k = 0; k < n; ++k)
        if (!IsBlank(text[k]) && text[k] != '\0') return false;
    return true;
}

// Copies `n` characters of a column into a terminated field, blanks in
// front removed when `trim_front`.
template <std::size_t N>
void CopyField(char (&out)[N], const char* column, int n, bool trim_front) {
    int start = 0;
    if (trim_front)
        while (start < n && column[start] == ' ') ++start;
    // One place of the field is kept for the terminator. With trimming, "   AB" of 5 characters
    // gives start 3 and count 2. Blanks at the end are copied as they stand.
    const int count = std::min<int>(n - start, static_cast<int>(N) - 1);
    std::memcpy(out, column + start, count);
    out[count] = '\0';
}

bool StartsObject(char c) { return c == 'C' || c == 'M'; }

}  // namespace

CSmallBody::CSmallBody() = default;
CSmallBody::~CSmallBody() = default;

// Reads at most n characters, since the columns of a record have no terminators between them. A
// negative n reads as empty text and gives 0.
int CSmallBody::natoi(const char* text, int n) {
    return lumivex::dcm::LeadingInt(std::string_view(text, std::size_t(std::max(0, n))));
}

double CSmallBody::natof(const char* text, int n) {
    return lumivex::dcm::LeadingReal(std::string_view(text, std::size_t(std::max(0, n))));
}

// Only a blank column takes the default: a written "0" stays 0, and text without a leading number
// also gives 0.
double CSmallBody::DefaultValue(const char* text, int n, double def) {
    return AllBlank(text, n) ? def : natof(text, n);
}

// Gives '\0' for text that is empty or all blank, which GetObjectName uses as its test for an
// unfilled field.
char CSmallBody::NonSpaceFirstChar(const char* text) {
    while (*text != '\0' && IsBlank(*text)) ++text;
    return *text;
}

// Cuts one record at fixed zero-based columns. The text must reach at least 413 characters,
// because the attributes are scanned from 313 for 100 characters.
void CSmallBody::Parse(const char* t, tagCOMETELM* out, ClassText* cls) {
    tagCOMETELM el;
    el.type = t[0];
    CopyField(el.number, t + 2, 6, false);
    CopyField(el.designation, t + 9, 10, true);
    CopyField(el.name, t + 20, 30, false);
    el.reference_jd = lumivex::astro::CalcJd(natoi(t + 51, 4), natoi(t + 55, 2), natof(t + 57, 9));
    el.element[0] = natof(t + 67, 10);
    el.element[1] = natof(t + 78, 11);
    el.element[2] = natof(t + 90, 10);
    el.element[3] = natof(t + 101, 10);
    el.element[4] = natof(t + 112, 10);
    el.value[0] = DefaultValue(t + 123, 6, 2000.0);
    el.value[1] = DefaultValue(t + 130, 6, 6.0);
    el.value[2] = DefaultValue(t + 137, 5, 10.0);
    el.value[3] = DefaultValue(t + 143, 4, 0.01);
    el.value[4] = DefaultValue(t + 148, 4, 0.01);
    el.value[5] = DefaultValue(t + 153, 3, 1.0);
    CopyField(el.identifier, t + 188, 15, true);
    // A date is four digits of year, two of month and nine characters of day with its fraction:
    // "20240315.5" gives 2024, 3 and 15.5.
    auto date = [&](int column, double blank) {
        if (AllBlank(t + column, 15)) return blank;
        return lumivex::astro::CalcJd(natoi(t + column, 4), natoi(t + column + 4, 2), natof(t + column + 6, 9));
    };
    // A blank epoch falls back to the reference date, so that has to be computed before this line.
    el.epoch_jd = date(204, el.reference_jd);
    // Blank limits become -1e30 and 1e30, which leaves the record valid at any ordinary date on
    // that side.
    el.valid_from = date(220, -1e30);
    el.valid_until = date(236, 1e30);
    CopyField(el.display_name, t + 252, 60, false);
    *out = el;

    // The class: the value of the first "class=" item of the attributes.
    ClassText found{};
    const char* a = t + 313;
    const char* end = a + 100;
    while (a < end) {
        while (a < end && *a == ' ') ++a;
        if (a >= end) break;
        // The length test keeps memcmp inside the attribute columns. For "a=1;class=ABC;b=2" the
        // first item is skipped up to its ";" and the second yields "ABC".
        if (end - a >= 6 && std::memcmp(a, "class=", 6) == 0) {
            a += 6;
            int k = 0;
            while (a < end && *a != ';' && *a != ' ' && *a != '\0') {
                // Characters beyond the seventh are passed over, which leaves the zero after them
                // as terminator.
                if (k < 7) found[k++] = *a;
                ++a;
            }
            break;
        }
        while (a < end && *a != ';') ++a;
        if (a < end) ++a;  // past the ";"
    }
    *cls = found;
}

// Clearing the path as well makes AddObject return 0 until a file is opened again.
void CSmallBody::FreeAll() {
    m_records.clear();
    m_records.shrink_to_fit();
    m_classes.clear();
    m_classes.shrink_to_fit();
    m_index.clear();
    m_index.shrink_to_fit();
    m_fileName.clear();
}

int CSmallBody::OpenElementFile(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return 0;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;

    // The old table is dropped only now, so a file that can't be opened or measured leaves the
    // loaded one untouched.
    FreeAll();
    // The division rounds down, so an incomplete record at the end of the file is not read.
    const std::size_t capacity = static_cast<std::size_t>(size) / kRecordBytes;
    try {
        m_records.reserve(capacity);
        m_classes.reserve(capacity);
        m_index.reserve(capacity);
    } catch (const std::bad_alloc&) {
        FreeAll();
        return 0;
    }
    char buffer[kRecordBytes];
    char current = ' ';
    for (std::size_t k = 0; k < capacity; ++k) {
        if (std::fread(buffer, 1, kRecordBytes, file.get()) != static_cast<std::size_t>(kRecordBytes)) break;
        if (StartsObject(buffer[0])) {
            current = buffer[0];
            // The index takes the record's number before the record is appended, so the current
            // size is the right value.
            m_index.push_back(static_cast<int>(m_records.size()));
        } else if (buffer[0] != '+') {
            // Any other first character rejects the whole file and leaves the table empty, not
            // partly filled.
            FreeAll();
            return 0;
        }
        tagCOMETELM el;
        ClassText cls;
        Parse(buffer, &el, &cls);
        el.type = current;  // a "+" before any object keeps a blank type
        m_records.push_back(el);
        m_classes.push_back(cls);
    }
    m_index.shrink_to_fit();
    m_fileName = path;
    return 1;
}

// Returns a pointer into the record list, which loading, adding, modifying or deleting can
// invalidate.
const tagCOMETELM* CSmallBody::GetElement(int object, double jd) const {
    if (object < 0 || object >= GetObjectCount()) return nullptr;
    const int first = m_index[object];
    const int count = GetElementCount(object);
    if (count <= 0) return nullptr;
    // A date above 1e30 lies beyond even the open limit, and asks for the object's first record
    // whatever its period.
    if (jd > 1e30) return &m_records[first];
    // Both limits are inclusive, so where two periods share a date the earlier record wins.
    for (int k = first; k < first + count; ++k)
        if (m_records[k].valid_from <= jd && jd <= m_records[k].valid_until) return &m_records[k];
    return nullptr;
}

// Compares only the first record of each object, and the lowest object number wins among equal
// names.
int CSmallBody::FindObject(const std::string& name) const {
    for (int object = 0; object < GetObjectCount(); ++object) {
        const tagCOMETELM& el = m_records[m_index[object]];
        if (SameIgnoringCase(el.identifier, name) || SameIgnoringCase(el.name, name) ||
            SameIgnoringCase(el.display_name, name))
            return object;
    }
    return -1;
}

const tagCOMETELM* CSmallBody::GetElement(const std::string& name, double jd) const {
    const int object = FindObject(name);
    return object < 0 ? nullptr : GetElement(object, jd);
}

int CSmallBody::GetElementCount(int object) const {
    if (object < 0 || object >= GetObjectCount()) return 0;
    // An object runs up to the start of the next one, and the last runs to the end of the list.
    // With index {0, 3, 4} and 6 records the counts are 3, 1 and 2.
    const int next = object + 1 < GetObjectCount() ? m_index[object + 1] : GetElmListNum();
    return next - m_index[object];
}

std::string CSmallBody::GetObjectName(const tagCOMETELM* record, int prefer_display) {
    if (!record) return {};
    auto filled = [](const char* s) { return NonSpaceFirstChar(s) != '\0'; };
    if (prefer_display && filled(record->display_name)) return record->display_name;
    for (const char* field : {record->name, record->identifier, record->designation, record->number})
        if (filled(field)) return field;
    return {};
}

int CSmallBody::GetMpClass(int object, char out[8]) const {
    if (object < 0 || object >= GetObjectCount()) return 0;
    std::memcpy(out, m_classes[m_index[object]].data(), 8);
    out[7] = '\0';
    return 1;
}

// Reads records from `offset`: every complete record to the end, or (with
// `whole_object`) the first and the "+" records that follow it.
bool CSmallBody::ReadRecords(long offset, std::vector<std::string>* out, bool whole_object) const {
    File file(std::fopen(m_fileName.c_str(), "rb"));
    if (!file || std::fseek(file.get(), offset, SEEK_SET) != 0) return false;
    char buffer[kRecordBytes];
    while (std::fread(buffer, 1, kRecordBytes, file.get()) == static_cast<std::size_t>(kRecordBytes)) {
        // The first record is taken whatever it starts with, so the caller has to check it. The
        // list must be empty on entry for this test to work.
        if (whole_object && !out->empty() && buffer[0] != '+') break;
        out->emplace_back(buffer, kRecordBytes);
    }
    return true;
}

// Takes up what was appended to the file after the records in memory. Returns 1 when added, -1
// when there is nothing new and 0 on failure; the new records must form exactly one object.
int CSmallBody::AddObject() {
    if (m_fileName.empty()) return 0;
    std::vector<std::string> records;
    if (!ReadRecords(static_cast<long>(kRecordBytes) * GetElmListNum(), &records, false)) return 0;
    if (records.empty()) return -1;
    if (!StartsObject(records[0][0])) return 0;
    for (std::size_t k = 1; k < records.size(); ++k)
        if (records[k][0] != '+') return 0;
    try {
        const int first = GetElmListNum();
        m_records.resize(first + records.size());
        m_classes.resize(first + records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            Parse(records[k].data(), &m_records[first + k], &m_classes[first + k]);
            // Parse stores "+" as the type of a continuation record, so the object's own letter
            // replaces it.
            m_records[first + k].type = records[0][0];
        }
        m_index.push_back(first);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Reads one object again from its place in the file. The offset comes from the record number in
// memory, so both must hold the same records up to this object.
int CSmallBody::ModifyObject(int object) {
    if (object < 0 || object >= GetObjectCount()) return 0;
    const int first = m_index[object];
    std::vector<std::string> records;
    if (!ReadRecords(static_cast<long>(kRecordBytes) * first, &records, true)) return 0;
    if (records.empty() || !StartsObject(records[0][0])) return 0;
    const int old_count = GetElementCount(object);
    const int new_count = static_cast<int>(records.size());
    try {
        if (new_count != old_count) {
            const auto at = m_records.begin() + first;
            const auto cls_at = m_classes.begin() + first;
            if (new_count > old_count) {
                m_records.insert(at + old_count, new_count - old_count, tagCOMETELM{});
                m_classes.insert(cls_at + old_count, new_count - old_count, ClassText{});
            } else {
                m_records.erase(at + new_count, at + old_count);
                m_classes.erase(cls_at + new_count, cls_at + old_count);
            }
            // Later objects move by the difference in length. With index {0, 3, 4}, object 0
            // growing from 3 to 5 records gives {0, 5, 6}.
            for (int k = object + 1; k < GetObjectCount(); ++k) m_index[k] += new_count - old_count;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int k = 0; k < new_count; ++k) {
        Parse(records[k].data(), &m_records[first + k], &m_classes[first + k]);
        m_records[first + k].type = records[0][0];
    }
    return 1;
}

int CSmallBody::DeleteObject(int object) {
    if (object < 0 || object >= GetObjectCount()) return 0;
    const int first = m_index[object];
    const int count = GetElementCount(object);
    m_records.erase(m_records.begin() + first, m_records.begin() + first + count);
    m_classes.erase(m_classes.begin() + first, m_classes.begin() + first + count);
    m_index.erase(m_index.begin() + object);
    // The entry is already gone, so position object now holds the next one. Deleting object 1 from
    // {0, 3, 4} leaves {0, 4}, then {0, 3}.
    for (int k = object; k < GetObjectCount(); ++k) m_index[k] -= count;
    return 1;
}

// Reads a record of any of four lengths and pads it with blanks to the longest layout. Returns the
// bytes taken from the file, 0 if the first read falls short and -1 on other failures. A negative
// offset continues at the current position.
long CSmallBody::ReadOneElementRecord(std::FILE* file, long offset, char buffer[kRecordBytes + 1]) {
    if (!file || !buffer) return -1;
    if (offset >= 0 && std::fseek(file, offset, SEEK_SET) != 0) return -1;
    // The shorter layouts end with CR LF at 187, 203 and 254.
    static constexpr int kEnds[] = {187, 203, 254, 415};
    long consumed = 0;
    for (int end : kEnds) {
        // Each round reads only what the next layout adds: 189 bytes first, then 16 to reach 205,
        // then 51 to reach 256.
        const long want = end + 2 - consumed;
        const std::size_t got = std::fread(buffer + consumed, 1, static_cast<std::size_t>(want), file);
        if (got != static_cast<std::size_t>(want)) return consumed == 0 ? 0 : -1;
        consumed += want;
        if (buffer[end] == '\r' && buffer[end + 1] == '\n') {
            std::memset(buffer + end, ' ', kRecordChars - end);
            buffer[kRecordChars] = '\r';
            buffer[kRecordChars + 1] = '\n';
            buffer[kRecordBytes] = '\0';
            return consumed;
        }
    }
    return -1;
}

std::string CSmallBody::UTF16toMBCS(const std::u16string& text) {
    iconv_t cd = ::iconv_open("CP932", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in;
    in.reserve(text.size() * 2);
    for (char16_t c : text) {
        // The low byte goes first to match "UTF-16LE", whatever the byte order of the machine.
        in.push_back(static_cast<char>(c & 0xFF));
        in.push_back(static_cast<char>(c >> 8));
    }
    std::string out(text.size() * 2 + 4, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t rc = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    ::iconv_close(cd);
    // A character that can't be converted fails the whole text, and the empty result is how
    // SetElement notices it.
    if (rc == static_cast<std::size_t>(-1) || src_left != 0) return {};
    out.resize(out.size() - dst_left);
    return out;
}

int CSmallBody::SetElement(int record, const std::u16string& text) {
    const std::string bytes = UTF16toMBCS(text);
    if (bytes.empty() && !text.empty()) return 0;
    return SetElementMBCS(record, bytes.c_str());
}

int CSmallBody::SetElementMBCS(int record, const char* text) {
    if (!text || record < 0 || record >= GetElmListNum()) return 0;
    // A short text reads as blanks to the record's end.
    char buffer[kRecordBytes + 1];
    std::memset(buffer, ' ', kRecordChars);
    const std::size_t n = std::min<std::size_t>(std::strlen(text), kRecordChars);
    std::memcpy(buffer, text, n);
    buffer[kRecordChars] = '\r';
    buffer[kRecordChars + 1] = '\n';
    buffer[kRecordBytes] = '\0';
    // The type has to be saved before Parse overwrites the record; a "+" text then keeps the
    // letter of its object.
    const char type = m_records[record].type;
    Parse(buffer, &m_records[record], &m_classes[record]);
    if (buffer[0] == '+') m_records[record].type = type;
    return 1;
}
