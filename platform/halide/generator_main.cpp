// The entry of every generator program: Halide's own command line, with the
// builds of a multi-target compilation each made as if it were the only one.
//
// Halide makes every Func name unique within the process, so a second build
// of the same generator in one run names its Funcs "<name>$<n>", and those
// names reach the builds' error messages ("Output buffer composit$1 ...")
// and the dispatcher's argument list. The counters behind them cannot be
// reset, so every build but the baseline is made in a child process forked
// before anything is built, which writes its object where Halide writes it;
// the baseline is made here, first, and gives the dispatcher and its header
// their argument list. Halide still asks this process for every build: it
// is handed a placeholder of the same name for each build a child makes,
// whose object the child's replaces once Halide is done.
#include "Halide.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Halide;

struct CommandLine {
    std::string generator, function, fileBase, outputDir, emit;
    std::vector<std::string> targets;
    Internal::GeneratorParamsMap params;
    bool handled = true;  // false: a form left to Halide's own entry
};

std::vector<std::string> Split(const std::string& s, char at) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, at);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

CommandLine Parse(int argc, char** argv) {
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "-g") {
            c.generator = next();
        } else if (a == "-f") {
            c.function = next();
        } else if (a == "-n") {
            c.fileBase = next();
        } else if (a == "-o") {
            c.outputDir = next();
        } else if (a == "-e") {
            c.emit = next();
        } else if (a == "-d") {
            if (next() != "0") c.handled = false;
        } else if (!a.empty() && a[0] == '-') {
            c.handled = false;  // the runtime, plug-ins, schedulers ...
        } else if (const auto eq = a.find('='); eq != std::string::npos) {
            if (a.substr(0, eq) == "target") {
                c.targets = Split(a.substr(eq + 1), ',');
            } else {
                c.params[a.substr(0, eq)] = a.substr(eq + 1);
            }
        } else {
            c.handled = false;
        }
    }
    if (c.generator.empty() || c.function.empty() || c.outputDir.empty() || c.targets.size() < 2 ||
        c.emit != "c_header,object")
        c.handled = false;
    if (c.fileBase.empty()) c.handled = false;
    return c;
}

Module Build(const CommandLine& c, const std::string& name, const Target& target) {
    auto gen = Internal::GeneratorRegistry::create(c.generator, GeneratorContext(target));
    gen->set_generator_param_values(c.params);
    return gen->build_module(name);
}

// One build made in a child process: its object is written to `path`.
struct ChildBuild {
    pid_t pid = -1;
    std::string name, path, object;
};

// Waits for every child; true when each wrote its object.
[[nodiscard]] bool WaitForAll(std::vector<ChildBuild>& children) {
    bool ok = true;
    for (auto& child : children) {
        if (child.pid < 0) continue;
        int status = 0;
        pid_t got;
        while ((got = waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        child.pid = -1;
        if (got < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "the build " << child.name << " failed in its own process\n";
            ok = false;
        }
    }
    return ok;
}

int CompileMultitarget(const CommandLine& c) {
    std::vector<Target> targets;
    for (const auto& t : c.targets) targets.emplace_back(t);
    const std::string base = c.outputDir + "/" + c.fileBase;
    const std::map<OutputFileType, std::string> outputs = {{OutputFileType::c_header, base + ".h"},
                                                           {OutputFileType::object, base + ".o"}};
    // Halide names the sub-function of the build for target string T
    // "<function>-T" and writes its object to "<base>-T.o" (the suffixes
    // passed below are the target strings as given).
    std::vector<ChildBuild> children;
    for (size_t i = 0; i + 1 < targets.size(); ++i) {
        ChildBuild child;
        child.name = c.function + "-" + c.targets[i];
        child.object = base + "-" + c.targets[i] + ".o";
        child.path = child.object + ".part" + std::to_string(getpid());
        std::cout.flush();
        std::cerr.flush();
        child.pid = fork();
        if (child.pid == 0) {
            int rc = 0;
            try {
                Build(c, child.name, targets[i].with_feature(Target::NoRuntime))
                    .compile({{OutputFileType::object, child.path}});
            } catch (const std::exception& e) {
                std::cerr << child.name << ": " << e.what() << "\n";
                rc = 1;
            } catch (...) {
                rc = 1;
            }
            std::cerr.flush();
            // The parent's state copied into this process is the parent's to
            // tear down: leave without running its destructors.
            _exit(rc);
        }
        if (child.pid < 0) {
            std::perror("fork");
            (void)WaitForAll(children);  // failing already: the children only need reaping
            return 1;
        }
        children.push_back(child);
    }
    auto removeParts = [&] {
        for (const auto& child : children) (void)std::remove(child.path.c_str());
    };

    const std::string baselineName = c.function + "-" + c.targets.back();
    std::vector<Internal::LoweredArgument> baselineArgs;
    std::optional<Module> baseline;
    auto factory = [&](const std::string& name, const Target& target) -> Module {
        if (!baseline) {
            baseline = Build(c, baselineName, targets.back().with_feature(Target::NoRuntime));
            baselineArgs = baseline->get_function_by_name(baselineName).args;
        }
        if (name == baselineName) return *baseline;
        bool madeByChild = false;
        for (const auto& child : children) madeByChild = madeByChild || child.name == name;
        if (!madeByChild) throw std::runtime_error("no build named " + name + " was started");
        // A child makes this build; the placeholder only has to carry the
        // name Halide looks up.
        Module placeholder(name, target);
        placeholder.append(
            Internal::LoweredFunc(name, baselineArgs, Internal::Evaluate::make(0), LinkageType::External));
        return placeholder;
    };
    try {
        compile_multitarget(c.function, outputs, targets, c.targets, factory);
    } catch (...) {
        (void)WaitForAll(children);  // failing already: the children only need reaping
        removeParts();
        throw;
    }
    if (!WaitForAll(children)) {
        removeParts();
        return 1;
    }
    for (const auto& child : children) {
        if (std::rename(child.path.c_str(), child.object.c_str()) != 0) {
            std::perror(child.object.c_str());
            removeParts();
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine c = Parse(argc, argv);
    if (!c.handled) return Internal::generate_filter_main(argc, argv, std::cerr);
    try {
        return CompileMultitarget(c);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
}
