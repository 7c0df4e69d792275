// The program's line-oriented text file (CZylFile).
//
// Reads text written in the system's multibyte code page (UTF-8 here; a line
// that is not valid UTF-8 is taken as CP932, the code page of files made by
// the Windows installs), in UTF-8 with its mark, or in UTF-16 of either byte
// order with its mark; lines come back as UTF-8. Writes UTF-8 text as the
// multibyte code page or as UTF-16 of the chosen byte order, with a CR
// before every LF that lacks one. The file is always opened in binary mode.
//
// Kept as the program's files expect them: the UTF-8 mark is not skipped
// (the first line of such a file begins with U+FEFF, the bytes EF BB BF),
// and lines may be of any length.
//
// Read errors end the current read with 0; write errors throw
// CZylFileException, as does the constructor that opens.
#pragma once

#include "qorios_core/Export.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

class QORIOS_CORE_EXPORT CZylFileException : public std::runtime_error {
public:
    enum Cause { none = 0, generic = 1, fileNotFound = 2, accessDenied = 5, diskFull = 14 };
    CZylFileException(Cause cause, int osError, std::string fileName);
    Cause m_cause;
    int m_lOsError;
    std::string m_strFileName;
};

class QORIOS_CORE_EXPORT CZylFile {
public:
    // Open flags (the values of the program's file class).
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    CZylFile() = default;
    // Sets the two flags and opens; throws the failed open's exception.
    CZylFile(const std::string& path, unsigned flags, int unicode, int littleEndian);
    virtual ~CZylFile();
    CZylFile(const CZylFile&) = delete;
    // Copies the three encoding flags only.
    CZylFile& operator=(const CZylFile& other);

    // 1 opened, 0 failed (the reason in `error` when given). Opened for
    // writing with unicode set, the chosen mark is written first; opened
    // for reading, the encoding is taken from the file's first bytes and a
    // UTF-16 file is read from after its mark.
    [[nodiscard]] virtual int Open(const std::string& path, unsigned flags, CZylFileException* error = nullptr);
    void Close();
    bool IsOpen() const noexcept { return file_ != nullptr; }

    // The next line without its line end: 1, or 0 at the end of the file or
    // on a read error.
    [[nodiscard]] virtual int ReadString(std::string& line);
    virtual void WriteString(const std::string& text);
    void WriteBOM(int littleEndian);

    void SetUnicode(int unicode, int littleEndian) noexcept {
        unicode_ = unicode;
        little_endian_ = littleEndian;
    }
    void GetUnicode(int* unicode, int* littleEndian) const noexcept {
        if (unicode) *unicode = unicode_;
        if (littleEndian) *littleEndian = little_endian_;
    }
    void SetUTF8(bool utf8) noexcept { utf8_ = utf8; }
    bool GetUTF8() const noexcept { return utf8_; }
    // A null path throws std::invalid_argument.
    virtual void SetFilePath(const char* path);
    const std::string& GetFilePath() const noexcept { return path_; }

    // The text with a CR put before every LF that has none (an LF at the
    // very start always gets one).
    static std::u16string InsertCRLF(std::u16string_view text);
    // Multibyte bytes as UTF-8: valid UTF-8 as it is, else CP932 through
    // iconv, else with U+FFFD for what neither reads.
    static std::string MBCStoUTF8(const std::string& bytes);

protected:
    // Decides the encoding from the first four bytes; 0 only when the
    // position cannot be kept.
    int GetUTFCode();
    // The raw bytes of the next line (see ReadString); 0 at the end.
    int ReadLine(std::string& bytes);

private:
    struct Closer {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string path_;
    int unicode_ = 0;
    int little_endian_ = 0;
    bool utf8_ = false;
};
