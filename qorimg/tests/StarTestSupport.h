// Star fields made and measured by star_oracle.py (numpy fields, astropy
// Gaussian fits, photutils and SExtractor positions), and exact pyramid
// stars whose half widths a linear walk finds without error.
#pragma once

#include "ChildProcess.h"
#include "LevelsTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace startest {

struct Star {
    double x, y, amplitude, sx, sy, theta;  // theta in degrees
};

struct Fit {
    double x, y, sx, sy, theta;
    int peakX, peakY;
};

inline std::string Text(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << v;
    return s.str();
}

inline std::vector<std::vector<double>> Lines(const std::string& out) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        words.imbue(std::locale::classic());
        std::vector<double> v;
        double d;
        while (words >> d) v.push_back(d);
        if (!v.empty()) rows.push_back(v);
    }
    return rows;
}

// A field of Gaussian stars on a background with normal noise (plane p has
// its stars scaled by 1 - 0.2 p) and the astropy fits of its stars.
struct Field {
    int w = 0, h = 0, planes = 1;
    std::string file;
    std::vector<float> values;
    std::vector<Fit> fits;
};

inline Field MakeField(levelstest::Oracle& files, int w, int h, int planes, int seed, double noise, double background,
                       const std::vector<Star>& stars) {
    Field f;
    f.w = w, f.h = h, f.planes = planes;
    f.file = files.File(std::vector<float>{});
    std::vector<std::string> argv{LUMIVEX_PYTHON,
                                  LUMIVEX_STAR_ORACLE,
                                  "field",
                                  f.file,
                                  std::to_string(w),
                                  std::to_string(h),
                                  std::to_string(planes),
                                  std::to_string(seed),
                                  Text(noise),
                                  Text(background)};
    for (const Star& s : stars)
        argv.push_back(Text(s.x) + "," + Text(s.y) + "," + Text(s.amplitude) + "," + Text(s.sx) + "," + Text(s.sy) +
                       "," + Text(s.theta));
    const auto run = lumivex::test::RunChild(argv);
    if (run.exit_code != 0) throw std::runtime_error("star_oracle.py field: " + run.out);
    for (const auto& r : Lines(run.out))
        if (r.size() == 7) f.fits.push_back({r[0], r[1], r[2], r[3], r[4], int(r[5]), int(r[6])});
    f.values = levelstest::ReadValues<float>(f.file);
    return f;
}

// Positions "x y" from the photutils or SExtractor command of the oracle.
inline std::vector<std::vector<double>> Positions(const std::vector<std::string>& args) {
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_STAR_ORACLE};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto run = lumivex::test::RunChild(argv);
    if (run.exit_code != 0) throw std::runtime_error("star_oracle.py: " + run.out);
    return Lines(run.out);
}

// Adds a pyramid A - (A / F)(|dx| + |dy|) (clipped at 0) at (cx, cy): along
// either axis its profile is linear, so its half widths are F / 2 exactly
// over a zero background. The background checker of 0 and 1e-3 lets the
// base walks stop and sample.
inline void AddPyramid(std::vector<float>& v, int w, int h, int cx, int cy, double amplitude, double fwhm) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::abs(x - cx) + std::abs(y - cy);
            const double p = amplitude - amplitude / fwhm * d;
            if (p > 0) v[std::size_t(y) * w + x] += float(p);
        }
}

inline std::vector<float> Checker(int w, int h) {
    std::vector<float> v(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[std::size_t(y) * w + x] = (x + y) % 2 ? 1e-3f : 0.0f;
    return v;
}

}  // namespace startest
