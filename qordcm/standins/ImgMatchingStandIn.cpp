/*
 * Reports no match by returning 0, leaving its arguments unread.
 */
#include "ImgMatchingStandIn.h"

int CImgMatching::Do(CZylImage*, CZylImage*, double*, double*, int, int, int) { return 0; }
