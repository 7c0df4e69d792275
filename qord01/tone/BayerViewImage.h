// The view image of the camera raw file an image was read from, for the
// Bayer development's thumbnail tone (kept apart: the file front's read
// options and the raw readers' frame name their read types alike).
#pragma once

class CZylImage;

namespace lumivex::dlg {

// The view image of `source`'s original file, of file type `type`, as
// 32-bit float with `source`'s memory manager; 1 on success.
int ReadBayerViewImage(const CZylImage& source, int type, CZylImage* view);

}  // namespace lumivex::dlg
