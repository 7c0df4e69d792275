// The HTTP reply reader over a scripted byte source: the same reply split
// into receives at every position must read the same.
#include "qorcst/CommonNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace lumivex {
namespace {

// Hands out its chunks one receive at a time (a chunk larger than the room
// is split); then either the end of the connection or an error.
class ScriptedSource : public CHttpTransport {
public:
    explicit ScriptedSource(std::vector<std::string> chunks, bool failAtEnd = false)
        : chunks_(chunks.begin(), chunks.end()), failAtEnd_(failAtEnd) {}
    // The result follows the contract the reader depends on: a positive count of bytes, 0 for the
    // end of the connection, -1 for an error. An empty chunk would also return 0 and so look like
    // the end.
    int Receive(void* buffer, int size) override {
        ++receives;
        if (chunks_.empty()) return failAtEnd_ ? -1 : 0;
        std::string& c = chunks_.front();
        // At most the caller's room is copied; what is left of the chunk stays at the front for
        // the next receive.
        const int n = std::min<int>(size, static_cast<int>(c.size()));
        std::memcpy(buffer, c.data(), static_cast<std::size_t>(n));
        c.erase(0, static_cast<std::size_t>(n));
        if (c.empty()) chunks_.pop_front();
        return n;
    }
    bool Send(const void* data, std::size_t size) override {
        sent.append(static_cast<const char*>(data), size);
        return true;
    }
    std::string sent;
    int receives = 0;

private:
    std::deque<std::string> chunks_;
    bool failAtEnd_;
};

std::vector<std::string> SplitAt(const std::string& s, std::size_t at) {
    // At either end the text stays in one piece, because an empty piece would make the source
    // report the end of the connection too early.
    if (at == 0 || at >= s.size()) return {s};
    return {s.substr(0, at), s.substr(at)};
}

// The socket takes ownership of the source, so tests built this way observe only what the socket
// returns.
CHttpSocket Over(std::vector<std::string> chunks, bool failAtEnd = false) {
    return CHttpSocket(std::make_unique<ScriptedSource>(std::move(chunks), failAtEnd));
}

TEST(HttpSocket, LinesReadTheSameAtEverySplit) {
    const std::string text = "first\r\nsecond\n\nlast without end";
    // Both end positions give the unsplit text. Position 6 parts the first line's CR from its LF,
    // which must not change the line.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        SCOPED_TRACE(at);
        auto s = Over(SplitAt(text, at));
        std::string line;
        // The result counts the bytes of the line with its terminator, here five letters plus CR
        // and LF, and the terminator stays in the line.
        EXPECT_EQ(s.ReadLine(line), 7);
        EXPECT_EQ(line, "first\r\n");
        EXPECT_EQ(s.ReadLine(line), 7);
        EXPECT_EQ(line, "second\n");
        EXPECT_EQ(s.ReadLine(line), 1);
        EXPECT_EQ(line, "\n");
        // The end of the connection closes a line that has no line feed; only the next call
        // returns 0 and clears the text.
        EXPECT_EQ(s.ReadLine(line), 16);
        EXPECT_EQ(line, "last without end");
        EXPECT_EQ(s.ReadLine(line), 0);
        EXPECT_EQ(line, "");
    }
}

TEST(HttpSocket, FullBufferWithoutLineFeedIsOneLine) {
    // Five bytes beyond the buffer make the first call return a full buffer without a line feed.
    // The second then returns those five and the line feed, 6 in all, so nothing is lost at the
    // cut.
    const std::string big(CHttpSocket::kBufferSize + 5, 'x');
    auto s = Over({big + "\nrest\n"});
    std::string line;
    EXPECT_EQ(s.ReadLine(line), CHttpSocket::kBufferSize);
    EXPECT_EQ(line, std::string(CHttpSocket::kBufferSize, 'x'));
    EXPECT_EQ(s.ReadLine(line), 6);
    EXPECT_EQ(line, "xxxxx\n");
    EXPECT_EQ(s.ReadLine(line), 5);
    EXPECT_EQ(line, "rest\n");
}

TEST(HttpSocket, ReadCountsAtEverySplit) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + i % 26);
    for (std::size_t at = 0; at <= text.size(); ++at) {
        SCOPED_TRACE(at);
        auto s = Over(SplitAt(text, at));
        std::vector<std::uint8_t> out;
        // With a split below 15 this takes two receives; with a later one, the surplus has to wait
        // for the next call.
        EXPECT_EQ(s.Read(15, out), 15);
        EXPECT_EQ(std::string(out.begin(), out.end()), text.substr(0, 15));
        // A request for nothing still empties the output vector, which held 15 bytes from the call
        // before.
        EXPECT_EQ(s.Read(0, out), 0);
        EXPECT_TRUE(out.empty());
        // More than the connection delivers: the smaller count at its end.
        EXPECT_EQ(s.Read(100, out), 25);
        EXPECT_EQ(std::string(out.begin(), out.end()), text.substr(15));
        EXPECT_EQ(s.Read(1, out), 0);
    }
}

TEST(HttpSocket, ReadAllHandsOutEverything) {
    std::string text(50000, '\0');
    // The bytes run through all 256 values, zeros and line feeds included, so a reader that
    // stopped at either would fail. The first line feed is at index 38 (38 * 7 = 266, low byte
    // 10), inside the second chunk.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
    auto s = Over({text.substr(0, 3), text.substr(3, 20000), text.substr(20003)});
    std::string line;
    ASSERT_GT(s.ReadLine(line), 0);  // a part is already buffered
    std::vector<std::uint8_t> out;
    const int n = s.ReadAll(out);
    // Line and remainder are checked as a sum, so the test holds wherever the first line happens
    // to end.
    EXPECT_EQ(static_cast<std::size_t>(n) + line.size(), text.size());
    EXPECT_EQ(line + std::string(out.begin(), out.end()), text);
}

TEST(HttpSocket, ReceiveErrorsEmptyTheBuffer) {
    {
        auto s = Over({"partial"}, true);
        std::string line;
        // An error is not an end: the seven bytes already received are dropped, not returned as an
        // unfinished line.
        EXPECT_EQ(s.ReadLine(line), -1);
        EXPECT_EQ(s.BufferedCount(), 0);
    }
    {
        auto s = Over({"abc"}, true);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(s.Read(10, out), -1);
        EXPECT_EQ(s.BufferedCount(), 0);
    }
    {
        auto s = Over({"HTTP/1.0 200 OK\r\nX: 1\r\n"}, true);
        std::string v, loc;
        // GetHeader does not pass on the -1; a header block that breaks off before its empty line
        // gives 1, whether by error or by a plain end.
        EXPECT_EQ(s.GetHeader("X", v, loc), 1);
    }
}

// Writes each unit low byte first, so a split at an odd position falls inside a character.
std::string Utf16(const std::u16string& s) {
    std::string out;
    for (const char16_t c : s) {
        out += static_cast<char>(c & 0xff);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST(HttpSocket, WideLinesAtEverySplit) {
    const std::string bytes = Utf16(u"天体\r\nok\n") + Utf16(u"尾") + std::string(1, 'z');
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
        SCOPED_TRACE(at);
        auto s = Over(SplitAt(bytes, at));
        std::string line;
        // The count is in bytes received, four units of two, while the line itself comes back as
        // UTF-8.
        EXPECT_EQ(s.ReadLine(line, 1), 8);
        EXPECT_EQ(line, "天体\r\n");
        EXPECT_EQ(s.ReadLine(line, 1), 6);
        EXPECT_EQ(line, "ok\n");
        // The end: whole units only; the odd byte is consumed with them.
        EXPECT_EQ(s.ReadLine(line, 1), 3);
        EXPECT_EQ(line, "尾");
        EXPECT_EQ(s.ReadLine(line, 1), 0);
    }
}

struct HeaderCase {
    const char* reply;
    // In the cases below, 0 is a complete header with status 200, 1 a bad status line or a header
    // without its closing empty line, 2 a Location header whatever the status, and 3 another
    // status.
    int result;
    const char* value;
    const char* location;
};

TEST(HttpSocket, HeaderResultsAtEverySplit) {
    // Header names match in any case, but "http/1.0" in the status line is refused. Blanks around
    // the value are trimmed and the last of two equal headers wins. A value already found is kept
    // with results 1 and 3.
    const HeaderCase cases[] = {
        {"HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: http://u/\r\n\r\nbody", 0, "http://u/", ""},
        {"HTTP/1.0  200 OK\r\nx-orlenwick-updater-uri   :   v1  \r\n\r\n", 0, "v1", ""},
        {"HTTP/1.1 200\r\nX-Orlenwick-Updater-Uri: a\r\nX-ORLENWICK-UPDATER-URI: b\r\n\r\n", 0, "b", ""},
        {"HTTP/1.0 200 OK\r\nOther: 1\r\n\r\n", 0, "", ""},
        {"http/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: v\r\n\r\n", 1, "", ""},
        {"HTTP/1.0\r\n\r\n", 1, "", ""},
        {"HTTP/1.0 200 OK\r\n", 1, "", ""},
        {"HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: v\r\n", 1, "v", ""},
        {"", 1, "", ""},
        {"HTTP/1.0 404 Not Found\r\nX-Orlenwick-Updater-Uri: v\r\n\r\n", 3, "v", ""},
        {"HTTP/1.0 302 Found\r\nLOCATION:   http://b:81/x?y  \r\nX-Orlenwick-Updater-Uri: v\r\n\r\nrest\r\n", 2, "",
         "http://b:81/x?y"},
        {"HTTP/1.0 200 OK\r\nlocation:http://c/\r\n\r\n", 2, "", "http://c/"},
        // The name is a prefix over its own length.
        {"HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri-Extra: w\r\n\r\n", 0, "-Extra: w", ""},
    };
    for (const auto& c : cases) {
        const std::string reply = c.reply;
        for (std::size_t at = 0; at <= reply.size(); ++at) {
            SCOPED_TRACE(reply + " split at " + std::to_string(at));
            auto s = Over(SplitAt(reply, at));
            std::string value, location;
            EXPECT_EQ(s.GetHeader("X-Orlenwick-Updater-Uri", value, location), c.result);
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(location, c.location);
            // Location ends the search at once and the remaining reply is discarded. In the 302
            // case the updater header after it is therefore never stored, and value stays empty.
            if (c.result == 2) {
                // Read to its end.
                std::string line;
                EXPECT_EQ(s.ReadLine(line), 0);
            }
        }
    }
}

// The number is read up to the first non-digit, so "12x" gives 12, and it is stored even when the
// status makes the result 3.
TEST(HttpSocket, SkipHeaderGivesTheContentLength) {
    struct Case {
        const char* reply;
        int result;
        int length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\ncontent-length:  1234\r\n\r\n", 0, 1234},
        {"HTTP/1.0 500 Err\r\nContent-Length: 12x\r\n\r\n", 3, 12},
        {"HTTP/1.0 200 OK\r\n\r\n", 0, -7},
        {"HTTP/1.0 301 Moved\r\nLocation: /a\r\nContent-Length: 5\r\n\r\n", 2, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto s = Over({c.reply});
        std::string location;
        // The start value -7 shows whether the length was written. It survives when the header is
        // absent, and also when Location comes first, as in the 301 case.
        int length = -7;
        EXPECT_EQ(s.SkipHeader(location, &length), c.result);
        EXPECT_EQ(length, c.length);
        // The first socket has consumed its reply, so a fresh one checks that a null length
        // pointer is accepted and leaves the result the same.
        auto t = Over({c.reply});
        EXPECT_EQ(t.SkipHeader(location, nullptr), c.result);
    }
}

TEST(HttpSocket, FlushReadsToTheEnd) {
    auto* source = new ScriptedSource({"a\nb", "c\n", "d"});
    CHttpSocket s{std::unique_ptr<CHttpTransport>(source)};
    // The flush receives until the connection ends, across line feeds and all three chunks, so
    // more than the bytes already buffered is discarded.
    s.FlushBuffer();
    std::string line;
    EXPECT_EQ(s.ReadLine(line), 0);
    EXPECT_EQ(s.BufferedCount(), 0);
}

}  // namespace
}  // namespace lumivex
