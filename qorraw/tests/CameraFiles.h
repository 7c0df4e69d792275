// The synthetic PEF, MRW and ORF files of make_camera_files.py, made once
// per program, and the sample the script writes at each column and row.
#pragma once

#include "RealSamples.h"

namespace lumivex::test::raw {

inline const std::filesystem::path& CameraFiles() {
    static const std::filesystem::path dir = [] {
        const auto d = MakeTempDir("camerafx");
        const auto r = RunChild({"/usr/bin/python3", CAMERA_FIXTURE_SCRIPT, d.string()});
        EXPECT_EQ(r.exit_code, 0) << "camera fixture script failed";
        return d;
    }();
    return dir;
}

// The script's sample(x, y), written here again.
inline int CameraSample(int x, int y) { return (x * 37 + y * 101 + ((x * y) % 13) * 7) % 3900 + 64; }

}  // namespace lumivex::test::raw
