// The command-forwarding client: hands command strings ("menu:ID_ZOOM_UP",
// "proc:invert") to the running program through its local endpoint, one
// line per command, each answered before the next is sent.
//
// The endpoint is the socket path that the program's main window keeps in
// the settings value "hWnd" of the section "Exchange". The client connects
// only to a socket whose peer runs as this user (the connected socket's
// SO_PEERCRED), creates no file and runs no shell.
#pragma once

#include "qorctl/Export.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::ctl {

// The longest command line the endpoint takes (without its line end).
inline constexpr std::size_t kMaxCommandLength = 64 * 1024 - 1;

// The commands of a ";"-separated text: spaces and semicolons are trimmed
// at both ends and after each command; a blank before a semicolon stays
// part of its command.
QORCTL_EXPORT std::vector<std::string> SplitCommands(std::string_view commands);

struct QORCTL_EXPORT DoCmdResult {
    enum Status {
        Done,        // every command was sent and answered (see answers)
        NotRunning,  // no endpoint recorded, or none listening there
        Refused,     // the endpoint is not this user's, or it hung up
        BadCommand,  // a command is not one valid UTF-8 line of bounded length
    } status = Done;
    // The answer of each command sent, in order (1 run, 0 refused).
    std::vector<int> answers;
    std::string message;  // why it stopped, for anything but Done
    bool AllAnswered1() const;
};

// The endpoint recorded by the running program; empty when none.
QORCTL_EXPORT std::string RecordedEndpoint();

// Sends every command of the text to the endpoint (the recorded one when
// the path is empty). Commands are checked before anything is sent; the
// run stops at the first failure.
QORCTL_EXPORT DoCmdResult DoCmd(std::string_view commands, const std::string& endpoint = std::string());
// The same, handing each answer to onAnswer as soon as it arrives (a
// command such as a dialog's may be answered long after the one before).
QORCTL_EXPORT DoCmdResult DoCmd(std::string_view commands, const std::string& endpoint,
                                const std::function<void(int)>& onAnswer);

}  // namespace lumivex::ctl
