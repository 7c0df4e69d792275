// The bridge to the RC-Astro command-line program (BlurXTerminator,
// NoiseXTerminator, StarXTerminator): finding and running it, reading the
// JSON lines it prints, composing its command lines and reading the option
// text the tool dialogs write and the history keeps.
//
// The program is an outside party's; everything here is what the bridge
// sends it and what it expects back. Texts are UTF-8.
#pragma once

#include "qord01_core/Export.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {
class Progress;
}

namespace lumivex::rcastro {

// --- The user interface of a run -------------------------------------------

// What a run needs of the user interface: the progress window, the main
// window's progress codes and the message box. The runner calls it on the
// thread that runs the tool, between reads.
class QORD01_CORE_EXPORT IRcAstroRunHost {
public:
    virtual ~IRcAstroRunHost();
    // Lets the user interface run; true when the run is to be cancelled
    // (the progress window's button, ESC through the main window or the
    // reporter, the application quitting).
    [[nodiscard]] virtual bool PumpAndTestCancel(Progress* progress) = 0;
    // The progress window's message line and bar (0..100).
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void SetProgressPos(int position) = 0;
    // The main window's ESC cancel of long operations.
    virtual void EnableEscCancel(bool on) = 0;
    // A message box; the caption may be empty (the program's name then).
    virtual int MessageBox(const std::string& text, unsigned type, const std::string& caption) = 0;
    // The span of one processing operation's runs: the progress window with
    // the caption (its message line) and the title opens and closes here.
    virtual void BeginRuns(const std::string& caption, const std::string& title);
    virtual void EndRuns();
};

// The host without a user interface (tests, replays without a display): it
// pumps nothing, cancels only when the reporter says ESC, and keeps every
// message it was asked to show.
class QORD01_CORE_EXPORT HeadlessRunHost : public IRcAstroRunHost {
public:
    bool PumpAndTestCancel(Progress* progress) override;
    void SetProgressText(const std::string& text) override { texts.push_back(text); }
    void SetProgressPos(int position) override { positions.push_back(position); }
    void EnableEscCancel(bool on) override { escCancel = on; }
    int MessageBox(const std::string& text, unsigned type, const std::string& caption) override;

    std::vector<std::string> texts;
    std::vector<int> positions;
    std::vector<std::string> messages;
    bool escCancel = false;
};

// The host the bridge's callers use; the headless one until the program
// sets its own. Not owned.
QORD01_CORE_EXPORT IRcAstroRunHost& CurrentRunHost();
QORD01_CORE_EXPORT void SetRunHost(IRcAstroRunHost* host);

// --- JSON-lines events ------------------------------------------------------

// Decodes UTF-8; every byte of a malformed sequence becomes U+FFFD.
QORD01_CORE_EXPORT std::string Utf8ToCString(std::string_view bytes);
// Whether the quoted name occurs after the colon of the line's "event" key.
QORD01_CORE_EXPORT bool IsRcAstroEvent(std::string_view line, std::string_view name);
// The number after the colon of the line's "done" key, read as strtod reads
// in the classic locale.
QORD01_CORE_EXPORT bool ReadDoneValue(std::string_view line, double& value);
// The string value of the key, a backslash keeping the byte after it; empty
// when there is none.
QORD01_CORE_EXPORT std::string ReadJsonString(std::string_view line, std::string_view key);
// One line of a processing run: progress, status (output paths when
// `outputs` is given), warnings and errors into the log, plain text into
// the log, other JSON ignored.
QORD01_CORE_EXPORT void HandleRcAstroLine(std::string_view line, const std::string& caption, Progress* progress,
                                          IRcAstroRunHost& host, std::string& log, std::vector<std::string>* outputs);
// Appends the bytes to the pending line and hands every finished line on.
QORD01_CORE_EXPORT void FeedRcAstroOutput(std::string& pending, const char* bytes, std::size_t count,
                                          const std::string& caption, Progress* progress, IRcAstroRunHost& host,
                                          std::string& log, std::vector<std::string>* outputs);

// --- Option text ------------------------------------------------------------

// Option name ("--ss") to value text (empty for a flag), by name.
using RcAstroOptions = std::map<std::string, std::string>;
QORD01_CORE_EXPORT RcAstroOptions ParseRcAstroOptions(std::string_view text);
// The option's number, or `def` when it is missing, not finite or followed
// by more than blanks.
QORD01_CORE_EXPORT double GetRcAstroOptionNumber(const RcAstroOptions& options, const std::string& name, double def);
// Appends " name value", the value as %.12g in the classic locale.
QORD01_CORE_EXPORT void AppendRcAstroOption(std::string& text, std::string_view name, double value);

// The tools of the bridge.
struct RcAstroTool {
    const char* operation;  // history operation
    const char* word;       // the program's tool word
    const char* name;       // display name
};
QORD01_CORE_EXPORT const std::vector<RcAstroTool>& RcAstroTools();
// The tool of an operation identifier or a tool word; null when unknown.
QORD01_CORE_EXPORT const RcAstroTool* FindRcAstroTool(std::string_view operationOrWord);

// The most iterations ("--it") the noise tool's dialog takes.
inline constexpr int kNxtLargestIterations = 5;

// An option text is handed to the program only when every token is an
// option the tool knows, followed by nothing or one finite number (for
// "--it" a whole number from 1 to kNxtLargestIterations): a text from a
// history file never adds arguments of its own. Empty `error` on success.
QORD01_CORE_EXPORT bool CheckRcAstroOptionText(const RcAstroTool& tool, std::string_view text, std::string& error);

// --- Command lines and PSF options ------------------------------------------

// A double-quoted argument, inner double quotes escaped by a backslash.
QORD01_CORE_EXPORT std::string QuoteCommandArgument(std::string_view text);
// Whether the option query's answer lists the spelling under "flag".
QORD01_CORE_EXPORT bool HasCliFlag(std::string_view info, std::string_view spelling);
// The PSF options in the spelling the installed program lists; false when
// it lists neither form or a manual radius is out of the form's range.
QORD01_CORE_EXPORT bool BuildBxtPsfOptions(std::string_view info, bool automatic, double radius, std::string& out);
// The options without any PSF spelling, each as " name[ value]".
QORD01_CORE_EXPORT std::string StripBxtPsfOptions(const RcAstroOptions& options);
// The message when the PSF setting cannot be given to the program.
QORD01_CORE_EXPORT extern const char* const kBxtPsfUnsupported;

// The arguments of the three runs (without the program).
QORD01_CORE_EXPORT std::vector<std::string> VersionQueryArguments();
QORD01_CORE_EXPORT std::vector<std::string> OptionQueryArguments();
// tool word, input, "-o", output, the option tokens, "--json".
QORD01_CORE_EXPORT std::vector<std::string> ProcessingArguments(const RcAstroTool& tool, const std::string& input,
                                                                const std::string& output, std::string_view options);

// --- Running the program ----------------------------------------------------

struct RcAstroRunResult {
    bool succeeded = false;
    std::string message;               // empty when succeeded
    std::vector<std::string> outputs;  // announced by status events of phase "complete"
};

// The full path of an existing executable regular file: a name with a
// slash as it stands, a bare name through PATH. Empty otherwise.
QORD01_CORE_EXPORT std::string ResolveExecutablePath(const std::string& name);
// "Command", then "ExecutablePath" of the user's section "RC-Astro", then
// "rc-astro" on PATH, then the default install folder; the result is
// written back into "ExecutablePath" (deleted when nothing was found).
QORD01_CORE_EXPORT std::string FindRcAstroExecutable();

// Runs the program with the arguments. With `capture` every output byte is
// kept raw (a query, limited to 15 s and 1 MiB); without it the output is
// read as JSON lines. The child and everything it starts are killed on
// cancel and limits.
QORD01_CORE_EXPORT RcAstroRunResult RunRcAstro(const std::string& executable, const std::vector<std::string>& arguments,
                                               const std::string& caption, Progress* progress, std::string* capture,
                                               IRcAstroRunHost& host);

}  // namespace lumivex::rcastro
