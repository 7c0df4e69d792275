// lumivex-docmd: hands its arguments, each one or more ";"-separated
// command strings, to the running program in order. Exit status 0 when
// every command answered 1, 1 when one answered otherwise, 2 when nothing
// could be sent (no program, another user's endpoint, a bad command).
//
//   lumivex-docmd [--endpoint PATH] COMMANDS...
#include "qorctl/DoCmd.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string endpoint;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--endpoint") == 0) {
        endpoint = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: lumivex-docmd [--endpoint PATH] COMMANDS...\n");
        return 2;
    }
    bool allOne = true;
    for (int i = first; i < argc; ++i) {
        const lumivex::ctl::DoCmdResult r = lumivex::ctl::DoCmd(argv[i], endpoint);
        for (const int answer : r.answers) std::printf("%d\n", answer);
        if (r.status != lumivex::ctl::DoCmdResult::Done) {
            std::fprintf(stderr, "lumivex-docmd: %s\n", r.message.c_str());
            return 2;
        }
        allOne = allOne && r.AllAnswered1();
    }
    return allOne ? 0 : 1;
}
