// The receiving end of WM_PROGRESS: the status-bar progress of the main frame
// as a model without a toolkit.
//
// ProgressReceiverModel keeps the state that the codes of WM_PROGRESS drive
// (status texts, indicator, cancel flag, header prefix, pumping, an attached
// progress dialog); the interface draws it and supplies two probes: whether
// the ESC key is down at this moment, and a pump of pending interface events.
// ProgressReceiver is a message target that feeds its model, for receivers
// that need nothing else.
//
// Text arguments in LPARAM are NUL-terminated UTF-8; a null text pointer
// counts as "no text". The model runs on the receiver's thread and takes no
// locks.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace lumivex {

// A progress dialog that takes the progress over while it is attached
// (PROGRESS_ATTACH_DIALOG carries a pointer to one; it must stay alive until
// PROGRESS_DETACH_DIALOG).
class QORCIM_EXPORT ProgressDialogSink {
public:
    virtual ~ProgressDialogSink() = default;
    virtual void set_text(const std::string& text) = 0;
    virtual void set_position(int percent) = 0;  // 0 to 100
    virtual void pump_messages() = 0;
    virtual bool is_cancelled() const = 0;
};

class QORCIM_EXPORT ProgressReceiverModel {
public:
    explicit ProgressReceiverModel(std::string idle_text = {});

    // Handles one code; returns the cancel flag (0 for the dialog codes 16
    // and 17, the dialog's cancel state while a dialog is attached).
    msg::LRESULT handle(msg::WPARAM code, msg::LPARAM arg);

    // What the interface shows.
    bool active() const noexcept { return active_; }
    bool indicator_visible() const noexcept { return indicator_visible_; }
    int indicator_position() const noexcept { return indicator_position_; }
    int last_percent() const noexcept { return last_percent_; }
    const std::string& status_text() const noexcept { return status_text_; }
    const std::string& second_text() const noexcept { return second_text_; }
    const std::string& idle_text() const noexcept { return idle_text_; }
    const std::string& header() const noexcept { return header_; }
    bool text_frozen() const noexcept { return frozen_; }
    bool escape_detection() const noexcept { return escape_detection_; }
    int cancel_flag() const noexcept { return cancel_; }
    bool pumping() const noexcept { return pumping_; }
    ProgressDialogSink* dialog() const noexcept { return dialog_; }

    void set_idle_text(std::string text) { idle_text_ = std::move(text); }
    void set_status_text(std::string text) { status_text_ = std::move(text); }
    void set_second_text(std::string text) { second_text_ = std::move(text); }

    // Probes of the interface; without them ESC is never down and pumping
    // does nothing.
    void set_escape_key_probe(std::function<bool()> probe) { escape_key_down_ = std::move(probe); }
    void set_pump(std::function<void()> pump) { pump_ = std::move(pump); }
    // Called after every handled code, so that the interface can redraw.
    void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    msg::LRESULT handle_with_dialog(msg::WPARAM code, msg::LPARAM arg);
    void show_text(const char* text);

    bool active_ = false;
    bool indicator_visible_ = false;
    int indicator_position_ = 0;
    int last_percent_ = 0;
    bool frozen_ = false;
    std::string status_text_;
    std::string second_text_;
    std::string saved_status_text_;
    std::string saved_second_text_;
    std::string idle_text_;
    std::string header_;
    bool escape_detection_ = false;
    int cancel_ = 0;
    bool pumping_ = false;
    ProgressDialogSink* dialog_ = nullptr;

    std::function<bool()> escape_key_down_;
    std::function<void()> pump_;
    std::function<void()> observer_;
};

// A message target that hands WM_PROGRESS to its model; other messages
// return 0.
class QORCIM_EXPORT ProgressReceiver : public msg::MessageTarget {
public:
    explicit ProgressReceiver(std::string idle_text = {}) : model_(std::move(idle_text)) {}

    ProgressReceiverModel& model() noexcept { return model_; }
    const ProgressReceiverModel& model() const noexcept { return model_; }

    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) override;

private:
    ProgressReceiverModel model_;
};

}  // namespace lumivex
