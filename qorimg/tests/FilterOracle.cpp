// The numpy oracle of the filter kernels (see FilterOracle.h).
#include "FilterOracle.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#ifndef LUMIVEX_PYTHON
// Used when the build defines no interpreter path; Run() starts it as the first element of the
// child's command.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace lumivex::test {
namespace {

// Formats a JSON array: the separator goes before each element but the first, so {0, -2} gives
// [0,-2] and an empty vector gives [].
std::string List(const std::vector<int>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s.append(i ? "," : "").append(std::to_string(v[i]));
    return s.append("]");
}

// Throws when the file cannot be opened, so asking for a case without a result file raises an
// error instead of yielding an empty vector.
std::vector<float> ReadFloats(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error(std::string("cannot read ").append(path.string()));
    const std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    // The division drops trailing bytes that fill no whole float, and the copy below is cut to the
    // same length: 10 bytes give 2 floats from the first 8.
    std::vector<float> v(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(v.size() * sizeof(float)),
              reinterpret_cast<char*>(v.data()));
    return v;
}

}  // namespace

std::string Bool(bool v) { return v ? "b:1" : "b:0"; }

FilterOracle::FilterOracle() : folder_(MakeTempDir("filter_oracle")) {}

std::string FilterOracle::Array(const std::vector<float>& samples, const std::vector<int>& mins,
                                const std::vector<int>& extents) {
    // The counter keeps names apart (a0.f32, a1.f32), so a later array never overwrites one that
    // an added case refers to.
    const std::string file = std::string("a").append(std::to_string(nextArray_++)).append(".f32");
    std::ofstream f(folder_ / file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    if (!f) throw std::runtime_error("cannot write " + file);
    return std::string("{\"file\":\"")
        .append(file)
        .append("\",\"min\":")
        .append(List(mins))
        .append(",\"extent\":")
        .append(List(extents))
        .append("}");
}

int FilterOracle::Add(const std::string& kernel, const std::vector<int>& out,
                      const std::vector<std::pair<std::string, std::string>>& args) {
    const int id = nextCase_++;
    std::string c = std::string("{\"id\":").append(std::to_string(id)).append(",\"kernel\":\"").append(kernel);
    c.append("\",\"out\":").append(List(out)).append(",\"args\":{");
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& v = args[i].second;
        c.append(i ? "," : "").append("\"").append(args[i].first).append("\":");
        // An Array() text starts with a brace and goes in as a JSON object; other values, the
        // empty one included, become strings, so b:1 is quoted. Nothing is escaped, so values must
        // hold no quotes or backslashes.
        c.append(!v.empty() && v[0] == '{' ? v : "\"" + v + "\"");
    }
    c.append("}}");
    // The array stays open so that further cases can follow; Run() adds the closing bracket, also
    // when there are no cases.
    cases_.append(cases_.empty() ? "[" : ",\n").append(c);
    return id;
}

bool FilterOracle::Run(std::string* error) {
    {
        // The enclosing scope closes the stream, which puts the buffered text on disk before the
        // child process reads it.
        std::ofstream f(folder_ / "cases.json");
        f << (cases_.empty() ? "[" : cases_) << "]\n";
    }
    const ChildResult r = RunChild({LUMIVEX_PYTHON, LUMIVEX_FILTER_ORACLE, folder_.string()});
    // The error text is set only on this path, where the pointer must not be null.
    if (r.exit_code != 0) {
        *error = std::string("filter_oracle.py failed with exit code ")
                     .append(std::to_string(r.exit_code))
                     .append(" in ")
                     .append(folder_.string())
                     .append(": ")
                     .append(r.out);
        return false;
    }
    return true;
}

std::vector<float> FilterOracle::Expected(int id) const {
    return ReadFloats(folder_ / std::to_string(id).append(".out"));
}
std::vector<float> FilterOracle::Tolerance(int id) const {
    return ReadFloats(folder_ / std::to_string(id).append(".tol"));
}

}  // namespace lumivex::test
