// Helpers of the convolution tests: images on both kinds of pixel store and
// the numpy models of conv_oracle.py, run once per batch of cases.
#pragma once

#include "ChildProcess.h"
#include "LevelsTestSupport.h"
#include "ZylTestSupport.h"

#include "qorimg/ImageProcExecuteContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace convtest {

using levelstest::MakeImage;
using levelstest::Manager;
using levelstest::Num;
using levelstest::Policy;
using zyltest::RandomPlane;
using zyltest::Read;

inline constexpr Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane};

// A JSON number (NaN and infinities never go to the oracle as parameters).
inline std::string J(double v) { return Num(v); }
inline std::string J3(const double* v) { return "[" + J(v[0]) + "," + J(v[1]) + "," + J(v[2]) + "]"; }
inline std::string J3(const int* v) {
    return "[" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "]";
}

class Oracle {
public:
    Oracle() : dir_(lumivex::test::MakeTempDir("conv")) {}

    std::string File(const std::vector<float>& values) {
        const std::string name = "a" + std::to_string(files_++) + ".bin";
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
        return name;
    }

    // A case over an image of w x h x planes: `in` the source, `init` the
    // destination before the run, the rectangle, the levels and the
    // parameters as a JSON object text.
    int Add(const std::string& op, int w, int h, int planes, const std::vector<float>& in,
            const std::vector<float>& init, const CRect& rect, const std::vector<std::pair<double, double>>& levels,
            const std::string& params) {
        const int id = cases_++;
        std::ostringstream s;
        s << "{\"id\":" << id << ",\"op\":\"" << op << "\",\"w\":" << w << ",\"h\":" << h << ",\"planes\":" << planes
          << ",\"in\":\"" << File(in) << "\",\"init\":\"" << File(init) << "\",\"rect\":[" << rect.left << ","
          << rect.top << "," << rect.right << "," << rect.bottom << "],\"levels\":[";
        for (std::size_t i = 0; i < levels.size(); ++i)
            s << (i ? "," : "") << "[" << J(levels[i].first) << "," << J(levels[i].second) << "]";
        s << "],\"params\":" << params << "}\n";
        text_ += s.str();
        return id;
    }
    void AddLine(const std::string& line) { text_ += line + "\n"; }

    bool Run() {
        std::ofstream(dir_ / "cases.txt") << text_;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_CONV_ORACLE, dir_.string()});
        if (r.exit_code != 0) ADD_FAILURE() << "conv_oracle.py failed: " << r.out;
        return r.exit_code == 0;
    }

    std::vector<float> Expected(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".out"));
    }
    std::vector<float> Tolerance(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".tol"));
    }
    std::vector<float> Floats(const std::string& name) const { return levelstest::ReadValues<float>(dir_ / name); }

private:
    std::filesystem::path dir_;
    std::string text_;
    int files_ = 0, cases_ = 0;
};

// The first pixel further from the model than its tolerance (a kept NaN or
// infinity must match exactly), described; empty when none.
inline std::string Mismatch(const std::vector<float>& got, const std::vector<float>& want,
                            const std::vector<float>& tol) {
    if (got.size() != want.size() || tol.size() != want.size())
        return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const float g = got[i], e = want[i];
        if (std::isnan(e) || std::isinf(e) || tol[i] == 0.0f) {
            if (!(g == e || (std::isnan(g) && std::isnan(e))))
                return "at " + std::to_string(i) + ": " + Num(g) + " vs exactly " + Num(e);
            continue;
        }
        if (std::isinf(tol[i])) continue;
        if (!(std::fabs(double(g) - double(e)) <= double(tol[i])))
            return "at " + std::to_string(i) + ": " + Num(g) + " vs " + Num(e) + " (tolerance " + Num(tol[i]) + ")";
    }
    return {};
}

inline lumivex::ImageProcExecuteContext ContextFor(const CRect* rect) {
    lumivex::ImageProcExecuteContext c;
    if (rect) c.set_partial(rect);
    return c;
}

}  // namespace convtest
