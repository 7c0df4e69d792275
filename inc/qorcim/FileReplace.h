// The atomic replace every save goes through.
//
// The data go to a new file beside the target, private while it is written;
// only a complete file, on the disk, takes the target's place (one rename),
// so a failed save leaves the old file as it was. The new file gets the mode
// of the file it replaces, or the process umask's default for a new name,
// whatever format wrote it. A target the user may not write (or that is not
// a regular file) is refused before anything is written, as a rename over
// it would otherwise succeed wherever the folder is writable.
//
//   lumivex::FileReplace replace(path);
//   if (replace.status() != 0) return replace.status();   // 2
//   ... write replace.temporary() and close it ...
//   return replace.Commit();                               // 0, 2 or 5
//
// The codes are the file front's: 2 (cannot create), 5 (write error);
// error() tells why, for a message that names the cause.
#pragma once

#include "qorcim/Export.h"

#include <filesystem>
#include <sys/types.h>

namespace lumivex {

class QORCIM_EXPORT FileReplace {
public:
    static constexpr int kOk = 0, kCannotCreate = 2, kWriteError = 5;

    // Checks the target (through a link: the file it names gets the new
    // contents) and creates the empty temporary file beside it.
    explicit FileReplace(const std::filesystem::path& target);
    // Removes the temporary file unless Commit replaced the target with it.
    ~FileReplace();
    FileReplace(const FileReplace&) = delete;
    FileReplace& operator=(const FileReplace&) = delete;

    // 0 when the temporary file is ready; 2 when the target may not be
    // written or no file can be created beside it.
    [[nodiscard]] int status() const noexcept { return status_; }
    // The file the writer opens for writing (it exists and is empty).
    const std::filesystem::path& temporary() const noexcept { return temporary_; }
    // The file that Commit replaces.
    const std::filesystem::path& destination() const noexcept { return destination_; }

    // After the writer has closed the temporary file: gives it its mode,
    // puts it on the disk and renames it over the destination. 0, or the
    // status when it was not 0, or 5.
    [[nodiscard]] int Commit();

    // The system's error (errno) of the refusal or the failed step, 0 while
    // there is none: ENAMETOOLONG for a name the folder or the system does
    // not take, EACCES or EROFS for a target the user may not write, EISDIR
    // for a folder and EINVAL for another target that is no regular file or
    // a name with a NUL, or what creating, syncing or renaming the file
    // failed with (ENOSPC for a full disk).
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    std::filesystem::path destination_, temporary_;
    int status_ = kCannotCreate;
    int error_ = 0;
    bool replaces_ = false;
    mode_t mode_ = 0;
};

}  // namespace lumivex
