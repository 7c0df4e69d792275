// Expected results of qorimg's filter kernels from numpy and scipy
// (filter_oracle.py, run with Debian's python3): a test writes the arrays
// and the cases of a table to a folder, runs the script once for all of
// them, and reads back one expected output region per case.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumivex::test {

class FilterOracle {
public:
    FilterOracle();  // in a new folder below the run's temp root

    // An array argument: samples with dimension 0 fastest, and per dimension
    // its minimum and extent. Returns the argument's text for Add().
    std::string Array(const std::vector<float>& samples, const std::vector<int>& mins, const std::vector<int>& extents);

    // A case: the kernel's model, the output region ([x0, y0, w, h], or
    // [c0, x0, y0, nc, nx, ny] for spectra) and the arguments by name
    // (Array() texts, or the scalar texts F32(), F64(), I32(), Bool()).
    int Add(const std::string& kernel, const std::vector<int>& out,
            const std::vector<std::pair<std::string, std::string>>& args);

    // Runs the script over every case added so far. False (with the reason)
    // when it could not run or failed.
    bool Run(std::string* error);

    std::vector<float> Expected(int id) const;
    std::vector<float> Tolerance(int id) const;  // where the model writes one

private:
    std::filesystem::path folder_;
    std::string cases_;
    int nextArray_ = 0;
    int nextCase_ = 0;
};

std::string Bool(bool v);

}  // namespace lumivex::test
