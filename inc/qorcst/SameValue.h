// SameValue: whether every value of an array equals the first.
//
// TRUE for fewer than two values. For the real forms a value that is
// unordered with the first (a NaN on either side) counts as different, so
// {1.0, NaN} is FALSE while a lone NaN is TRUE.
#pragma once

namespace lumivex {

template <class T>
int SameValueOf(const T* values, int count) noexcept {
    if (count < 2 || !values) return 1;
    for (int i = 1; i < count; ++i)
        if (!(values[i] == values[0])) return 0;
    return 1;
}

inline int SameValue(const double* values, int count) noexcept { return SameValueOf(values, count); }
inline int SameValue(const float* values, int count) noexcept { return SameValueOf(values, count); }
inline int SameValue(const int* values, int count) noexcept { return SameValueOf(values, count); }

}  // namespace lumivex
