/*
 * Passes one request to the general image reader, with the given type set in the read options and
 * the auto-level output left unused.
 */
#include "BayerViewImage.h"

#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::dlg {

int ReadBayerViewImage(const CZylImage& source, int type, CZylImage* view) {
    CReadParam options;
    options.SetFileTypeDefaulted(type);
    int autoLevel = 0;
    return CZylImageIO::ReadViewImage(source.VmManager(), view, source.GetOrgFilePath(), &options, DataTypeReal32,
                                      &autoLevel, 0, 0, 1);
}

}  // namespace lumivex::dlg
