// lumivex-docmd: hands its arguments, each one or more ";"-separated
// command strings, to the running program in order. Exit status 0 when
// every command answered 1, 1 when one answered otherwise, 2 when nothing
// could be sent (no program, another user's endpoint, a bad command).
//
//   lumivex-docmd [--endpoint PATH] COMMANDS...
//   lumivex-docmd --help
#include "qorctl/DoCmd.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: lumivex-docmd [--endpoint PATH] COMMANDS...\n"
    "       lumivex-docmd --help\n"
    "\n"
    "Hands each COMMANDS argument, one or more commands separated by \";\", to the\n"
    "running Lumivex in order and prints each answer on a line of its own as it\n"
    "arrives (1 when the command ran):\n"
    "  menu:ID_NAME     a menu command by its identifier (menu:ID_ZOOM_UP)\n"
    "  proc:NAME        an operation by the name its history records (proc:invert)\n"
    "\n"
    "  --endpoint PATH  the program's endpoint (default: the one it recorded)\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit status: 0 when every command answered 1, 1 when one answered otherwise,\n"
    "2 when nothing could be sent.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string endpoint;
    int first = 1;
    // The options come before the commands; a command never starts with
    // "-", so an unknown option is refused rather than sent.
    while (first < argc && argv[first][0] == '-') {
        const char* arg = argv[first];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--endpoint") == 0) {
            if (first + 1 >= argc) {
                std::fprintf(stderr, "lumivex-docmd: --endpoint needs a path\n%s", kUsage);
                return 2;
            }
            endpoint = argv[first + 1];
            first += 2;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            ++first;
            break;
        }
        std::fprintf(stderr, "lumivex-docmd: unknown option %s\n%s", arg, kUsage);
        return 2;
    }
    if (first >= argc) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool allOne = true;
    for (int i = first; i < argc; ++i) {
        // Each answer is printed as it comes, for a caller that reads them
        // while later commands still run.
        const lumivex::ctl::DoCmdResult r = lumivex::ctl::DoCmd(argv[i], endpoint, [](int answer) {
            std::printf("%d\n", answer);
            std::fflush(stdout);
        });
        if (r.status != lumivex::ctl::DoCmdResult::Done) {
            std::fprintf(stderr, "lumivex-docmd: %s\n", r.message.c_str());
            return 2;
        }
        allOne = allOne && r.AllAnswered1();
    }
    return allOne ? 0 : 1;
}
