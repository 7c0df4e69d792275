// Profile (ini) files, the format of the dialogs' parameter files: lines
// "[Section]" and "key=value" in UTF-8, sections and keys compared without
// regard to case, blanks around keys and values ignored, lines starting with
// ";" or "#" kept as comments. Python's configparser (interpolation off)
// reads what is written here, and files it writes are read back.
//
// Values are read at most kProfileValueLimit characters long. A change
// rewrites the whole file through the atomic replace every save uses
// (lumivex::FileReplace), so a failure never leaves half a file, a target
// the user may not write is refused, and the file keeps its permissions. A
// save of many values gathers them in Contents and writes once, so that it
// leaves either all of them or the file as it was. A missing or unreadable
// file reads as empty. A file of more than 16 MB is no parameter file: it
// reads as empty and is never rewritten.
#pragma once

#include "qordcm_core/Export.h"

#include <string>
#include <vector>

namespace lumivex::profile {

inline constexpr std::size_t kProfileValueLimit = 1023;

// How a write ended: the file front's code (0 written, 2 the file could not
// be made or may not be written, 5 writing it failed) and the system's error
// (errno) behind a failure: ENOSPC, EDQUOT or EFBIG where the data did not
// fit, ENAMETOOLONG, EACCES, EROFS, ENOENT, EISDIR; EINVAL for a name or
// value the format cannot hold.
struct WriteResult {
    int code = 0;
    int error = 0;
    explicit operator bool() const noexcept { return code == 0; }
};

// A parameter file's lines, read once, changed in memory and written whole.
class QORDCM_CORE_EXPORT Contents {
public:
    explicit Contents(std::string path);

    const std::string& Path() const noexcept { return path_; }
    // The value, or `def` when the section or key is missing.
    std::string Read(const std::string& section, const std::string& key, const std::string& def) const;
    bool Has(const std::string& section, const std::string& key) const;
    // Sets the key (made with its section when missing); false, changing
    // nothing, for a name or value a line cannot hold.
    [[nodiscard]] bool Write(const std::string& section, const std::string& key, const std::string& value);
    // Removes the section with its keys; false when there was none.
    bool RemoveSection(const std::string& section);
    // Replaces the file with the lines (made when missing). An oversized
    // file is never replaced (code 5, EFBIG).
    [[nodiscard]] WriteResult Save() const;

private:
    std::string path_;
    std::vector<std::string> lines_;
    bool oversized_ = false;
};

// The value, or `def` when the section or key is missing.
QORDCM_CORE_EXPORT std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                                          const std::string& def);
// True when the key exists in the section.
QORDCM_CORE_EXPORT bool HasKey(const std::string& path, const std::string& section, const std::string& key);
// Sets the key (made with its section when missing); the file is made when
// missing.
[[nodiscard]] QORDCM_CORE_EXPORT bool WriteString(const std::string& path, const std::string& section,
                                                  const std::string& key, const std::string& value);
// Removes the section with its keys; true also when there was none.
[[nodiscard]] QORDCM_CORE_EXPORT bool RemoveSection(const std::string& path, const std::string& section);

}  // namespace lumivex::profile
