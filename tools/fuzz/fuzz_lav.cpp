// The FFmpeg reader on any bytes: open (probe, stream facts, the index
// pass), then frames in order and by seeking, whole and cropped; and the
// movie's sound, decoded from the start and after a seek.
#include "FuzzSupport.h"

#include "qorcim/Image.h"
#include "qormov/LavReader.h"
#include "qormov/MovieSound.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the policy, the frames and a crop.
    const unsigned choice = size ? data[0] : 0;
    if (size) ++data, --size;
    const auto path = lumivex::fuzz::WriteInput("input.movie", data, size);
    LavReader reader;
    if (!reader.Open(path)) return 0;
    const auto manager = lumivex::fuzz::MakeManager(choice & 1);
    const std::int64_t count = reader.Info().frameCount;
    std::vector<std::uint8_t> rgb;
    for (std::int64_t i = 0; i < count && i < 3; ++i) (void)reader.ReadRgb(i, 1, &rgb);
    CImage image;
    const int shift = static_cast<int>(choice >> 4);
    const SerRect crop{shift - 4, shift - 2, shift + 3, shift + 5};
    (void)reader.ReadFrame(manager, &image, count - 1 - (choice >> 1 & 3), 0, (choice & 2) ? &crop : nullptr);
    LavAudioReader sound;
    if (sound.Open(path, reader.Info().startSeconds)) {
        std::size_t samples = 0;
        const auto take = [&samples](const float*, std::size_t n) { return (samples += n) < (1u << 20); };
        (void)sound.Read(0.0, 2.0, take);
        (void)sound.Read(1.0 + (choice >> 4), 3.0 + (choice >> 4), take);
    }
    return 0;
}
