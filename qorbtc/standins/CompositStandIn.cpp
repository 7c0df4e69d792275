/*
 * Adds a second image of the same width and height to the source, pixel by pixel, and leaves the
 * sum in the destination, which may be the source itself.
 */
#include "qorbtc/RawDevStandIns.h"

int CImgComposit::Do(CZylImage* dst, CZylImage* other, CZylImage* src, int, int, lumivex::ImageProcExecuteContext*) {
    if (!dst || !other || !src || src->IsEmpty() || other->IsEmpty()) return 0;
    if (other->GetWidth() != src->GetWidth() || other->GetHeight() != src->GetHeight()) return 0;
    if (dst != src && !dst->CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return 0;
    const int W = src->GetWidth(), H = src->GetHeight();
    for (int p = 0; p < dst->GetPlanes(); ++p) {
        // When the second image has fewer planes, its last one serves the rest: a grey image is
        // added to all three colour planes.
        const int op = std::min(p, other->GetPlanes() - 1);
        for (int y = 0; y < H; ++y) {
            float* d = dst->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            const float* o = other->GetImageAdr(0, y, op, CZylImage::ModeRead, nullptr);
            for (int x = 0; x < W; ++x) d[x] += o[x];
        }
    }
    return 1;
}
