// The companions of every long batch step: the development log, the
// progress sender, the abort check and the frame-order table.
//
// Nothing here opens a window. The log and the progress sender talk to a
// CRawDevReceiver: a sent line or progress record is a direct call on the
// receiver (the record lives for the call only); a posted progress record
// travels as a copy through the message layer to the receiver's thread, so
// the sender may be gone when it is handled. The abort check pumps the
// calling thread's messages through an event pump (by default the message
// layer's dispatch) and then reads the caller's flag. Everything runs on
// one thread; nothing is locked.
#pragma once

#include "qorbtc/Export.h"
#include "qorbtc/RawDevParam.h"

#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct tagRawDevLogInfo {
    std::int64_t tTime = 0;  // seconds since 1970-01-01 UTC
    std::string strText;
    std::int32_t nKind = 0;  // 0 a line, anything else an error
};

struct tagImgRawDevProgress {
    std::string strText;
    std::int64_t nPos = 0;
    std::int64_t nRange = 0;
};

// What a window was: the target of log lines and progress records. The
// default handlers ignore everything and answer 0.
class QORBTC_EXPORT CRawDevReceiver : public lumivex::msg::MessageTarget {
public:
    CRawDevReceiver() = default;
    ~CRawDevReceiver() override = default;

    // A new log line as shown by GetLogString.
    virtual lumivex::msg::LRESULT OnRawDevLog(std::uint32_t message, const std::string& line);
    // A progress record of kind `kind`; `posted` when it came through the
    // message queue (the record is then the queue's copy).
    virtual lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t message, std::int32_t kind,
                                                   const tagImgRawDevProgress& record, bool posted);

    // Decodes posted progress records; other messages answer 0.
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM wparam,
                                     lumivex::msg::LPARAM lparam) override;

    // The text form of a posted record (C-locale numbers) and back.
    static std::string EncodeProgress(const tagImgRawDevProgress& record);
    static bool DecodeProgress(const char* text, tagImgRawDevProgress* record);
};

class QORBTC_EXPORT CImgRawDevLog {
public:
    CImgRawDevLog() = default;

    void SetSendMessage(std::int32_t bSend, CRawDevReceiver* receiver, std::uint32_t message);
    // Appends the line with the current time, then forwards its display
    // line to the receiver when sending is on and the receiver is live (a
    // receiver destroyed since it was set is never touched).
    void WriteLog(std::int32_t kind, const std::string& text);
    // "[%Y/%m/%d %H:%M:%S](Log|Err) text" in local time; empty outside the
    // entries.
    std::string GetLogString(std::int64_t index) const;
    // Throws std::invalid_argument outside the entries.
    tagRawDevLogInfo GetLog(std::int64_t index) const;
    std::int64_t GetCount() const noexcept { return static_cast<std::int64_t>(entries_.size()); }
    void RemoveAll() noexcept { entries_.clear(); }

    // The display line of one entry at a given time, for callers that
    // replay stored entries.
    static std::string FormatLine(const tagRawDevLogInfo& entry);

private:
    std::vector<tagRawDevLogInfo> entries_;
    std::int32_t bSendMessage_ = 0;
    CRawDevReceiver* receiver_ = nullptr;
    // Checked before the receiver is touched: a destroyed receiver's handle
    // stops naming a target and is never reused.
    lumivex::msg::WindowHandle handle_;
    std::uint32_t nMessage_ = 0;
};

class QORBTC_EXPORT CImgRawDevProgress {
public:
    static constexpr std::uint32_t kNoMessage = 0xFFFFFFFFu;

    CImgRawDevProgress() = default;

    void SetProgressMessage(CRawDevReceiver* receiver, std::uint32_t message, std::int32_t bSend);
    void GetProgressMessage(CRawDevReceiver** receiver, std::uint32_t* message, std::int32_t* bSend) const;
    std::int64_t SendProgress(std::int32_t kind, const std::string& text, std::int64_t pos, std::int64_t range);
    // Without a live receiver or with no message set: 0, and `latest` stays.
    // Sending: the receiver's answer. Posting: 1 when queued.
    std::int64_t SendProgress(std::int32_t kind, const tagImgRawDevProgress& record);
    tagImgRawDevProgress GetLatestSendProgress() const { return latest_; }

private:
    CRawDevReceiver* receiver_ = nullptr;
    lumivex::msg::WindowHandle handle_;  // as in CImgRawDevLog
    std::uint32_t nMessage_ = kNoMessage;
    std::int32_t bSend_ = 1;
    tagImgRawDevProgress latest_;
};

// Runs the calling thread's pending messages.
class QORBTC_EXPORT IRawDevEventPump {
public:
    virtual ~IRawDevEventPump() = default;
    virtual void Pump() = 0;
};

class QORBTC_EXPORT CImgRawDevAbort {
public:
    CImgRawDevAbort() = default;

    void SetAbortSettings(std::int32_t* flag, std::int32_t bPeek);
    void GetAbortSettings(std::int32_t** flag, std::int32_t* bPeek) const;
    // Null restores the message layer's dispatch. The pump is not owned.
    void SetEventPump(IRawDevEventPump* pump) noexcept { pump_ = pump; }
    IRawDevEventPump* GetEventPump() const noexcept { return pump_; }
    // 0 without a flag; otherwise pumps (when asked) and answers the flag.
    [[nodiscard]] std::int32_t CheckAbort() const;

private:
    std::int32_t* pAbortFlag_ = nullptr;
    std::int32_t bPeekMessage_ = 1;
    IRawDevEventPump* pump_ = nullptr;
};

// Two rows of frame numbers for the sorting composites; a cell holds 0 to
// length - 1, or -1 when empty. Copies own their rows.
class QORBTC_EXPORT CRawDevSortInfo {
public:
    CRawDevSortInfo() = default;
    CRawDevSortInfo(const CRawDevSortInfo&) = default;
    CRawDevSortInfo& operator=(const CRawDevSortInfo&) = default;

    void Init() noexcept { DeleteSortArrayPtr(); }
    void DeleteSortArrayPtr() noexcept;
    // n <= 0: 1 with no rows. Otherwise both rows of n cells of -1; 0 when
    // memory runs out (nothing kept).
    [[nodiscard]] std::int32_t CreateSortArrayPtr(std::int64_t n);
    void MakeAscend(std::int32_t row);
    std::int64_t GetSortedNumber(std::int64_t col, std::int32_t row) const;
    [[nodiscard]] std::int32_t SetSortedNumber(std::int64_t col, std::int64_t value, std::int32_t row);
    [[nodiscard]] std::int32_t CopySortedNumber();
    [[nodiscard]] std::int32_t CopySortedNumber(std::int64_t index, std::int64_t from);
    void ZeroClearSortedNumber(std::int32_t row);
    std::int64_t GetLength() const noexcept { return length_; }

private:
    std::vector<std::int64_t> rows_[2];
    std::int64_t length_ = 0;
};
