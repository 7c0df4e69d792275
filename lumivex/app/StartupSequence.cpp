#include "lumivex/StartupSequence.h"

#include "lumivex/CleanReset.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcim/VmAllocationPolicy.h"
#include "qorios/ZylImageIO.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace lumivex {

namespace {

bool NamesFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HasWildcard(const std::string& arg) { return arg.find_first_of("*?[") != std::string::npos; }

// The first file (glob sorts its matches) that the pattern names. GLOB_NOESCAPE
// keeps a backslash a plain character of the name, as the shell's quoting
// would have left it.
std::string FirstGlobMatch(const std::string& pattern) {
    glob_t g{};
    std::string found;
    if (::glob(pattern.c_str(), GLOB_NOESCAPE, nullptr, &g) == 0) {
        for (std::size_t i = 0; i < g.gl_pathc; ++i) {
            if (NamesFile(g.gl_pathv[i])) {
                found = g.gl_pathv[i];
                break;
            }
        }
    }
    ::globfree(&g);
    return found;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool NamesAnything(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

StartupHost::~StartupHost() = default;

ResolvedArgument ResolveArgument(const std::string& arg) {
    if (NamesFile(arg)) return {ArgumentKind::File, arg};
    // A folder, or a link to nothing, is no switch either: its open refuses
    // it with the reason, where taking it for a switch would say nothing.
    if (NamesAnything(arg)) return {ArgumentKind::File, arg};
    if (HasWildcard(arg)) {
        std::string match = FirstGlobMatch(arg);
        if (!match.empty()) return {ArgumentKind::File, std::move(match)};
    }
    if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) return {ArgumentKind::Switch, arg};
    return {ArgumentKind::Missing, arg};
}

StartSwitches ReadSwitches(const std::vector<std::string>& args) {
    StartSwitches s;
    for (const std::string& arg : args) {
        const ResolvedArgument r = ResolveArgument(arg);
        if (r.kind == ArgumentKind::Switch) {
            const std::string_view name = std::string_view(arg).substr(1);
            if (EqualsNoCase(name, "Q")) {
                s.quiet = true;
                continue;
            }
            if (EqualsNoCase(name, "CLEAN")) {
                s.clean = true;
                continue;
            }
            if (EqualsNoCase(name, "NONET")) {
                s.noNet = true;
                continue;
            }
        }
        s.lastArgument = arg;
    }
    return s;
}

FileQueue QueueOfFile(const std::string& path) {
    const int type = CZylImageIO::GetFileType(path);
    if (type >= ImageFileType::kAvi && type <= ImageFileType::kSer) return FileQueue::Movie;
    if (type >= ImageFileType::kNef && type <= ImageFileType::kDng) return FileQueue::Raw;
    return FileQueue::Document;
}

bool RunResetDialogue(StartupHost& host) {
    const int answer = host.Message(ResetQuestionText(), MB_YESNOCANCEL | MB_ICONWARNING);
    std::string next;
    if (answer == IDYES) {
        if (!host.ResetUserData()) {
            (void)host.Message(ResetFailedText(), MB_OK | MB_ICONINFORMATION);
            return false;
        }
        next = ResetDoneText();
    } else if (answer == IDNO) {
        next = ResetSkippedText();
    } else {
        return false;
    }
    next += ResetStartText();
    return host.Message(next, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

StartupResult RunStartup(StartupHost& host, const std::vector<std::string>& args) {
    StartupResult result;
    result.otherInstance = host.MarkInstance();
    result.switches = ReadSwitches(args);
    if (result.switches.clean && !RunResetDialogue(host)) return result;

    if (!result.switches.quiet) host.ShowSplash();
    host.PrepareSettings();
    host.RegisterDocumentTemplate();
    // The settings page and the users' own files store the value as a
    // number; the text reads take such a value for none at all.
    host.CreateMemoryManager(lumivex::StoredAllocationPolicy() == CVmManager::AllocationPolicy::PerPlane);
    host.FillOperationCatalogue();
    if (!host.CreateMainFrame()) {
        host.CloseSplash();
        return result;
    }
    host.StartInterpreter();

    std::vector<std::string> movies;
    std::vector<std::string> raws;
    for (const std::string& arg : args) {
        const ResolvedArgument r = ResolveArgument(arg);
        // Switches open nothing, and no empty document is made for them.
        if (r.kind == ArgumentKind::Switch) continue;
        switch (QueueOfFile(r.path)) {
            case FileQueue::Movie: movies.push_back(r.path); break;
            case FileQueue::Raw: raws.push_back(r.path); break;
            case FileQueue::Document:
                // A file that cannot be read has said so in its message; the
                // start goes on with the files after it.
                if (host.OpenDocumentFile(r.path)) ++result.opened;
                break;
        }
    }

    host.ShowMainFrame();
    host.CloseSplash();
    host.ShowNotice();
    for (const std::string& movie : movies) {
        if (host.OpenQueuedMovie(movie)) ++result.opened;
    }
    const int batch = static_cast<int>(raws.size());
    for (const std::string& raw : raws) {
        if (!host.OpenRawFile(raw, batch)) break;
        ++result.opened;
    }
    host.RegisterClipboardFormat();

    if (result.opened == 0) {
        const int mode = host.StartupMode();
        if (mode == 0) {
            int chosen = mode;
            if (host.ShowStartDialog(chosen) == IDOK) host.PostCommand(kCompositPanelCommand);
            host.SetStartupMode(chosen);
        } else if (mode == 1) {
            host.PostCommand(kCompositPanelCommand);
        }
    }
    result.started = true;
    return result;
}

}  // namespace lumivex
