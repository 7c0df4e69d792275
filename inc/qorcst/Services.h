// Services through which code without a user interface reaches the user:
// help topics and message boxes. The user interface installs the handlers;
// without one, help opens nothing and a message box answers with the result
// of its default button.
#pragma once

#include "qorcst_core/Export.h"
#include <cstdint>
#include <functional>
#include <string>

namespace lumivex {

// Help topics of dialogs are their help context plus this offset.
inline constexpr std::uint32_t kHelpTopicOffset = 0x20000;

using HelpHandler = std::function<void(std::uint32_t topic)>;
// An empty handler restores the default (nothing opens: there is no help
// viewer yet).
QORCST_CORE_EXPORT void SetHelpHandler(HelpHandler handler);
// Opens the topic context + 0x20000.
QORCST_CORE_EXPORT void ShowHelp(std::uint32_t helpContext);

using MessageHandler = std::function<int(const std::string& text, unsigned type)>;
QORCST_CORE_EXPORT void SetMessageHandler(MessageHandler handler);
// Every message box of the program goes through here: the text and the
// message-box type (MessageBoxModel.h); the result IDOK, IDCANCEL, IDYES or
// IDNO.
QORCST_CORE_EXPORT int ShowMessage(const std::string& text, unsigned type);
// How many message boxes ShowMessage has shown since the start: a caller
// that reports a failed run adds a message only when the run showed none of
// its own (one message per failure).
QORCST_CORE_EXPORT std::uint64_t ShownMessageCount();

}  // namespace lumivex
