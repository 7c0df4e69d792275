#include "qorbtc/RawDevStandIns.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

void CPrcAutoLevel::GetAutoLevelStruct(tagAutoLevel* record) {
    if (!record) return;
    using lumivex::CRegistry;
    CRegistry::Read("PrcAutoLevel", "Method", 0, &record->nMethod, CRegistry::TYPE_INT);
    CRegistry::Read("PrcAutoLevel", "Min", 0.001, &record->dMin);
    CRegistry::Read("PrcAutoLevel", "Max", 0.999, &record->dMax);
    CRegistry::Read("PrcAutoLevel", "Plane", 0, &record->bPlane, CRegistry::TYPE_INT);
    record->nLevelColor = CImgAutoLevel::LEVEL_COLOR;
}

void CPrcAutoLevel::Do(CZylImage* image, lumivex::ImageProcExecuteContext* context, const tagAutoLevel& record) {
    if (!image || image->IsEmpty()) return;
    // The level methods live on CImgAutoLevel; the image's contents visit
    // one and come back, so the caller's object keeps its identity.
    CImgAutoLevel worker;
    worker.Swap(image);
    switch (record.nMethod) {
        case CImgAutoLevel::MEAN: worker.DoByMean(record.dMin, record.dMax, record.bPlane, context); break;
        case CImgAutoLevel::MEDIAN: worker.DoByMedian(record.dMin, record.dMax, record.bPlane, context); break;
        case CImgAutoLevel::HISTOGRAM:
            worker.DoByHistogram(record.dMin, record.dMax, record.bPlane,
                                 static_cast<CImgAutoLevel::LevelColor>(record.nLevelColor), context);
            break;
        default:
            if (record.nLevelColor != CImgAutoLevel::NON && record.nLevelColor != CImgAutoLevel::COLOR)
                worker.DoByNormal(record.dMin, record.dMax, record.bPlane, context);
            break;
    }
    worker.Swap(image);
}

int CImgAutoStretch::CalcAutoStretchParam(CZylImage* src, int crop, int autoArea, const lumivex::Rect& area,
                                          const double filterIn[3], double filter[3], double bgMean[3],
                                          double sigma[3]) {
    if (!src || src->IsEmpty()) return 0;
    lumivex::Rect r = autoArea ? lumivex::Rect{crop, crop, src->GetWidth() - crop, src->GetHeight() - crop} : area;
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    r.right = std::min(src->GetWidth(), r.right);
    r.bottom = std::min(src->GetHeight(), r.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    for (int c = 0; c < 3; ++c) {
        const int p = std::min(c, src->GetPlanes() - 1);
        double sum = 0.0, sum2 = 0.0;
        const double n = double(r.Width()) * r.Height();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const double v = src->GetPixelGrayRaw(x, y, p);
                sum += v;
                sum2 += v * v;
            }
        bgMean[c] = sum / n;
        const double var = sum2 / n - bgMean[c] * bgMean[c];
        sigma[c] = var > 0.0 ? std::sqrt(var) : 1.0;
        filter[c] = filterIn ? filterIn[c] : 1.0;
    }
    return 1;
}

int CImgAutoStretch::AutoStretchAdjustLevel(CZylImage* dst, CZylImage* src, const double*, const double bgMean[3],
                                            const double sigma[3]) {
    if (!dst || !src || dst->IsEmpty()) return 0;
    for (int p = 0; p < dst->GetPlanes(); ++p) {
        const int c = std::min(p, 2);
        (void)dst->SetLevel(p, bgMean[c] - sigma[c], bgMean[c] + 64.0 * sigma[c]);  // a stand-in's display range
    }
    return 1;
}
