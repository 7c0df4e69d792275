// The SER reader on any bytes: the header, the information lines, the
// stamps and interval, and the first frames whole and cropped.
#include "FuzzSupport.h"

#include "qormov/Ser.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the byte-order inversion, the policy and a crop.
    const unsigned choice = size ? data[0] : 0;
    if (size) ++data, --size;
    const auto path = lumivex::fuzz::WriteInput("input.ser", data, size);
    const auto manager = lumivex::fuzz::MakeManager(choice & 2);

    CSer ser;
    if (!ser.Open(path)) return 0;
    ser.m_bInvertByteOrder = choice & 1;
    std::string label, value;
    for (int cursor = 0; ser.GetInfoLine(cursor, &label, &value) >= 0; ++cursor) {
    }
    double interval = 0;
    (void)ser.GetFrameInterval(&interval);
    const int shift = static_cast<int>(choice >> 4);
    const SerRect crop{shift - 4, shift - 2, shift + 3, shift + 5};
    for (int i = 0; i < 3; ++i) {
        std::int64_t ticks = 0;
        SerCalendarTime time;
        (void)ser.GetFrameTime(i, &ticks, &time);
        CImage whole, part;
        double seconds = 0;
        (void)ser.ReadFrame(manager, &whole, i, false, &seconds);  // every code is an answer
        (void)ser.ReadFrame(manager, &part, i, (choice & 4) != 0, nullptr, &crop);
    }
    return 0;
}
