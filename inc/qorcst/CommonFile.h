// File and folder helpers shared by the libraries and the program, and the
// millisecond handling of observation times.
//
// Paths are UTF-8 with "/" separators. Deletes, copies and updates never
// follow a symbolic link to a folder: the link itself is removed or copied
// as a link, so a link loop or a link out of the tree is never walked.
// Failures report 0 (or an empty text, or an empty list); nothing is shown.
#pragma once

#include "qorcst_core/Export.h"

#include "platform/ADate.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumivex {

// One entry of a folder listing and whether GetDirectoryEntry has handed it
// out since the marks were last cleared.
struct DirectoryRecord {
    std::string name;
    bool taken = false;
};
using DirectoryList = std::vector<DirectoryRecord>;

class QORCST_CORE_EXPORT CCommonFile {
public:
    // A regular file that opens for reading.
    static int DoesFileExist(const std::string& path);
    // The low 32 bits of the size; 0 when the file does not open.
    static std::uint32_t GetFileSizeByName(const std::string& path);
    // One trailing "/" is ignored.
    static int DoesDirectoryExist(const std::string& path);
    // 0 when a is missing; 1 when b is missing; else whether a's last-write
    // time is not older than b's (equal times count as newer).
    static int IsFileNewerThan(const std::string& a, const std::string& b);

    // The folder of the path without its trailing "/" (the root stays "/").
    static std::string GetPathName(const std::string& path);
    static std::string GetBaseFileName(const std::string& path);
    static std::string GetFileName(const std::string& path);
    // With its dot; empty when the file name has none.
    static std::string GetExtension(const std::string& path);
    static void SetExtension(std::string& path, const std::string& extension);
    // With one trailing "/" removed, the text before the last "/", or the
    // whole text when it has none.
    static std::string GetParentDirectory(const std::string& path);

    // The folder of the running program, with a trailing "/".
    static std::string GetModulePath();
    // $XDG_DATA_HOME (else ~/.local/share) + "/Orlenwick/skyrell12".
    static std::string GetAppDataPath();
    // XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else the home folder;
    // empty when there is neither.
    static std::string GetMyDocumentPath();

    // Creates the folder and its missing parents; 0 when it already exists.
    static int CreateDirectory(const std::string& path);
    // Deletes the folder's contents, and the folder itself with removeSelf.
    static int DeleteDirectory(const std::string& path, int removeSelf);
    // The same, making read-only files and folders writable on the way.
    static int DeleteDirectoryForce(const std::string& path, int removeSelf);
    // 0 when the name holds any of " * / : < > ? \ |.
    static int IsValidFileName(const std::string& name);

    // The entries of folder + pattern (joined as they are).
    static DirectoryList GetFileNames(const std::string& folder, const std::string& pattern);
    // The entries matching a pattern of a folder ("dir/*.fts"; "*" and "?"
    // in the last part), "." and ".." included, in name order.
    static DirectoryList GetDirectoryEntries(const std::string& pattern);
    // Copies out one record not yet taken, chosen at random, and marks it;
    // when every record is taken the marks are cleared first. Empty for an
    // empty list. The draw comes from rand() unless a source is installed.
    static void GetDirectoryEntry(DirectoryList& list, std::string& name);
    static void SetRandomSource(std::function<int()> source);

    static int CopyDirectory(const std::string& source, const std::string& target, int overwrite);
    // Copies each file that is not older than its copy; creates missing folders.
    static int UpdateDirectory(const std::string& source, const std::string& target);
};

class QORCST_CORE_EXPORT CCommonDateFmt {
public:
    // Whether the fraction of the second rounds to at least a millisecond.
    static int HaveMsec(double seconds);
    // Rounds the seconds to milliseconds; 60 and more carry into the minute,
    // hour, day, month and year on the civil calendar (no local time).
    static void RoundToMsec(tagADATE& date);
};

}  // namespace lumivex
