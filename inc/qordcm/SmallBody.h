// The orbital elements of comets or minor planets, read from the
// planetarium's element file: fixed-width text records of 415 characters
// and CR LF, one "C" (comet) or "M" (minor planet) record starting each
// object and "+" records adding further element sets (other epochs) to the
// object started last. Names are kept as the file's bytes (CP932);
// decoding is left to what displays them.
#pragma once

#include "platform/Astro.h"
#include "qordcm_core/Export.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class QORDCM_CORE_EXPORT CSmallBody {
public:
    static constexpr int kRecordChars = 415;
    static constexpr int kRecordBytes = 417;  // with CR LF

    CSmallBody();
    CSmallBody(const CSmallBody&) = delete;
    CSmallBody& operator=(const CSmallBody&) = delete;
    virtual ~CSmallBody();

    // Reads a whole file; 0 (and an empty instance) when it cannot be read
    // or a record starts with anything but "C", "M" or "+".
    int OpenElementFile(const std::string& path);
    void FreeAll();
    const std::string& GetFileName() const noexcept { return m_fileName; }

    const tagCOMETELM* GetElmListPtr() const noexcept { return m_records.data(); }
    int GetElmListNum() const noexcept { return static_cast<int>(m_records.size()); }
    const int* GetElmIndexPtr() const noexcept { return m_index.data(); }
    int GetElmIndexNum() const noexcept { return static_cast<int>(m_index.size()); }
    int GetObjectCount() const noexcept { return GetElmIndexNum(); }

    // The object's record valid at `jd` (above 1e30: its first record), or
    // null.
    const tagCOMETELM* GetElement(int object, double jd) const;
    // The same for the first object whose first record's identifier, name
    // or display name equals `name` ignoring case.
    const tagCOMETELM* GetElement(const std::string& name, double jd) const;
    int GetElementCount(int object) const;
    // The object's index by the name rule of GetElement, or -1.
    int FindObject(const std::string& name) const;

    // The first field holding more than blanks, whole: the display name
    // (when `prefer_display`), the name, the identifier, the designation,
    // the number; else "".
    static std::string GetObjectName(const tagCOMETELM* record, int prefer_display);
    // The class of the object's first record ("class=" of its attributes);
    // 0 for an index outside the objects.
    int GetMpClass(int object, char out[8]) const;

    // Appends the one object that the file holds behind the records read:
    // 1, -1 when there is none, 0 when the records do not form one object
    // or cannot be read.
    int AddObject();
    // Rereads one object from the file, moving the records behind it when
    // its number of element sets changed.
    int ModifyObject(int object);
    // Removes one object from memory (the file is not changed).
    int DeleteObject(int object);

    // Reads one record of 187, 203, 254 or 415 characters and CR LF at
    // `offset` (negative: where the file stands) into `buffer`, padded with
    // blanks to 415 characters, CR LF and a terminator (418 bytes). Returns
    // the bytes consumed, 0 at the end of the file, -1 on a bad record or
    // seek.
    static long ReadOneElementRecord(std::FILE* file, long offset, char buffer[kRecordBytes + 1]);

    // Parses a record's text into record `record` (below the record count).
    int SetElement(int record, const std::u16string& text);
    int SetElementMBCS(int record, const char* text);
    // The text in the file's code page (CP932); empty when it cannot be
    // converted.
    static std::string UTF16toMBCS(const std::u16string& text);

    // The first `n` characters as a number, read as the C library's atoi
    // and atof read (blanks first, then as far as the number goes; the "C"
    // locale); `DefaultValue` gives `def` for blank characters.
    static int natoi(const char* text, int n);
    static double natof(const char* text, int n);
    static double DefaultValue(const char* text, int n, double def);
    static char NonSpaceFirstChar(const char* text);

private:
    using ClassText = std::array<char, 8>;

    // Parses a 415-character record (CR LF optional) into `out` and its
    // class.
    static void Parse(const char* text, tagCOMETELM* out, ClassText* cls);
    bool ReadRecords(long offset, std::vector<std::string>* out, bool whole_object) const;

    std::string m_fileName;
    std::vector<tagCOMETELM> m_records;
    std::vector<ClassText> m_classes;
    std::vector<int> m_index;
};
