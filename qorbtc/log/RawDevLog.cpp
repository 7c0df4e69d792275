/*
 * Records log entries, reports progress, polls for an abort and keeps a two-row table of sort
 * indexes. A log entry is stored first and then handed to the receiver as a finished line by a
 * direct call. Progress takes one of two ways: a direct call to the receiver, or a posted text
 * that on_message decodes before calling the same handler. Log and progress both take the
 * receiver's handle when they are set up and test it before each delivery. The abort check can let
 * waiting messages run before it reads the caller's flag. The sort table stands apart from the
 * rest.
 */
#include "qorbtc/RawDevLog.h"

#include "platform/CLocaleText.h"

#include <chrono>
#include <new>
#include <stdexcept>

using lumivex::msg::LPARAM;
using lumivex::msg::LRESULT;
using lumivex::msg::WPARAM;

// --- Receiver ---

LRESULT CRawDevReceiver::OnRawDevLog(std::uint32_t, const std::string&) { return 0; }

// The last argument tells the two ways of delivery apart: on_message passes true for a posted
// record, SendProgress passes false for a direct call.
LRESULT CRawDevReceiver::OnRawDevProgress(std::uint32_t, std::int32_t, const tagImgRawDevProgress&, bool) { return 0; }

// lparam must be the address of a text in the form EncodeProgress writes, and wparam carries the
// kind. A null or malformed text is answered with 0 and never reaches the handler.
LRESULT CRawDevReceiver::on_message(std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    tagImgRawDevProgress record;
    if (lparam == 0 || !DecodeProgress(reinterpret_cast<const char*>(lparam), &record)) return 0;
    return OnRawDevProgress(message, static_cast<std::int32_t>(wparam), record, true);
}

// Position 3, range 10 and the text "a b" become "3 10 a b". The text comes last, so it may
// contain spaces itself.
std::string CRawDevReceiver::EncodeProgress(const tagImgRawDevProgress& record) {
    return lumivex::text::format_c("%lld %lld ", static_cast<long long>(record.nPos),
                                   static_cast<long long>(record.nRange)) +
           record.strText;
}

// Reads "3 10 a b" back as 3, 10 and "a b": each number must be followed by a space, and
// everything after the second space is text, even if empty. The record is filled only after both
// numbers have been read, so a failure leaves it unchanged.
bool CRawDevReceiver::DecodeProgress(const char* text, tagImgRawDevProgress* record) {
    if (!text || !record) return false;
    char* end = nullptr;
    const long long pos = lumivex::text::strtoll_c(text, &end);
    if (end == text || *end != ' ') return false;
    const char* next = end + 1;
    const long long range = lumivex::text::strtoll_c(next, &end);
    if (end == next || *end != ' ') return false;
    record->nPos = pos;
    record->nRange = range;
    record->strText = end + 1;
    return true;
}

// --- Log ---

void CImgRawDevLog::SetSendMessage(std::int32_t bSend, CRawDevReceiver* receiver, std::uint32_t message) {
    bSendMessage_ = bSend;
    receiver_ = receiver;
    // The handle is fetched once, here, so WriteLog can test whether the target still exists
    // without touching the receiver object.
    handle_ = receiver ? receiver->handle() : lumivex::msg::WindowHandle{};
    nMessage_ = message;
}

// The entry is kept whether or not anyone listens. The receiver is called directly, so its handler
// runs on the thread that writes the log and holds that thread up until it returns.
void CImgRawDevLog::WriteLog(std::int32_t kind, const std::string& text) {
    tagRawDevLogInfo entry;
    entry.tTime =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    entry.strText = text;
    entry.nKind = kind;
    entries_.push_back(std::move(entry));
    if (bSendMessage_ && receiver_ && lumivex::msg::is_target(handle_)) {
        const std::string line = FormatLine(entries_.back());
        (void)receiver_->OnRawDevLog(nMessage_, line);  // the answer carries nothing
    }
}

// Gives "[local time](Log) text" for kind 0 and "(Err)" for every other kind. A time that
// localtime_r cannot convert throws, and the exception passes through WriteLog and GetLogString.
std::string CImgRawDevLog::FormatLine(const tagRawDevLogInfo& entry) {
    const std::time_t t = static_cast<std::time_t>(entry.tTime);
    std::tm local{};
    if (!localtime_r(&t, &local)) throw std::invalid_argument("log time outside the local calendar");
    // strftime returns 0 when the result does not fit and leaves the buffer contents unspecified,
    // so the stamp is then emptied and the line starts with "[]".
    char stamp[128];
    // strftime's numeric fields do not depend on the locale.
    if (std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local) == 0) stamp[0] = '\0';
    return std::string("[") + stamp + "](" + (entry.nKind != 0 ? "Err" : "Log") + ") " + entry.strText;
}

// An index outside the entries gives an empty string here, whereas GetLog throws for the same
// index.
std::string CImgRawDevLog::GetLogString(std::int64_t index) const {
    if (index < 0 || index >= GetCount()) return {};
    return FormatLine(entries_[static_cast<std::size_t>(index)]);
}

tagRawDevLogInfo CImgRawDevLog::GetLog(std::int64_t index) const {
    if (index < 0 || index >= GetCount()) throw std::invalid_argument("log index outside the entries");
    return entries_[static_cast<std::size_t>(index)];
}

// --- Progress ---

void CImgRawDevProgress::SetProgressMessage(CRawDevReceiver* receiver, std::uint32_t message, std::int32_t bSend) {
    receiver_ = receiver;
    handle_ = receiver ? receiver->handle() : lumivex::msg::WindowHandle{};
    nMessage_ = message;
    bSend_ = bSend;
}

void CImgRawDevProgress::GetProgressMessage(CRawDevReceiver** receiver, std::uint32_t* message,
                                            std::int32_t* bSend) const {
    if (receiver) *receiver = receiver_;
    if (message) *message = nMessage_;
    if (bSend) *bSend = bSend_;
}

std::int64_t CImgRawDevProgress::SendProgress(std::int32_t kind, const std::string& text, std::int64_t pos,
                                              std::int64_t range) {
    tagImgRawDevProgress record;
    record.strText = text;
    record.nPos = pos;
    record.nRange = range;
    return SendProgress(kind, record);
}

// The return value depends on the way of delivery: the handler's own answer for a direct call, 1
// or 0 for a posted message. Without a receiver, message number or live target it returns 0, and
// latest_ keeps the previous record.
std::int64_t CImgRawDevProgress::SendProgress(std::int32_t kind, const tagImgRawDevProgress& record) {
    if (!receiver_ || nMessage_ == kNoMessage || !lumivex::msg::is_target(handle_)) return 0;
    latest_ = record;
    if (bSend_) return receiver_->OnRawDevProgress(nMessage_, kind, latest_, false);
    // A copy travels with the message: this sender may be gone when the
    // receiver's thread handles it.
    return lumivex::msg::post_message_text(handle_, nMessage_, static_cast<WPARAM>(kind),
                                           CRawDevReceiver::EncodeProgress(latest_))
               ? 1
               : 0;
}

// --- Abort ---

void CImgRawDevAbort::SetAbortSettings(std::int32_t* flag, std::int32_t bPeek) {
    pAbortFlag_ = flag;
    bPeekMessage_ = bPeek;
}

void CImgRawDevAbort::GetAbortSettings(std::int32_t** flag, std::int32_t* bPeek) const {
    if (flag) *flag = pAbortFlag_;
    if (bPeek) *bPeek = bPeekMessage_;
}

// Messages are handled before the flag is read, so an abort request waiting in the queue counts in
// this very call. Handlers can therefore run in the middle of the caller's work. Without a flag
// the method returns 0 and handles no messages.
std::int32_t CImgRawDevAbort::CheckAbort() const {
    if (!pAbortFlag_) return 0;
    if (bPeekMessage_) {
        if (pump_)
            pump_->Pump();
        else
            (void)lumivex::msg::dispatch_messages();  // the count is of no use here
    }
    return *pAbortFlag_;
}

// --- Sort table ---

void CRawDevSortInfo::DeleteSortArrayPtr() noexcept {
    rows_[0].clear();
    rows_[0].shrink_to_fit();
    rows_[1].clear();
    rows_[1].shrink_to_fit();
    length_ = 0;
}

// Drops the old table, then fills both rows with -1. If either allocation fails, both rows are
// emptied, and length_ is set only at the end, so it matches the size of both rows. A size of 0 or
// less counts as success and leaves an empty table.
std::int32_t CRawDevSortInfo::CreateSortArrayPtr(std::int64_t n) {
    DeleteSortArrayPtr();
    if (n <= 0) return 1;
    try {
        rows_[0].assign(static_cast<std::size_t>(n), -1);
        rows_[1].assign(static_cast<std::size_t>(n), -1);
    } catch (const std::bad_alloc&) {
        DeleteSortArrayPtr();
        return 0;
    } catch (const std::length_error&) {
        DeleteSortArrayPtr();
        return 0;
    }
    length_ = n;
    return 1;
}

void CRawDevSortInfo::MakeAscend(std::int32_t row) {
    if (row < 0 || row > 1) return;
    auto& cells = rows_[row];
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::int64_t>(i);
}

// -1 stands for a cell not yet set as well as for a row or column out of range.
std::int64_t CRawDevSortInfo::GetSortedNumber(std::int64_t col, std::int32_t row) const {
    if (row < 0 || row > 1 || rows_[row].empty() || col < 0 || col >= length_) return -1;
    return rows_[row][static_cast<std::size_t>(col)];
}

// A value must itself be a valid column: with length 5, 4 is accepted, while 5 and -1 are refused.
std::int32_t CRawDevSortInfo::SetSortedNumber(std::int64_t col, std::int64_t value, std::int32_t row) {
    if (row < 0 || row > 1 || value < 0 || value >= length_ || rows_[row].empty() || col < 0 || col >= length_)
        return 0;
    rows_[row][static_cast<std::size_t>(col)] = value;
    return 1;
}

// Saves row 0 as a whole into row 1. The overload below copies single cells the other way, so row
// 0 can be reordered without losing values: with 2, 0, 1 saved, index 0 and from 2 put 1 into cell
// 0.
std::int32_t CRawDevSortInfo::CopySortedNumber() {
    if (length_ == 0 || rows_[0].empty() || rows_[1].empty()) return 0;
    rows_[1] = rows_[0];
    return 1;
}

std::int32_t CRawDevSortInfo::CopySortedNumber(std::int64_t index, std::int64_t from) {
    if (rows_[0].empty() || rows_[1].empty() || index < 0 || index >= length_ || from < 0 || from >= length_) return 0;
    rows_[0][static_cast<std::size_t>(index)] = rows_[1][static_cast<std::size_t>(from)];
    return 1;
}

// Cells are reset to -1, not to 0, because 0 is a valid sorted number.
void CRawDevSortInfo::ZeroClearSortedNumber(std::int32_t row) {
    if (row < 0 || row > 1) return;
    for (auto& cell : rows_[row]) cell = -1;
}
