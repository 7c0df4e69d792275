// Expected results of the processing image's calibration and measurement
// members from numpy (calib_oracle.py, run with Debian's python3): a test
// writes its planes and a list of JSON cases to a folder, runs the script
// once, and reads one result file per case.
#pragma once

#include "ChildProcess.h"
#include "TestSupport.h"
#include "platform/CLocaleText.h"
#include "ZylTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace zyltest {

class CalibOracle {
public:
    CalibOracle() : folder_(lumivex::test::MakeTempDir("calib-oracle")) {}

    // The image's pixels, as a JSON value naming the file and its shape.
    std::string Plane(const CZylImage& image) {
        const std::vector<float> v = Read(image);
        const std::string name = "p" + std::to_string(next_++) + ".f32";
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
        std::ostringstream o;
        o.imbue(std::locale::classic());  // no digit grouping under the process's locale
        o << "{\"file\":\"" << name << "\",\"planes\":" << image.GetPlanes() << ",\"height\":" << image.GetHeight()
          << ",\"width\":" << image.GetWidth() << "}";
        return o.str();
    }
    // `fields` is the body of a JSON object without braces; returns the id.
    int Add(const std::string& kind, const std::string& fields) {
        const int id = int(cases_.size());
        cases_.push_back("{\"id\":" + std::to_string(id) + ",\"kind\":\"" + kind + "\"," + fields + "}");
        return id;
    }
    bool Run(std::string* error) {
        std::string all = "[";
        for (std::size_t i = 0; i < cases_.size(); ++i) all += (i ? ",\n" : "") + cases_[i];
        std::ofstream(folder_ / "cases.json") << all << "]";
        const lumivex::test::ChildResult r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_CALIB_ORACLE, folder_.string()});
        if (r.exit_code != 0) {
            *error = "calib_oracle.py failed: " + r.out;
            return false;
        }
        return true;
    }
    template <class T>
    std::vector<T> Result(int id) const {
        std::ifstream in(folder_ / (std::to_string(id) + ".out"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<T> out(bytes.size() / sizeof(T));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }

    // JSON numbers are written in the "C" locale whatever the process's.
    static std::string Num(double v) { return lumivex::text::format_c("%.17g", v); }

private:
    std::filesystem::path folder_;
    std::vector<std::string> cases_;
    int next_ = 0;
};

}  // namespace zyltest
