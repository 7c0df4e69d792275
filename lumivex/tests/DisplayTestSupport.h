// The numpy model of the display kernels (display_oracle.py): cases
// written as blocks (GeometryTestSupport.h), computed in one process.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"

namespace lumivex::test {

// Cases for display_oracle.py, run in one process.
class DisplayOracle {
public:
    DisplayOracle() : folder_(MakeTempDir("display-oracle")) {}

    // Records one case and returns its id; nothing is computed before Run. The present contents of
    // out are written as well, so call this before a kernel draws into the block. A case line
    // reads: id, kernel, planes joined by commas, output, scalars joined by commas.
    template <typename T>
    int Add(const std::string& kernel, const std::vector<const Block<float>*>& planes, const Block<T>& out,
            const std::vector<float>& scalars) {
        const int id = next_++;
        std::string line = std::to_string(id) + " " + kernel + " ";
        for (size_t i = 0; i < planes.size(); ++i)
            line += (i ? "," : "") + Write(*planes[i], id, "p" + std::to_string(i));
        line += " " + Write(out, id, "out") + " ";
        for (size_t i = 0; i < scalars.size(); ++i) {
            // Scalars travel as their bit patterns, so NaN, infinities and -0 arrive unchanged:
            // 1.0f becomes 3f800000. A comma, eight digits and the terminator need 10 of the 16
            // characters.
            char hex[16];
            std::snprintf(hex, sizeof hex, "%s%x", i ? "," : "", std::bit_cast<uint32_t>(scalars[i]));
            line += hex;
        }
        cases_ += line + "\n";
        return id;
    }

    void Run() {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the child process starts.
        std::ofstream(folder_ / "cases.txt") << cases_;
        const auto r = RunChild({LUMIVEX_PYTHON, LUMIVEX_DISPLAY_ORACLE, folder_.string()});
        ASSERT_EQ(r.exit_code, 0) << "display_oracle.py failed in " << folder_ << "\n" << r.out;
    }

    template <typename T>
    std::vector<T> Read(int id, const char* ext) const {
        // A file that is not there reads as an empty vector, which Compare then reports as
        // differing block sizes.
        std::ifstream f(folder_ / (std::to_string(id) + ext), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<T> v(bytes.size() / sizeof(T));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    }

private:
    template <typename T>
    std::string Write(const Block<T>& b, int id, const std::string& what) {
        const std::string file = std::to_string(id) + "." + what;
        std::ofstream f(folder_ / file, std::ios::binary);
        // The block's whole storage is written, not just its pixels; the layout text in the
        // returned descriptor tells the model where the pixels lie.
        f.write(reinterpret_cast<const char*>(b.data().data()), std::streamsize(b.data().size() * sizeof(T)));
        return file + ":" + OracleTypeOf<T>() + ":" + b.Layout();
    }

    std::filesystem::path folder_;
    std::string cases_;
    int next_ = 0;
};

// Every element equals the model's, or (gamma values within 1e-4 of a
// rounding boundary) its alternative; "" or the first difference.
template <typename T>
std::string Compare(const std::vector<T>& got, const std::vector<T>& want, const std::vector<T>& alt) {
    if (got.size() != want.size() || alt.size() != want.size()) return "block sizes differ";
    for (size_t i = 0; i < got.size(); ++i) {
        // NaN does not arise here for the integer outputs, so plain equality is enough.
        if (got[i] != want[i] && got[i] != alt[i]) {
            return "element " + std::to_string(i) + ": got " + std::to_string(got[i]) + ", want " +
                   std::to_string(want[i]) + (alt[i] != want[i] ? " or " + std::to_string(alt[i]) : "");
        }
    }
    return "";
}

}  // namespace lumivex::test
