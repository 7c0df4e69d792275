// The entry of every generator program: Halide's own command line, with the
// builds of a multi-target compilation made in an order that keeps the
// declared argument names.
//
// Halide makes every Func name unique within the process, and each build of
// a multi-target compilation runs a fresh generator, so the outputs of the
// second and later builds are named "<name>$<n>". The builds' own metadata
// undo that, but the dispatcher's metadata and header take the argument
// list of the last (baseline) build as it stands. Building the baseline
// first gives it the names as declared; the other builds are made as Halide
// asks for them and their metadata are mended by Halide as before.
#include "Halide.h"

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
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

int CompileMultitarget(const CommandLine& c) {
    std::vector<Target> targets;
    for (const auto& t : c.targets) targets.emplace_back(t);
    const std::string base = c.outputDir + "/" + c.fileBase;
    const std::map<OutputFileType, std::string> outputs = {{OutputFileType::c_header, base + ".h"},
                                                           {OutputFileType::object, base + ".o"}};
    std::map<std::string, Module> made;  // by the sub-function's name
    auto build = [&](const std::string& name, const Target& target) {
        auto gen = Internal::GeneratorRegistry::create(c.generator, GeneratorContext(target));
        gen->set_generator_param_values(c.params);
        made.emplace(name, gen->build_module(name));
    };
    bool baselineMade = false;
    auto factory = [&](const std::string& name, const Target& target) -> Module {
        if (!baselineMade) {
            baselineMade = true;
            // The sub-functions are named "<function>-<target>"; the first
            // one asked for names the baseline's form.
            const std::string& first = c.targets.front();
            if (name.size() > first.size() && name.compare(name.size() - first.size(), first.size(), first) == 0) {
                const std::string baseline = name.substr(0, name.size() - first.size()) + c.targets.back();
                build(baseline, targets.back().with_feature(Target::NoRuntime));
            }
        }
        auto it = made.find(name);
        if (it == made.end()) {
            build(name, target);
            it = made.find(name);
        }
        Module m = it->second;
        made.erase(it);
        return m;
    };
    compile_multitarget(c.function, outputs, targets, c.targets, factory);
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
