// A local reply server (reply_server.py) for the update check's tests: it
// runs while the object lives, on 127.0.0.1 only, and records the raw bytes
// of every request.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Starts a Python script as a child process and talks to it through files and one pipe. The
// constructor writes the replies into a JSON config, spawns the script with that path as its
// argument, and blocks until the child prints its port as the first line on stdout, so Url() is
// usable as soon as the object exists. From then on the log file is the channel back: Lines()
// reads it and Requests() picks one field out of it with JsonField(). A start that fails does not
// throw; it leaves port() at 0.
extern char** environ;

namespace lumivex::test {

inline std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The JSON string value after "key": in a line written by json.dumps (ASCII
// escapes only; \u00XX gives the Latin-1 byte of the raw request).
inline bool JsonField(const std::string& line, const std::string& key, std::string& value) {
    // The tag holds the opening quote of the value, so a null or a number under this key gives
    // false and leaves value untouched. The same words inside another string cannot match, as
    // json.dumps puts a backslash before their quotes.
    const std::string tag = "\"" + key + "\": \"";
    std::size_t i = line.find(tag);
    if (i == std::string::npos) return false;
    i += tag.size();
    value.clear();
    // Ends at the closing quote: an escaped quote is taken together with its backslash in the
    // body.
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
            const char e = line[i++];
            switch (e) {
                case 'r': c = '\r'; break;
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'u':
                    c = static_cast<char>(std::stoi(line.substr(i, 4), nullptr, 16));
                    i += 4;
                    break;
                default: c = e;
            }
        }
        value += c;
    }
    return true;
}

class ReplyServer {
public:
    // replies: one raw reply per connection, the last repeated.
    ReplyServer(const std::filesystem::path& dir, const std::string& name, const std::vector<std::string>& replies,
                const std::string& cert = {}, const std::string& key = {}, bool tunnel = false)
        : log_(dir / (name + ".log")) {
        std::filesystem::remove(log_);
        const auto config = dir / (name + ".json");
        {
            // The inner scope closes the stream, so the config is complete on disk before the
            // child is spawned.
            std::ofstream out(config);
            out << "{\"log\": " << JsonText(log_.string()) << ", \"replies\": [";
            for (std::size_t i = 0; i < replies.size(); ++i) out << (i ? ", " : "") << JsonText(replies[i]);
            out << "]";
            if (!cert.empty()) out << ", \"cert\": " << JsonText(cert) << ", \"key\": " << JsonText(key);
            if (tunnel) out << ", \"tunnel\": true";
            out << "}";
        }
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string script = std::string(LUMIVEX_TEST_SOURCE_DIR) + "/reply_server.py";
        const std::string configText = config.string();
        char* argv[] = {const_cast<char*>(LUMIVEX_PYTHON), const_cast<char*>(script.c_str()),
                        const_cast<char*>(configText.c_str()), nullptr};
        // The pid is reset on failure, so that the destructor has nothing to stop.
        if (posix_spawn(&pid_, LUMIVEX_PYTHON, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's write end is closed by now. While it was open, a child that exits without
        // printing would leave the read below waiting forever instead of giving end of file.
        std::string line;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(fds[0]);
        port_ = line.empty() ? 0 : std::atoi(line.c_str());
    }
    ~ReplyServer() {
        // The test matters: kill() with -1 would signal every process the user may signal. Waiting
        // afterwards reaps the child.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same pid a second time.
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path = "/products/update-checker/qo10") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The log's lines, one per connection.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // The raw requests received (connections that sent one); with
    // "connect", the tunnels' CONNECT requests.
    std::vector<std::string> Requests(const std::string& field = "request") const {
        std::vector<std::string> out;
        for (const auto& l : Lines()) {
            std::string v;
            if (JsonField(l, field, v)) out.push_back(v);
        }
        return out;
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace lumivex::test
