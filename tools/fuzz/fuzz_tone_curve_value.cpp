// Tone curves from outside on any bytes: as the stored settings value and
// as an exchange array given to the control. What the control keeps is a
// usable curve or the identity, and its table stays finite within 0..1.
#include "FuzzSupport.h"

#include "qorcve/ToneCurveModel.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using lumivex::dlg::ToneCurveModel;

void Check(const ToneCurveModel& m) {
    if (m.PointCount() < 2 || m.PointCount() > ToneCurveModel::kMaxPoints) std::abort();
    for (float v : m.Table())
        if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    if (m.GetFootIndex() < 0 || m.GetShoulderIndex() >= ToneCurveModel::kNumberOfData) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int S = ToneCurveModel::kSizeOfToneCurve;
    std::vector<float> curve(S);
    // The stored value, read back through the size and version checks.
    if (size > 0 && size <= std::size_t(ToneCurveModel::kValueBytes) + 64)
        (void)lumivex::CRegistry::Write("Dialog\\FuzzCurve", "Curve", data, int(size));
    ToneCurveModel::ReadToneCurve("Dialog\\FuzzCurve", "Curve", curve.data());
    ToneCurveModel m;
    m.SetToneCurve(curve.data());
    Check(m);
    // The bytes as the count and points of an exchange array.
    std::vector<float> raw(S, 0.0f);
    const std::size_t tail = std::size_t(S - ToneCurveModel::kNumberOfData) * sizeof(float);
    std::memcpy(reinterpret_cast<unsigned char*>(raw.data() + ToneCurveModel::kNumberOfData), data,
                std::min(size, tail));
    m.SetToneCurve(raw.data());
    Check(m);
    return 0;
}
