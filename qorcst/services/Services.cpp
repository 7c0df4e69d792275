#include "qorcst/Services.h"

#include "qorcst/MessageBoxModel.h"

#include <atomic>
#include <mutex>

namespace lumivex {

namespace {

std::mutex g_mutex;
HelpHandler g_help;
MessageHandler g_message;
std::atomic<std::uint64_t> g_shown{0};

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
    // Counted before it shows: a failure reported while the box is open
    // (from a nested event loop) already knows it was told.
    g_shown.fetch_add(1, std::memory_order_acq_rel);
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

std::uint64_t ShownMessageCount() { return g_shown.load(std::memory_order_acquire); }

}  // namespace lumivex
