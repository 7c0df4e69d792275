#include "qorbtc/ImgRawDevComposit.h"

eRAWDEVRESULT CImgRawDevComposit::CompositAddAvrDarkCorrect(std::int32_t bLibrary, CPrcDarkLibrary* library,
                                                            std::int32_t mode, const ImagePtr& dark,
                                                            std::int64_t* count) {
    (void)bLibrary;
    (void)library;
    (void)mode;
    (void)dark;
    (void)count;
    return RAWDEVRESULT_ERROR;
}
