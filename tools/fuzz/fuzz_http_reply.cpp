// The HTTP reply reader on any bytes, received in pieces whose sizes the
// first byte picks: the status line and the header block (with and without
// the named header and the content length), then the rest as narrow and
// wide lines.
#include "FuzzSupport.h"

#include "qorcst/CommonNetwork.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class Bytes : public lumivex::CHttpTransport {
public:
    Bytes(const std::uint8_t* data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {}
    int Receive(void* buffer, int room) override {
        if (at_ >= size_) return 0;
        const std::size_t n = std::min({piece_, size_ - at_, static_cast<std::size_t>(room)});
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    bool Send(const void*, std::size_t) override { return true; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = static_cast<std::size_t>(data[0]) * 97 + 1;
    ++data;
    --size;
    for (int form = 0; form < 2; ++form) {
        lumivex::CHttpSocket socket(std::make_unique<Bytes>(data, size, piece));
        std::string value, location;
        int length = 0;
        if (form == 0)
            (void)socket.GetHeader("X-Orlenwick-Updater-Uri", value, location);
        else
            (void)socket.SkipHeader(location, &length);
        std::string line;
        // Each line consumes at least one byte, so the input's size bounds the loop.
        for (std::size_t n = 0; n <= size && socket.ReadLine(line, form) > 0; ++n) {
        }
    }
    return 0;
}
