#include "qorbtc/ImgRawDevComposit.h"

eRAWDEVRESULT CImgRawDevComposit::CalcComposit(const ImagePtr& output, std::int64_t* count) {
    (void)output;
    (void)count;
    return RAWDEVRESULT_ERROR;
}
