// One RGB or CMY channel of a colour image as a grey image.
#include "LevelFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

#include <optional>

namespace lv = lumivex::img::levels;

void CImgSeparation::Do(CZylImage* source, SelectChannel channel, int progress) {
    if (!source || !lv::FloatPixels(*this) || !lv::FloatPixels(*source)) return;
    lumivex::ImageParameters params;
    params.set("channel", channel);
    auto record = lumivex::make_unary_history_committer(this, "select_channel", source, params, nullptr);
    // The target must be a single plane of the source's size, and the source must have exactly
    // three planes. On a mismatch the record already made is never committed.
    if (GetPlanes() != 1 || source->GetPlanes() != 3 || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight())
        return;
    const int h = GetHeight(), w = GetWidth();
    ShowProgressInit(progress, 6137, h);
    // The two planes a channel takes (the same one twice for a colour).
    int first = 0, second = 0;
    // This range test relies on RED being the first and YELLOW the last of the channel values.
    const bool known = channel >= RED && channel <= YELLOW;
    switch (channel) {
        case RED: first = second = 0; break;
        case GREEN: first = second = 1; break;
        case BLUE: first = second = 2; break;
        case CYAN: first = 1, second = 2; break;
        case MAGENTA: first = 0, second = 2; break;
        // YELLOW lands here. An unknown value does too, but `known` then keeps the pair from being
        // used.
        default: first = 0, second = 1; break;
    }
    // The levels are averaged over the same two planes as the pixels, so they fit the result:
    // minima of 100 and 200 give 150. An unknown channel only takes over the source type.
    if (known) {
        (void)SetLevel(0, (source->GetLevelMin(first) + source->GetLevelMin(second)) / 2.0,
                       (source->GetLevelMax(first) + source->GetLevelMax(second)) / 2.0);  // keeps max above min
        SetSourceType(source->GetSourceType());
        const lv::PlaneRows a(*source, first), b(*source, second), d(*this, 0, true);
        const bool single = first == second;
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            errors.Run([&] {
                std::optional<lv::HeldRow> ah, bh, dh;
                const float* ra = a.Row(0, y, ah);
                // For a single colour the second row is not fetched again.
                const float* rb = single ? ra : b.Row(0, y, bh);
                float* rd = d.Row(0, y, dh);
                // CYAN, for example, is the mean of planes 1 and 2, so pixels of 10 and 30 give
                // 20.
                if (single)
                    for (int x = 0; x < w; ++x) rd[x] = ra[x];
                else
                    for (int x = 0; x < w; ++x) rd[x] = (ra[x] + rb[x]) / 2.0f;
                (void)ShowProgress(1);  // the operation always runs to its end
            });
        }
        errors.Rethrow();
    } else {
        SetSourceType(source->GetSourceType());
    }
    ShowProgressEnd();
    record.commit();
}
