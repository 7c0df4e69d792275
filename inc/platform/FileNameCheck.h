// The names a reader opens: a name with an embedded NUL would open another
// file (the system ends the name there, while the type comes from the whole
// text), and a name that is no regular file (a named pipe, a device, a
// folder) would block the read or feed it bytes without end.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace lumivex::platform {

enum class FileNameRefusal { None, EmbeddedNul, NotRegularFile };

// Why the name is not to be opened for reading. A missing file is left to
// the reader, which says so in its own words; stat opens nothing, so a pipe
// without a writer answers at once.
inline FileNameRefusal RefusedFileName(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return FileNameRefusal::EmbeddedNul;
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return FileNameRefusal::NotRegularFile;
    return FileNameRefusal::None;
}

}  // namespace lumivex::platform
