// The honeycomb development.
#include "qorimg/ImgHoneyCombToRgb.h"

int CImgHoneyCombToRgb::Do(tagHoneyCombStruct, CZylImage*, int) { return 0; }
int CImgHoneyCombToRgb::Do(tagHoneyCombStruct, int) { return 0; }
int CImgHoneyCombToRgb::GetSubMinCount(const tagImgRawToRgb_InterfaceDevParam*, tagHoneyCombStruct*,
                                       std::vector<std::string>*) {
    return 0;
}
int CImgHoneyCombToRgb::GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD, HoneycombCFA, int, double, float cfaMin[8],
                                       std::vector<std::string>*) {
    for (int i = 0; i < 8; ++i) cfaMin[i] = 0.f;
    return 0;
}
int CImgHoneyCombToRgb::GetWBGainAuto(HoneycombCFA, const float*, double gains[8]) {
    if (!gains) return 0;
    for (int i = 0; i < 8; ++i) gains[i] = 1.0;
    return 1;
}
void CImgHoneyCombToRgb::GetMinMax(const CImage*, int, double*, double*) {}
int CImgHoneyCombToRgb::GetCFAParam(HoneycombCFA, int*, int*) { return 0; }
int CImgHoneyCombToRgb::ChangeBitImage(CImage*, const tagHoneyCombStruct*) { return 0; }
int CImgHoneyCombToRgb::ToneCurveCorrect(CImage*, int, const tagHoneyCombStruct*, double, double) { return 0; }
int CImgHoneyCombToRgb::GammaCorrect(CImage*, const tagHoneyCombStruct*) { return 0; }
int CImgHoneyCombToRgb::ArgCheck(const tagHoneyCombStruct*) const { return 0; }
