#include "qorcim/Progress.h"

#include <atomic>
#include <utility>

namespace lumivex {
namespace {

std::atomic<bool> g_escape_requested{false};
std::atomic<std::uint64_t> g_escape_taken{0};

std::function<void()>& thread_event_pump() {
    thread_local std::function<void()> pump;
    return pump;
}

}  // namespace

void EscapeMonitor::request() noexcept { g_escape_requested.store(true, std::memory_order_release); }

void EscapeMonitor::clear() noexcept { g_escape_requested.store(false, std::memory_order_release); }

bool EscapeMonitor::consume() noexcept {
    if (!g_escape_requested.exchange(false, std::memory_order_acq_rel)) return false;
    g_escape_taken.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

std::uint64_t EscapeMonitor::taken() noexcept { return g_escape_taken.load(std::memory_order_acquire); }

void EscapeMonitor::set_event_pump(std::function<void()> pump) { thread_event_pump() = std::move(pump); }

void EscapeMonitor::pump_events() {
    // A copy, so that a pump that replaces itself stays alive while it runs.
    if (std::function<void()> pump = thread_event_pump()) pump();
}

ProgressWin::ProgressWin(msg::WindowHandle target, const char* caption, bool post) : target_(target), post_(post) {
    // A copy: the sink may outlive the caller's text, and posted captions are
    // read by the receiver later.
    if (caption) caption_.emplace(caption);
}

std::shared_ptr<Progress> ProgressWin::Create(msg::WindowHandle target, const char* caption, bool post) {
    if (!target) return {};
    return std::make_shared<ProgressWin>(target, caption, post);
}

void ProgressWin::deliver(msg::WPARAM code, msg::LPARAM arg) {
    // The receiver's answer (its cancel flag) is not needed here, and a
    // message to a target that has gone is lost without error.
    if (post_)
        (void)msg::post_message(target_, WM_PROGRESS, code, arg);
    else
        (void)msg::send_message(target_, WM_PROGRESS, code, arg);
}

void ProgressWin::deliver_text(msg::WPARAM code, const std::string* text) {
    if (!text)
        deliver(code, 0);
    else if (post_)
        (void)msg::post_message_text(target_, WM_PROGRESS, code, *text);
    else
        (void)msg::send_message(target_, WM_PROGRESS, code, reinterpret_cast<msg::LPARAM>(text->c_str()));
}

void ProgressWin::initialize() { deliver_text(PROGRESS_BEGIN, caption_ ? &*caption_ : nullptr); }

void ProgressWin::update(int percent) {
    if (percent == last_percent_) return;
    deliver(PROGRESS_POS, percent);
    last_percent_ = percent;
}

void ProgressWin::finalize() { deliver(PROGRESS_END, 0); }

void ProgressWin::message(const std::string& text) { deliver_text(PROGRESS_MESSAGE, &text); }

bool ProgressWin::escape() {
    if (EscapeMonitor::consume()) return true;
    EscapeMonitor::pump_events();
    msg::dispatch_messages(WM_PROGRESS);
    return false;
}

ScopedProgress::ScopedProgress(std::shared_ptr<Progress> sink, int steps) : sink_(std::move(sink)), steps_(steps) {
    if (sink_) sink_->initialize();
}

ScopedProgress::~ScopedProgress() {
    if (!sink_) return;
    try {
        sink_->finalize();
    } catch (...) {
        // Ending the report must not turn an unwinding failure into a crash.
    }
    sink_.reset();
}

void ScopedProgress::step(int index) {
    if (!sink_ || steps_ <= 0) return;
    // 64-bit, so that very many steps cannot overflow the product.
    report(static_cast<int>((static_cast<long long>(index) + 1) * 100 / steps_));
}

void ScopedProgress::report(int percent) {
    if (!sink_ || percent == last_percent_) return;
    sink_->update(percent);
    last_percent_ = percent;
}

}  // namespace lumivex
