// Starting a development helper program: its name by the running program's
// name, the private folder of its temporary files, and one run with an
// argument vector and a time limit. Shared by the readers that hand a file
// to a helper of their own.
#pragma once

#include "qorraw/Export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumivex::raw {

// The per-user folder (mode 0700, ours, not a link) below $TMPDIR (or
// /tmp) that holds the helpers' temporary files; empty when it cannot be
// had.
QORRAW_EXPORT std::filesystem::path PrivateTempFolder();

// `own` when the program's name begins, in any case, with the first three
// letters of the main program's name or of a test program's ("lum",
// "tes"), else `other`.
QORRAW_EXPORT std::string HelperNameFor(const std::string& programName, const std::string& own,
                                        const std::string& other);

// The running program's file (/proc/self/exe); empty when unknown.
QORRAW_EXPORT std::filesystem::path RunningProgram();

// Starts args[0] with the arguments as they are (never through a shell,
// standard input from /dev/null) and waits for it at most IO
// "RawHelperTimeout" seconds (600; 0 waits without limit). 0 when it ended
// (its exit code in `exitCode` when not null, -1 when it did not exit
// normally); 24 when it could not be started or was killed at the limit.
QORRAW_EXPORT int RunHelperProgram(const std::vector<std::string>& args, int* exitCode = nullptr);

}  // namespace lumivex::raw
