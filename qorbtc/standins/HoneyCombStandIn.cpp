/*
 * Answers the honeycomb calls without processing: the minimum counts are set to 0, the gains to 1,
 * and the result is 0.
 */
#include "qorbtc/RawDevStandIns.h"

int CImgHoneyCombToRgb::GetSubMinCount(CZylImage*, int, int, int, double, float cfaMin[8], std::vector<std::string>*) {
    for (int i = 0; i < 8; ++i) cfaMin[i] = 0.0f;
    return 0;
}

int CImgHoneyCombToRgb::GetWBGainAuto(CZylImage*, int, const float*, double gains[8]) {
    for (int i = 0; i < 8; ++i) gains[i] = 1.0;
    return 0;
}

int CImgHoneyCombToRgb::Do(CZylImage*, CZylImage*) { return 0; }
