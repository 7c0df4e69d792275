// The colour-filter pattern a frame's header and pixels name.
#pragma once

#include "qorimg/ImgInformation.h"

namespace lumivex::btc {

// The pattern lookup lives on CImgInformation: the frame's contents visit
// one and come back (no pixel copy), also when the lookup throws.
inline int AutoCFA(CZylImage& frame, CFAPattern* found) {
    CImgInformation info;
    info.Swap(&frame);
    struct Back {
        CImgInformation& info;
        CZylImage& frame;
        ~Back() { info.Swap(&frame); }
    } back{info, frame};
    return info.GetAutoCFA(found);
}

}  // namespace lumivex::btc
