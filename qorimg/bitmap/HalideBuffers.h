// Halide buffer descriptors over memory the caller owns, for the bitmap,
// binning and projection bindings.
#pragma once

#include <HalideRuntime.h>

#include <cstdint>
#include <initializer_list>

namespace lumivex::img::bitmap {

// Dimensions in order (min, extent, stride in elements); `host` is the
// address of the element at the minimum coordinates.
class HostBuffer {
public:
    struct Dim {
        int min, extent, stride;
    };
    HostBuffer(const void* host, halide_type_t type, std::initializer_list<Dim> dims) {
        int i = 0;
        for (const Dim& d : dims) dim_[i++] = halide_dimension_t(d.min, d.extent, d.stride);
        buf_.host = static_cast<std::uint8_t*>(const_cast<void*>(host));
        buf_.type = type;
        buf_.dimensions = i;
        buf_.dim = dim_;
    }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    halide_buffer_t* get() noexcept { return &buf_; }

private:
    halide_dimension_t dim_[4];
    halide_buffer_t buf_{};
};

inline halide_type_t FloatType() { return halide_type_t(halide_type_float, 32); }
inline halide_type_t ByteType() { return halide_type_t(halide_type_uint, 8); }

}  // namespace lumivex::img::bitmap
