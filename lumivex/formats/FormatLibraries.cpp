/*
 * Calls one registration function for each image format library, so the whole set of formats that
 * the program can know is listed in a single place. Another format needs its header here and its
 * call in the function below; that function has no result and reports no failure.
 */
#include "lumivex/FormatLibraries.h"

#include "qorarw/ArwLibrary.h"
#include "qorbmp/Bmp.h"
#include "qorbrn/Bitran.h"
#include "qorcrw/CrwLibrary.h"
#include "qordng/DngLibrary.h"
#include "qorgif/Gif.h"
#include "qorjpg/Jpeg.h"
#include "qormrw/MrwLibrary.h"
#include "qormtf/Mutoh.h"
#include "qornef/NefLibrary.h"
#include "qorpcd/PhotoCD.h"
#include "qorpef/PefLibrary.h"
#include "qorraf/RafLibrary.h"
#include "qorraw/RawImage.h"
#include "qorsbg/Sbig.h"

namespace lumivex {

void RegisterFormatLibraries() {
    bmp::RegisterBmpLibrary();
    gif::RegisterGifLibrary();
    jpeg::RegisterJpegLibrary();
    raw::RegisterRawImageReader();
    dng::RegisterDngLibrary();
    pef::RegisterPefLibrary();
    mrw::RegisterMrwLibrary();
    arw::RegisterArwLibrary();
    nef::RegisterNefLibrary();
    crw::RegisterCrwLibrary();
    raf::RegisterRafLibrary();
    sbig::RegisterSbigLibrary();
    pcd::RegisterPhotoCdLibrary();
    bitran::RegisterBitranLibrary();
    mutoh::RegisterMutohLibrary();
}

}  // namespace lumivex
