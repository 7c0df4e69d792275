// The update check against local servers started by the tests (127.0.0.1
// only): the request bytes, the reply table, redirects and their bound, a
// server that never answers, verified TLS, and the notice to the main
// window.
#include "lumivex/UpdateCheck.h"

#include "ReplyServer.h"
#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lumivex {
namespace {

// With a base of /tmp, process 42 and the name "ReplyTable" the result is
// /tmp/update-check-42-ReplyTable. An unset or empty LUMIVEX_TEST_TMP falls back to the system's
// temporary directory.
fs::path TestDir(const std::string& name) {
    const char* base = std::getenv("LUMIVEX_TEST_TMP");
    // Per process: the suite's entries and its whole-program reruns run side by side.
    fs::path dir = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                   ("update-check-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(dir);
    return dir;
}

// Short limits, so that a check that goes wrong fails within seconds instead of holding up the
// suite. Tests that need another limit take a copy and change that one field.
UpdateCheckOptions Quick() {
    UpdateCheckOptions o;
    o.network.connectTimeoutMs = 2000;
    o.network.receiveTimeoutMs = 2000;
    o.lookIntervalMs = 10;
    return o;
}

// The closing blank line matters: the reply table below shows that a 200 reply without it counts
// as a failure.
const std::string kAnnounce = "HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: http://x/get.exe\r\n\r\n";

class UpdateCheck : public test::SettingsTest {
protected:
    void SetUp() override {
        test::SettingsTest::SetUp();
        // The running test's name keeps the directories of two tests in one process apart. The
        // base SetUp runs first and its TearDown last, so the settings outlive everything the test
        // made.
        dir_ = TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw on a failed removal, so the base TearDown below
        // still runs.
        fs::remove_all(dir_, ec);
        test::SettingsTest::TearDown();
    }
    // The assertion returns from this helper and not from the calling test: a failed write is
    // recorded as a failure and the test goes on.
    static void Set(const std::string& section, const std::string& name, const std::string& value) {
        ASSERT_TRUE(CRegistry::Write(section, name, value));
    }
    // Call this before the CUpdateCheck is constructed or the check thread started, as the tests
    // here do. Both values are needed: one switches the debug address on, the other holds it.
    void PointAt(const std::string& url) {
        Set("General", "UseDebugServer", "yes");
        Set("General", "UpdateCheckerDebugUrl", url);
    }
    fs::path dir_;
};

TEST(UpdateCheckUrl, Parsing) {
    const struct {
        const char* url;
        bool ok;
        const char* host;
        const char* path;
        int port;
        bool tls;
    } cases[] = {
        {"http://example.org", true, "example.org", "/", 80, false},
        {"https://example.org", true, "example.org", "/", 443, true},
        {"http://h:8080", true, "h", "/", 8080, false},
        {"https://h:8443/a/b?ver=10.0", true, "h", "/a/b?ver=10.0", 8443, true},
        {"http://h/", true, "h", "/", 80, false},
        {"HTTP://h/", false, "", "", 0, false},
        {"ftp://h/", false, "", "", 0, false},
        {"http://h?ver=1", false, "", "", 0, false},
        {"http://h:80x/", false, "", "", 0, false},
        {"http://h:/", false, "", "", 0, false},
        {"http://h:99999/", false, "", "", 0, false},
        {"http:///path", false, "", "", 0, false},
        {"http://h/a b", false, "", "", 0, false},
        {"http://h/a\r\nX: y", false, "", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ParsedUrl p;
        // An assertion and not an expectation, since the fields compared below mean nothing when
        // the outcome is wrong. It ends the test at the first such row.
        ASSERT_EQ(CUpdateCheck::ParseURL(c.url, p), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.path, c.path);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.tls, c.tls);
    }
}

// Two objects are compared, one built with the proxy and version values unset and one after they
// were written. The first shows the fallbacks: version 10.0, proxy off, localhost and port 3128.
TEST_F(UpdateCheck, SettingsAndTheCheckerAddress) {
    PointAt("http://127.0.0.1:9/q");
    CUpdateCheck defaults;
    EXPECT_EQ(defaults.Url(), "http://127.0.0.1:9/q?ver=10.0");
    EXPECT_FALSE(defaults.UseProxy());
    EXPECT_EQ(defaults.ProxyAddress(), "localhost");
    EXPECT_EQ(defaults.ProxyPort(), 3128);
    // The space and the "&" must come out as %20 and %26. Unescaped, the space would break the
    // request line and the "&" would start a second query parameter.
    Set("General", "Updater", "10.2 beta&x");
    // A number at the front of the text is enough: " 12abc" switches the proxy on and "8080x"
    // further down gives port 8080, while "no" holds no number and leaves the proxy off.
    Set("Zylelu", "UseProxy", " 12abc");
    Set("Zylelu", "ProxyAddress", "proxy.lan");
    Set("Zylelu", "ProxyPort", "8080x");
    CUpdateCheck set;
    EXPECT_EQ(set.Url(), "http://127.0.0.1:9/q?ver=10.2%20beta%26x");
    EXPECT_TRUE(set.UseProxy());
    EXPECT_EQ(set.ProxyAddress(), "proxy.lan");
    EXPECT_EQ(set.ProxyPort(), 8080);
    Set("Zylelu", "UseProxy", "no");
    EXPECT_FALSE(CUpdateCheck().UseProxy());
}

TEST_F(UpdateCheck, RequestBytesWithAndWithoutTheProxy) {
    // One reply is listed but two requests are answered with it, so the server repeats its reply.
    test::ReplyServer server(dir_, "server", {kAnnounce});
    ASSERT_GT(server.port(), 0);
    PointAt(server.Url());
    std::string value;
    EXPECT_TRUE(CUpdateCheck(Quick()).GetUpdaterUri(value));
    EXPECT_EQ(value, "http://x/get.exe");

    // The proxy gets the whole address; the Host line carries no port.
    PointAt("http://updates.invalid:8080/products/update-checker/qo10");
    // Names under .invalid do not resolve, so this check can succeed only if the client connects
    // to the proxy and leaves the name to it. The same local server now plays the proxy.
    Set("Zylelu", "UseProxy", "1");
    Set("Zylelu", "ProxyAddress", "127.0.0.1");
    Set("Zylelu", "ProxyPort", std::to_string(server.port()));
    EXPECT_TRUE(CUpdateCheck(Quick()).GetUpdaterUri(value));
    const auto requests = server.Requests();
    // The size is asserted first because the lines below index both entries.
    ASSERT_EQ(requests.size(), 2u);
    // The whole request is compared, so an added header or a changed line end fails here. The
    // server's port is missing from the Host line in the direct case too.
    EXPECT_EQ(requests[0], "GET /products/update-checker/qo10?ver=10.0 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(requests[1],
              "GET http://updates.invalid:8080/products/update-checker/qo10?ver=10.0 HTTP/1.0\r\n"
              "Host: updates.invalid\r\n\r\n");
}

TEST_F(UpdateCheck, ReplyTable) {
    // Rows that pass show what is tolerated: two blanks before the status, HTTP/1.1, a header name
    // in any case with blanks before the colon, and outer blanks around the value, so "  b c  "
    // gives "b c". A 200 reply without the header succeeds with an empty value. The last row fails
    // because its Location has a scheme that ParseURL refuses.
    const struct {
        const char* reply;
        bool ok;
        const char* value;
    } cases[] = {
        {"HTTP/1.0  200 OK\r\nX-Orlenwick-Updater-Uri: a\r\n\r\n", true, "a"},
        {"http/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: a\r\n\r\n", false, ""},
        {"HTTP/1.1 200 OK\r\nx-ORLENWICK-updater-URI   :  b c  \r\n\r\n", true, "b c"},
        {"HTTP/1.0 200 OK\r\n", false, ""},
        {"HTTP/1.0 404 Not Found\r\nX-Orlenwick-Updater-Uri: a\r\n\r\n", false, "a"},
        {"HTTP/1.0 200 OK\r\nServer: t\r\n\r\n", true, ""},
        {"<close>", false, ""},
        {"HTTP/1.0 302 Found\r\nLocation:   ftp://elsewhere/  \r\n\r\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Built anew for each row and destroyed at the end of it, so the name "server" can be used
        // again.
        test::ReplyServer server(dir_, "server", {c.reply});
        ASSERT_GT(server.port(), 0);
        PointAt(server.Url());
        // The old text proves that a successful call overwrites the value: the row without the
        // header expects an empty string, not "stale".
        std::string value = "stale";
        EXPECT_EQ(CUpdateCheck(Quick()).GetUpdaterUri(value), c.ok);
        // After a failure the value is not compared, so the value listed in the 404 row is not a
        // promise about what the caller finds there.
        if (c.ok) EXPECT_EQ(value, c.value);
    }
}

TEST_F(UpdateCheck, RedirectsToASecondPort) {
    // This server has to exist before the first one, whose Location header contains its port.
    test::ReplyServer second(dir_, "second", {kAnnounce});
    // Any status with a Location header is a redirect; an address that ends
    // at the host asks for "/".
    test::ReplyServer first(
        dir_, "first",
        {"HTTP/1.0 301 Moved\r\nLocation:   http://localhost:" + std::to_string(second.port()) + "  \r\n\r\nbody\r\n"});
    ASSERT_GT(first.port(), 0);
    ASSERT_GT(second.port(), 0);
    PointAt(first.Url());
    std::string value;
    // Kept in a variable because Url() is asked again after the call: by then it returns the
    // redirect's address. No "?ver=" is appended to that address, unlike the configured one.
    CUpdateCheck check(Quick());
    EXPECT_TRUE(check.GetUpdaterUri(value));
    EXPECT_EQ(value, "http://x/get.exe");
    EXPECT_EQ(check.Url(), "http://localhost:" + std::to_string(second.port()));
    ASSERT_EQ(second.Requests().size(), 1u);
    EXPECT_EQ(second.Requests()[0], "GET / HTTP/1.0\r\nHost: localhost\r\n\r\n");
}

TEST_F(UpdateCheck, RedirectLoopEndsAtTheBound) {
    // "{port}" is the server's own port: it sends every request back to itself.
    test::ReplyServer loop(dir_, "loop", {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/again\r\n\r\n"});
    ASSERT_GT(loop.port(), 0);
    PointAt(loop.Url());
    std::string value;
    // Each reply arrives quickly and is valid, so the receive timeout would not stop this
    // exchange. Without the limit on redirects the call would not return.
    EXPECT_FALSE(CUpdateCheck(Quick()).GetUpdaterUri(value));
    // The first request and five redirects.
    EXPECT_EQ(loop.Requests().size(), 6u);
}

TEST_F(UpdateCheck, ServerThatNeverAnswersIsAbandoned) {
    test::ReplyServer silent(dir_, "silent", {"<silent>"});
    ASSERT_GT(silent.port(), 0);
    PointAt(silent.Url());
    UpdateCheckOptions o = Quick();
    // Below the 2000 ms of Quick(), because the test waits this time out in full.
    o.network.receiveTimeoutMs = 300;
    std::string value;
    EXPECT_FALSE(CUpdateCheck(o).GetUpdaterUri(value));
    // One entry shows that the request did go out and that the timeout led to no second attempt.
    EXPECT_EQ(silent.Requests().size(), 1u);
}

// The main window's side: a target on this thread that keeps what arrives.
struct Frame : msg::MessageTarget {
    // The text is copied into a string while the message is handled, so the test can read it later
    // whatever becomes of the sender's buffer. A null pointer is stored as empty text.
    std::vector<std::pair<msg::WPARAM, std::string>> got;
    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        if (m == WM_UPDATER_NOTIFY) got.emplace_back(w, l ? reinterpret_cast<const char*>(l) : "");
        return 0;
    }
};

// The header's value decides whether a notice is sent, but the text in the notice is the address
// that was asked, with its version.
TEST_F(UpdateCheck, FrameReceivesTheCheckerAddressNotTheHeader) {
    test::ReplyServer server(dir_, "server", {kAnnounce});
    ASSERT_GT(server.port(), 0);
    PointAt(server.Url());
    Set("General", "Updater", "10.1");
    Frame frame;
    bool posted = false;
    int looks = 0;
    // The handle is taken in the capture, on this thread, before the worker starts. posted and
    // looks are plain variables that the worker writes, so they may be read here only after
    // join().
    std::thread worker([&, h = frame.handle()] {
        // Hidden for the first two looks.
        posted = UpdateCheckThread(
            h, [&] { return ++looks > 2; }, Quick());
    });
    worker.join();
    EXPECT_TRUE(posted);
    // Two looks find the window hidden and the third finds it visible; the notice follows without
    // a further look.
    EXPECT_EQ(looks, 3);
    // The worker only queues the notice. It reaches on_message during this call, on the thread
    // that owns the frame, so checking got earlier would find it empty.
    msg::dispatch_messages();
    ASSERT_EQ(frame.got.size(), 1u);
    EXPECT_EQ(frame.got[0].first, kUpdaterAnnounce);
    EXPECT_EQ(frame.got[0].second, server.Url() + "?ver=10.1");
}

TEST_F(UpdateCheck, NoNoticeWithoutAnAnnouncementOrAWindow) {
    // Each row takes away one condition for a notice: a header that is blank after trimming, a
    // status other than 200, a window that stays hidden, and a window that is gone.
    const struct {
        const char* reply;
        bool visible;
        bool alive;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri:   \r\n\r\n", true, true},
        {"HTTP/1.0 500 Err\r\nX-Orlenwick-Updater-Uri: v\r\n\r\n", true, true},
        {"HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: v\r\n\r\n", false, true},
        {"HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: v\r\n\r\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        test::ReplyServer server(dir_, "server", {c.reply});
        PointAt(server.Url());
        auto frame = std::make_unique<Frame>();
        // Taken while the frame exists, so that in the last row the thread is given the handle of
        // a target already destroyed.
        const msg::WindowHandle h = frame->handle();
        if (!c.alive) frame.reset();
        UpdateCheckOptions o = Quick();
        // Limits the wait for a window that never shows; otherwise the hidden row would depend on
        // the default number of looks.
        o.looks = 3;
        int looks = 0;
        // Starts as true so that the false expected below must come from the function.
        bool posted = true;
        std::thread([&] {
            posted = UpdateCheckThread(
                h,
                [&] {
                    ++looks;
                    return c.visible;
                },
                o);
        }).join();
        EXPECT_FALSE(posted);
        // Looks are made only once there is something to announce and a window to ask about. The
        // first two rows and the destroyed window therefore end at 0, and the hidden window uses
        // up all 3.
        EXPECT_EQ(looks, !c.visible ? 3 : 0);
        // Run although nothing is expected: a notice queued by mistake would show up in got only
        // after this.
        msg::dispatch_messages();
        if (frame) EXPECT_TRUE(frame->got.empty());
    }
}

// The first argument must be true, the second false and the setting on. The last call repeats the
// one that succeeded, so the setting alone makes the difference.
TEST_F(UpdateCheck, StartConditions) {
    Set("General", "IsNetworkConnected", "1");
    EXPECT_TRUE(ShouldStartUpdateCheck(true, false));
    EXPECT_FALSE(ShouldStartUpdateCheck(true, true));
    EXPECT_FALSE(ShouldStartUpdateCheck(false, false));
    Set("General", "IsNetworkConnected", "0");
    EXPECT_FALSE(ShouldStartUpdateCheck(true, false));
}

// Certificates made here with openssl: a test CA, a server certificate for
// localhost signed by it, one for another host name, an expired one, and one
// signed by a CA the client does not know.
class UpdateCheckTls : public UpdateCheck {
protected:
    // Runs once for the whole suite, so the keys are made a single time and shared by its tests.
    // The outcome is kept in made_, which each SetUp asserts.
    static void SetUpTestSuite() {
        pki_ = TestDir("pki");
        const std::string d = pki_.string();
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        auto run = [](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; };
        // Each later step is joined with &&, so after the first failed command no other openssl
        // command is started.
        bool ok = true;
        for (const char* ca : {"ca", "otherca"})
            ok = ok && run("openssl req -x509" + ec + "-keyout " + d + "/" + ca + ".key -out " + d + "/" + ca +
                           ".pem -subj /CN=" + ca + " -days 2");
        // Each bad certificate differs from "good" in one respect, so a refusal has one possible
        // cause: the host name, an end date one day in the past (-1 days), or the signing CA.
        const struct {
            const char* name;
            const char* host;
            const char* ca;
            const char* days;
        } certs[] = {{"good", "localhost", "ca", "2"},
                     {"otherhost", "otherhost.test", "ca", "2"},
                     {"expired", "localhost", "ca", "-1"},
                     {"unknown", "localhost", "otherca", "2"}};
        for (const auto& c : certs) {
            const std::string base = d + "/" + c.name;
            // The host name check uses the subjectAltName, which openssl takes from this file. The
            // temporary stream closes at the end of the statement, so the file is complete before
            // the command reads it.
            std::ofstream(base + ".ext") << "subjectAltName=DNS:" << c.host << "\n";
            ok = ok && run("openssl req" + ec + "-keyout " + base + ".key -out " + base + ".csr -subj /CN=" + c.host);
            ok = ok &&
                 run("openssl x509 -req -in " + base + ".csr -CA " + d + "/" + c.ca + ".pem -CAkey " + d + "/" + c.ca +
                     ".key -CAcreateserial -out " + base + ".pem -days " + c.days + " -extfile " + base + ".ext");
        }
        made_ = ok;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(pki_, ec);
    }
    void SetUp() override {
        UpdateCheck::SetUp();
        // OpenSSL takes its default CA file from SSL_CERT_FILE. Pointing it at ca.pem makes "ca"
        // known and leaves "otherca" unknown.
        ASSERT_TRUE(made_);
        ::setenv("SSL_CERT_FILE", (pki_ / "ca.pem").c_str(), 1);
    }
    // The variable belongs to the whole process, so it is removed before other tests run.
    void TearDown() override {
        ::unsetenv("SSL_CERT_FILE");
        UpdateCheck::TearDown();
    }
    static std::string Cert(const char* name) { return (pki_ / (std::string(name) + ".pem")).string(); }
    static std::string Key(const char* name) { return (pki_ / (std::string(name) + ".key")).string(); }
    // Static because SetUpTestSuite fills it before any test object exists.
    static inline fs::path pki_;
    static inline bool made_ = false;
};

TEST_F(UpdateCheckTls, OnlyAVerifiedPeerAnnounces) {
    const struct {
        const char* cert;
        bool announces;
    } cases[] = {{"good", true}, {"unknown", false}, {"otherhost", false}, {"expired", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cert);
        test::ReplyServer server(dir_, c.cert, {kAnnounce}, Cert(c.cert), Key(c.cert));
        ASSERT_GT(server.port(), 0);
        // The certificate must match the name in this address, localhost, so "otherhost" fails
        // although its CA is known.
        PointAt("https://localhost:" + std::to_string(server.port()) + "/products/update-checker/qo10");
        Frame frame;
        bool posted = false;
        // An empty visibility function does not hold the notice back: the "good" row expects it to
        // be posted.
        std::thread([&, h = frame.handle()] { posted = UpdateCheckThread(h, {}, Quick()); }).join();
        EXPECT_EQ(posted, c.announces);
        msg::dispatch_messages();
        EXPECT_EQ(frame.got.size(), c.announces ? 1u : 0u);
        // Never a plain-text request, and no request at all to a peer that
        // failed the verification.
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), c.announces ? 1u : 0u);
        for (const auto& line : server.Lines()) EXPECT_EQ(line.find("\"plain\""), std::string::npos) << line;
        if (c.announces) {
            EXPECT_EQ(requests[0], "GET /products/update-checker/qo10?ver=10.0 HTTP/1.0\r\nHost: localhost\r\n\r\n");
        }
    }
}

// The server acts as proxy and as the far end of the tunnel. The certificate is checked against
// localhost from the address, not against the proxy's 127.0.0.1.
TEST_F(UpdateCheckTls, ProxyTunnelsTheVerifiedExchange) {
    for (const char* cert : {"good", "otherhost"}) {
        SCOPED_TRACE(cert);
        test::ReplyServer proxy(dir_, std::string("proxy-") + cert, {kAnnounce}, Cert(cert), Key(cert), true);
        ASSERT_GT(proxy.port(), 0);
        PointAt("https://localhost:8443/products/update-checker/qo10");
        Set("Zylelu", "UseProxy", "1");
        Set("Zylelu", "ProxyAddress", "127.0.0.1");
        Set("Zylelu", "ProxyPort", std::to_string(proxy.port()));
        std::string value;
        const bool trusted = std::string(cert) == "good";
        EXPECT_EQ(CUpdateCheck(Quick()).GetUpdaterUri(value), trusted);
        // The proxy sees the host and port only; the request goes inside
        // the tunnel with the path alone.
        const auto connects = proxy.Requests("connect");
        // One CONNECT is expected for both certificates, since verification can start only once
        // the tunnel is open.
        ASSERT_EQ(connects.size(), 1u);
        // Unlike the Host line of a GET, the one sent with CONNECT includes the port.
        EXPECT_EQ(connects[0], "CONNECT localhost:8443 HTTP/1.0\r\nHost: localhost:8443\r\n\r\n");
        const auto requests = proxy.Requests();
        if (trusted) {
            EXPECT_EQ(value, "http://x/get.exe");
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0], "GET /products/update-checker/qo10?ver=10.0 HTTP/1.0\r\nHost: localhost\r\n\r\n");
        } else {
            // With the wrong certificate the exchange stops after the handshake, so no GET reaches
            // the far end.
            EXPECT_TRUE(requests.empty());
        }
    }
}

TEST_F(UpdateCheckTls, PlainServerAtAnHttpsAddressGivesNoNotice) {
    test::ReplyServer plain(dir_, "plain", {kAnnounce});
    PointAt("https://localhost:" + std::to_string(plain.port()) + "/products/update-checker/qo10");
    UpdateCheckOptions o = Quick();
    // The server does not speak TLS, so the client may wait for a handshake answer; this keeps
    // that wait short.
    o.network.receiveTimeoutMs = 300;
    std::string value;
    EXPECT_FALSE(CUpdateCheck(o).GetUpdaterUri(value));
    // What it received was a TLS hello, not a request line.
    for (const auto& r : plain.Requests()) EXPECT_NE(r.rfind("GET", 0), 0u);
}

}  // namespace
}  // namespace lumivex
