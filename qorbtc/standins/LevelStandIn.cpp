/*
 * Reads the automatic level settings into a record and applies the level method that the record
 * names to an image. The image's contents are swapped into a worker for the call and swapped back
 * afterwards.
 */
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
    // The colour mode is fixed here and not read from the settings; a caller may change it in the
    // record before Do.
    record->nLevelColor = CImgAutoLevel::LEVEL_COLOR;
}

void CPrcAutoLevel::Do(CZylImage* image, lumivex::ImageProcExecuteContext* context, const tagAutoLevel& record) {
    if (!image || image->IsEmpty()) return;
    // The level methods live on CImgAutoLevel; the image's contents visit
    // one and come back, so the caller's object keeps its identity.
    CImgAutoLevel worker;
    worker.Swap(image);
    // The cases have to leave by break: a return would skip the second Swap, and the caller would
    // be left with the worker's empty contents.
    switch (record.nMethod) {
        case CImgAutoLevel::MEAN: worker.DoByMean(record.dMin, record.dMax, record.bPlane, context); break;
        case CImgAutoLevel::MEDIAN: worker.DoByMedian(record.dMin, record.dMax, record.bPlane, context); break;
        case CImgAutoLevel::HISTOGRAM:
            worker.DoByHistogram(record.dMin, record.dMax, record.bPlane,
                                 static_cast<CImgAutoLevel::LevelColor>(record.nLevelColor), context);
            break;
        default:
            // A method number without a case of its own ends here. NON and COLOR leave the levels
            // untouched.
            if (record.nLevelColor != CImgAutoLevel::NON && record.nLevelColor != CImgAutoLevel::COLOR)
                worker.DoByNormal(record.dMin, record.dMax, record.bPlane, context);
            break;
    }
    worker.Swap(image);
}
