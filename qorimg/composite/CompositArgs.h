// The arguments of one two-image composite call, as the entries hand them
// to the paths.
#pragma once

#include "qorimg/ImgComposit.h"

struct CImgComposit::Args {
    CZylImage* a = nullptr;
    CZylImage* b = nullptr;
    double shift_x = 0, shift_y = 0, rotate = 0;
    int use_center = 0;
    double scale = 1.0;
    Method method = MEAN;
    CInterp::Method interpolation = CInterp::BILINEAR;
    double weight = 0.5;
    int use_level = 0;
    int round_zero = 0;
    double nbr_level = 0.95;
    int nbr_pixel = 0;
    lumivex::ImageProcExecuteContext* context = nullptr;
    int show_progress = 0;
    int caption_id = -1;
};
