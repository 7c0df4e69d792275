// Real camera files under LUMIVEX_RAW_SAMPLES: a reader's RAW delivery
// against unprocessed_raw's visible area and the stored pattern against
// raw-identify's "Filter pattern". Without the variable, or without files of
// the extension, the test is skipped. The same check serves the synthetic
// files of make_camera_files.py (CameraFiles.h).
#pragma once

#include "ImageTestSupport.h"
#include "RawOracles.h"

#include "qorcim/Header.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace lumivex::test::raw {

// Reads `file` as RAW into `image`; the result code.
using RawRead = std::function<int(const std::shared_ptr<CVmManager>&, CZylImage*, const std::filesystem::path&)>;

inline std::vector<std::filesystem::path> RealSamples(const std::string& extension) {
    std::vector<std::filesystem::path> out;
    const char* dir = std::getenv("LUMIVEX_RAW_SAMPLES");
    if (!dir || !std::filesystem::is_directory(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e.is_regular_file() && ext == extension) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// "Margins: top=2, left=0" of unprocessed_raw's report.
inline std::pair<int, int> Margins(const std::string& report) {
    const auto at = report.find("Margins: top=");
    if (at == std::string::npos) return {0, 0};
    int top = 0, left = 0;
    std::sscanf(report.c_str() + at, "Margins: top=%d, left=%d", &top, &left);
    return {top, left};
}

// One file read as RAW against unprocessed_raw's visible area and
// raw-identify's pattern; `known` (when given) is the sample the file holds
// at a column and row of LibRaw's whole raw area.
inline void CheckAgainstLibRaw(const std::shared_ptr<CVmManager>& m, const std::filesystem::path& file,
                               const RawRead& read, const std::function<int(int, int)>& known = {}) {
    const auto dir = MakeTempDir("real");
    const auto copy = dir / file.filename();
    std::filesystem::copy_file(file, copy);
    const auto report = RunChild({"/usr/bin/unprocessed_raw", copy.string()}).out;
    std::ifstream in(copy.string() + ".pgm", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const Pgm whole = ParsePgm(s.str());
    ASSERT_GT(whole.width, 0) << file;
    const auto [top, left] = Margins(report);
    CZylImage image;
    ASSERT_EQ(read(m, &image, file), 0) << file;
    ASSERT_GT(image.GetWidth(), 0) << file;
    ASSERT_LE(top + image.GetHeight(), whole.height) << file;
    ASSERT_LE(left + image.GetWidth(), whole.width) << file;
    std::int64_t mismatches = 0, unknown = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const float v = image.GetPixelGrayRaw(x, y, 0);
            mismatches += v != whole.at(x + left, y + top);
            if (known) unknown += v != float(known(x + left, y + top));
        }
    EXPECT_EQ(mismatches, 0) << file;
    EXPECT_EQ(unknown, 0) << file;
    const auto pattern = RawIdentify(file)["Filter pattern"].substr(0, 4);
    ASSERT_TRUE(image.GetHeader()->GetCFAPattern()) << file;
    EXPECT_EQ(lumivex::CFAPatternName(*image.GetHeader()->GetCFAPattern()), pattern) << file;
}

inline void CheckRealSamples(const std::string& extension, const RawRead& read) {
    const auto files = RealSamples(extension);
    if (files.empty()) GTEST_SKIP() << "no " << extension << " files under LUMIVEX_RAW_SAMPLES";
    const auto m = MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    for (const auto& file : files) CheckAgainstLibRaw(m, file, read);
}

}  // namespace lumivex::test::raw
