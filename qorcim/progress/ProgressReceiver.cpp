/*
 * Turns progress codes into the status text, indicator and cancel flag of a progress display. A
 * message enters through on_message, and handle then takes one of two paths. While a dialog is
 * attached, the code goes to that dialog and the model's own text and indicator stay as they are.
 * Otherwise the switch updates the model, then the observer runs, then the pump if it is on. The
 * answer to a code tells the sender whether to cancel, so a sender that wants to stop early has to
 * look at it.
 */
#include "qorcim/ProgressReceiver.h"

#include <algorithm>

namespace lumivex {
namespace {

const char* text_arg(msg::LPARAM arg) { return reinterpret_cast<const char*>(arg); }

int clamp_percent(msg::LPARAM arg) { return static_cast<int>(std::clamp<msg::LPARAM>(arg, 0, 100)); }

}  // namespace

ProgressReceiverModel::ProgressReceiverModel(std::string idle_text) : idle_text_(std::move(idle_text)) {}

void ProgressReceiverModel::show_text(const char* text) {
    if (!frozen_) status_text_ = header_ + text;
}

msg::LRESULT ProgressReceiverModel::handle(msg::WPARAM code, msg::LPARAM arg) {
    if (code == PROGRESS_ATTACH_DIALOG || code == PROGRESS_DETACH_DIALOG) {
        // The dialog travels as a bare pointer in the argument and is not owned here, so it must
        // be detached before it is destroyed.
        dialog_ = code == PROGRESS_ATTACH_DIALOG ? reinterpret_cast<ProgressDialogSink*>(arg) : nullptr;
        if (observer_) observer_();
        return 0;
    }
    if (dialog_) return handle_with_dialog(code, arg);
    // Later codes get the current flag without a look at ESC or a call of the observer.
    if (code > PROGRESS_PUMP_OFF) return cancel_;

    // ESC is looked at on every code while an operation that allows
    // cancelling runs; once seen, the flag stays until cancelling is
    // enabled or disabled again.
    if (active_ && escape_detection_ && escape_key_down_ && escape_key_down_()) cancel_ = 1;

    const char* text = text_arg(arg);
    switch (code) {
        case PROGRESS_BEGIN:
            last_percent_ = 0;
            active_ = true;
            if (!frozen_) {
                // A begin without text leaves the former status text standing.
                if (text) status_text_ = header_ + text;
                second_text_.clear();
            }
            indicator_visible_ = true;
            indicator_position_ = 0;
            break;
        case PROGRESS_POS: {
            const int percent = clamp_percent(arg);
            // The position is compared after clamping: 150 becomes 100, and a following 120
            // changes nothing.
            if (percent != last_percent_) {
                indicator_position_ = percent;
                last_percent_ = percent;
            }
            break;
        }
        case PROGRESS_END:
        case PROGRESS_END_ALT:
            indicator_visible_ = false;
            active_ = false;
            if (!frozen_) status_text_ = text ? header_ + text : idle_text_;
            break;
        case PROGRESS_MESSAGE:
            // A null text ends a multi-file open on the idle prompt.
            if (text) {
                show_text(text);
            } else if (!frozen_) {
                status_text_ = idle_text_;
            }
            break;
        case PROGRESS_LOCK_TEXT: frozen_ = true; break;
        case PROGRESS_UNLOCK_TEXT: frozen_ = false; break;
        case PROGRESS_SAVE_TEXT:
            saved_status_text_ = status_text_;
            saved_second_text_ = second_text_;
            break;
        case PROGRESS_RESTORE_TEXT:
            // Restoring ignores the text lock, unlike the begin, end and message codes.
            status_text_ = saved_status_text_;
            second_text_ = saved_second_text_;
            break;
        case PROGRESS_ENABLE_CANCEL:
            escape_detection_ = true;
            cancel_ = 0;
            break;
        case PROGRESS_DISABLE_CANCEL:
            escape_detection_ = false;
            cancel_ = 0;
            break;
        case PROGRESS_QUERY_CANCEL: break;
        // The header is put before texts that arrive later; the text already shown is not rebuilt.
        case PROGRESS_SET_HEADER: header_ = text ? text : ""; break;
        case PROGRESS_CLEAR_HEADER: header_.clear(); break;
        case PROGRESS_PUMP_ON: pumping_ = true; break;
        case PROGRESS_PUMP_OFF: pumping_ = false; break;
        default: break;
    }
    if (observer_) observer_();
    // Pumping may deliver further progress messages to this model, so it
    // comes after the state of this code is complete.
    if (code == PROGRESS_POS && pumping_ && pump_) pump_();
    return cancel_;
}

msg::LRESULT ProgressReceiverModel::handle_with_dialog(msg::WPARAM code, msg::LPARAM arg) {
    // Kept for the comparison after the pump, since a detach handled during pumping changes
    // dialog_.
    ProgressDialogSink* dialog = dialog_;
    const char* text = text_arg(arg);
    if ((code == PROGRESS_BEGIN || code == PROGRESS_MESSAGE) && text)
        dialog->set_text(text);
    else if (code == PROGRESS_POS)
        dialog->set_position(clamp_percent(arg));
    dialog->pump_messages();
    // The pump may have detached (and closed) the dialog.
    if (dialog_ != dialog) return cancel_;
    // The dialog's own state is the answer here; cancel_ is neither read nor changed on this path.
    return dialog->is_cancelled() ? 1 : 0;
}

msg::LRESULT ProgressReceiver::on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) {
    return message == WM_PROGRESS ? model_.handle(wparam, lparam) : 0;
}

}  // namespace lumivex
