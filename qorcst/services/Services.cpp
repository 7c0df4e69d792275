#include "qorcst/Services.h"

#include "qorcst/MessageBoxModel.h"

#include <mutex>

namespace lumivex {

namespace {

std::mutex g_mutex;
HelpHandler g_help;
MessageHandler g_message;

}  // namespace

void SetHelpHandler(HelpHandler handler) {
    std::lock_guard lock(g_mutex);
    g_help = std::move(handler);
}

void ShowHelp(std::uint32_t helpContext) {
    HelpHandler h;
    {
        std::lock_guard lock(g_mutex);
        h = g_help;
    }
    if (h) h(helpContext + kHelpTopicOffset);
}

void SetMessageHandler(MessageHandler handler) {
    std::lock_guard lock(g_mutex);
    g_message = std::move(handler);
}

int ShowMessage(const std::string& text, unsigned type) {
    MessageHandler h;
    {
        std::lock_guard lock(g_mutex);
        h = g_message;
    }
    if (h) return h(text, type);
    const MessageBoxModel model(type);
    return model.Result(model.FocusButton() == MessageBoxModel::kButton2 ? MessageBoxModel::Action::Button2
                                                                         : MessageBoxModel::Action::Button1);
}

}  // namespace lumivex
