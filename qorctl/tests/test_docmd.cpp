// The command-forwarding client against a small endpoint of its own: the
// splitting, one answered line per command, the checks before anything is
// sent, a program that is not running, and an endpoint of another user.
#include "qorctl/DoCmd.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lumivex::ctl;
namespace fs = std::filesystem;

namespace {

TEST(SplitCommands, TrimsTheEndsAndAfterEachCommandOnly) {
    struct Row {
        const char* text;
        std::vector<std::string> commands;
    };
    const Row rows[] = {
        {"menu:ID_ZOOM_UP;proc:invert", {"menu:ID_ZOOM_UP", "proc:invert"}},
        {"  ;; a ; ;b;  ", {"a ", "b"}},
        {"a  ;b", {"a  ", "b"}},  // the blank before the semicolon stays
        {"x:y:z", {"x:y:z"}},
        {"a b", {"a b"}},
        {"", {}},
        {" ; ;; ", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(SplitCommands(row.text), row.commands) << row.text;
}

int Listen(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) return -1;
    return fd;
}

// Serves one client: every line is recorded; before answering, it looks
// whether the client has sent more already (it must wait for the answer).
// "no" is answered 0, everything else 1.
struct Endpoint {
    explicit Endpoint(const std::string& p) : path(p), fd(Listen(p)) {
        worker = std::thread([this] { Serve(); });
    }
    ~Endpoint() {
        if (worker.joinable()) worker.join();
        if (fd >= 0) ::close(fd);
    }
    void Serve() {
        if (fd < 0) return;
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return;
        std::string line;
        char ch = 0;
        while (::recv(c, &ch, 1, 0) == 1) {
            if (ch != '\n') {
                line += ch;
                continue;
            }
            lines.push_back(line);
            char extra = 0;
            if (::recv(c, &extra, 1, MSG_DONTWAIT | MSG_PEEK) > 0) sentEarly = true;
            const std::string answer = line == "no" ? "0\n" : "1\n";
            (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            line.clear();
        }
        ::close(c);
    }
    std::string path;
    int fd;
    std::vector<std::string> lines;
    bool sentEarly = false;
    std::thread worker;
};

TEST(DoCmd, EachCommandIsOneLineAnsweredBeforeTheNext) {
    const fs::path dir = lumivex::test::MakeTempDir("docmd");
    const std::string path = (dir / "e.sock").string();
    DoCmdResult r;
    std::vector<std::string> lines;
    bool early = false;
    {
        Endpoint e(path);
        ASSERT_GE(e.fd, 0);
        r = DoCmd("menu:ID_ZOOM_UP; proc:invert ;no;;日本", path);
        e.worker.join();
        lines = e.lines;
        early = e.sentEarly;
    }
    EXPECT_EQ(r.status, DoCmdResult::Done) << r.message;
    EXPECT_EQ(r.answers, (std::vector<int>{1, 1, 0, 1}));
    EXPECT_FALSE(r.AllAnswered1());
    EXPECT_EQ(lines, (std::vector<std::string>{"menu:ID_ZOOM_UP", "proc:invert ", "no", "日本"}));
    EXPECT_FALSE(early);
}

TEST(DoCmd, BadCommandsSendNothingAndAMissingProgramMakesNoFile) {
    const fs::path dir = lumivex::test::MakeTempDir("docmd");
    const std::string path = (dir / "e.sock").string();
    const std::string longest(kMaxCommandLength, 'a');
    struct Row {
        std::string text;
        DoCmdResult::Status status;
    };
    const Row rows[] = {
        {"ok;" + longest + "b", DoCmdResult::BadCommand},
        {"ok;\xff\xfe", DoCmdResult::BadCommand},
        {"ok;\xc0\xaf", DoCmdResult::BadCommand},      // an overlong slash
        {"ok;\xed\xa0\x80", DoCmdResult::BadCommand},  // a surrogate
        {"ok;a\nmenu:ID_APP_EXIT", DoCmdResult::BadCommand},
        {"ok;\xe6\x97", DoCmdResult::BadCommand},  // cut short
        // A NUL ends the text where the program keeps it: another command.
        {std::string("ok;menu:ID_APP_EXIT\0proc:invert", 31), DoCmdResult::BadCommand},
    };
    for (const Row& row : rows) {
        Endpoint e(path);
        ASSERT_GE(e.fd, 0);
        const DoCmdResult r = DoCmd(row.text, path);
        EXPECT_EQ(r.status, row.status) << row.text.substr(0, 20);
        EXPECT_TRUE(r.answers.empty());
        // Nobody connected: let the endpoint go by connecting with nothing.
        (void)DoCmd(" ; ", path);
        const int wake = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ASSERT_EQ(::connect(wake, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(wake);
        e.worker.join();
        EXPECT_TRUE(e.lines.empty());
        ::unlink(path.c_str());
    }
    // The longest command goes.
    {
        Endpoint e(path);
        const DoCmdResult r = DoCmd(longest, path);
        e.worker.join();
        EXPECT_EQ(r.status, DoCmdResult::Done) << r.message;
        ASSERT_EQ(e.lines.size(), 1u);
        EXPECT_EQ(e.lines[0].size(), kMaxCommandLength);
        ::unlink(path.c_str());
    }
    const std::string gone = (dir / "gone.sock").string();
    const DoCmdResult r = DoCmd("menu:ID_APP_EXIT", gone);
    EXPECT_EQ(r.status, DoCmdResult::NotRunning);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(fs::exists(gone));
}

TEST(DoCmd, AnEndpointOfAnotherUserHearsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user";
    // A folder that the other user can reach and write.
    char name[] = "/tmp/docmd-other-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name;
    fs::permissions(dir, fs::perms::all);
    const std::string path = (dir / "other.sock").string();
    int ready[2], heard[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(heard), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The endpoint of the user nobody: reports how many bytes it heard.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = Listen(path);
        if (fd < 0) ::_exit(4);
        ::chmod(path.c_str(), 0777);
        (void)!::write(ready[1], "r", 1);
        const int c = ::accept(fd, nullptr, nullptr);
        char buf[256];
        ssize_t total = 0, n = 0;
        while (c >= 0 && (n = ::recv(c, buf, sizeof buf, 0)) > 0) total += n;
        const std::string count = std::to_string(total);
        (void)!::write(heard[1], count.data(), count.size());
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(heard[1]);
    char r = 0;
    if (::read(ready[0], &r, 1) != 1) {
        int status = 0;
        ::waitpid(child, &status, 0);
        FAIL() << "the other user's endpoint did not start: " << WEXITSTATUS(status);
    }
    const DoCmdResult result = DoCmd("menu:ID_APP_EXIT;proc:invert", path);
    EXPECT_EQ(result.status, DoCmdResult::Refused);
    EXPECT_TRUE(result.answers.empty());
    char buf[32] = {};
    ASSERT_GT(::read(heard[0], buf, sizeof buf - 1), 0);
    EXPECT_STREQ(buf, "0");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(dir);
}

}  // namespace
