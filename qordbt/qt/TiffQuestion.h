// The TIFF save settings asked before a batch run replaces unwritable
// formats with ".tif": the stored "IO" values shown in the file front's
// TIFF dialog, written back on OK.
#pragma once

#include "qorios/qt/SaveDialogs.h"
#include "qorreg/Registry.h"

#include <string>

class QWidget;

namespace lumivex::bt {

inline bool AskTiffSaveSettings(QWidget* parent) {
    int bits = 8, compress = 0, order = 0;
    (void)CRegistry::Read("IO", "SaveTiffBitsPixel", 8, &bits, 1);
    (void)CRegistry::Read("IO", "SaveTiffCompress", 0, &compress, 1);
    (void)CRegistry::Read("IO", "SaveTiffByteOrder", 0, &order, 1);
    CDlgSaveTiff dialog(parent);
    dialog.m_nBitsPixel = bits;
    dialog.m_nCompress = compress;
    dialog.m_nByteOrder = order;
    if (dialog.exec() != QDialog::Accepted) return false;
    (void)CRegistry::Write("IO", "SaveTiffBitsPixel", std::to_string(dialog.m_nBitsPixel));
    (void)CRegistry::Write("IO", "SaveTiffCompress", std::to_string(dialog.m_nCompress));
    (void)CRegistry::Write("IO", "SaveTiffByteOrder", std::to_string(dialog.m_nByteOrder));
    return true;
}

}  // namespace lumivex::bt
