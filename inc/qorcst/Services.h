// Services through which code without a user interface reaches the user:
// help topics and message boxes. The user interface installs the handlers;
// without one, help opens nothing and a message box answers with the result
// of its default button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumivex {

// Help topics of dialogs are their help context plus this offset.
inline constexpr std::uint32_t kHelpTopicOffset = 0x20000;

using HelpHandler = std::function<void(std::uint32_t topic)>;
// An empty handler restores the default (nothing opens: there is no help
// viewer yet).
void SetHelpHandler(HelpHandler handler);
// Opens the topic context + 0x20000.
void ShowHelp(std::uint32_t helpContext);

using MessageHandler = std::function<int(const std::string& text, unsigned type)>;
void SetMessageHandler(MessageHandler handler);
// Every message box of the program goes through here: the text and the
// message-box type (MessageBoxModel.h); the result IDOK, IDCANCEL, IDYES or
// IDNO.
int ShowMessage(const std::string& text, unsigned type);

}  // namespace lumivex
