// Running an outside program and logging what it does.
//
// CommandLineExecutor starts one program with an argument vector (no command
// interpreter: every argument reaches the program as one element, whatever
// quotes, blanks or shell characters it holds), streams everything the
// program writes to its standard output and standard error to OnOutput while
// it runs, and waits for it. Standard input is /dev/null; no descriptor of
// the caller but the output pipe reaches the program.
//
// Logger writes timestamped entries "time:thread:DEBUG:message" (local time
// with milliseconds, the kernel's thread id) to a text file, one writer at a
// time.
#pragma once

#include "qorimp/Export.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace lumivex::logging {

class QORIMP_EXPORT Logger {
public:
    // Opens the file for writing, truncating it.
    explicit Logger(const std::filesystem::path& path);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    bool IsOpen() const { return stream_.is_open() && stream_.good(); }
    void Debug(const std::string& message);
    // Held by Debug for the whole entry; owners take it around their own
    // operations on the stream.
    std::mutex& Mutex() { return mutex_; }
    std::ofstream& Stream() { return stream_; }

private:
    std::mutex mutex_;
    std::ofstream stream_;
};

}  // namespace lumivex::logging

class QORIMP_EXPORT CommandLineExecutor {
public:
    CommandLineExecutor() = default;
    CommandLineExecutor(const CommandLineExecutor&) = delete;
    CommandLineExecutor& operator=(const CommandLineExecutor&) = delete;
    virtual ~CommandLineExecutor() = default;

    // Runs the program (its path as given, no search) with the arguments and
    // blocks until it has ended and no process holds its output any more.
    // True only for a normal exit with status 0.
    virtual bool Execute(const std::filesystem::path& program, const std::vector<std::filesystem::path>& args);
    // "name=value" entries of the child's environment; empty: the caller's.
    virtual std::vector<std::string> GetEnvironment();
    // One chunk (at most 1024 bytes) of the program's output, in order, on
    // the thread of Execute.
    virtual void OnOutput(const std::uint8_t* data, std::uint32_t size);
};

// The text in double quotes when it holds a blank, else unchanged (the
// "Args: " line of the run log).
QORIMP_EXPORT std::string QuoteIfSpaced(const std::string& text);

// The file in the folder `subFolder` (starting with "/") of the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share), the folder created; empty
// when it cannot be made.
QORIMP_EXPORT std::string MakeLocalAppDataPath(const std::string& subFolder, const std::string& fileName);
