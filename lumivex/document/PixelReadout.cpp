/*
 * Builds the readout texts for the pixel under the pointer and for a selection rectangle.
 * ReadoutImage picks the image whose values count, and ReadPixel maps a client point to one pixel
 * of such an image and formats its raw and display values. SelectionReadout joins the pointer's
 * pixel with the rectangle's centre and size. No state is kept between calls.
 */
#include "lumivex/PixelReadout.h"

#include "lumivex/LumivexDoc.h"
#include "lumivex/ViewInfo.h"
#include "platform/CLocaleText.h"
#include "qordcm/NumberText.h"
#include "qorimg/ZylImage.h"

#include <algorithm>

namespace lumivex {

// The later test wins: a mask with channel -1 shown goes before the undo image, which goes before
// the document's own image. An empty image becomes null, so a caller has one case to test.
std::shared_ptr<CZylImage> ReadoutImage(const CLumivexDoc& doc) {
    std::shared_ptr<CZylImage> image = doc.m_pImage;
    if (doc.m_bSpuitFromUndo && doc.m_pUndoImage && !doc.m_pUndoImage->IsEmpty()) {
        image = doc.m_pUndoImage;
    }
    if (doc.m_Mask.HaveMask() && doc.m_nShownChannel == -1) {
        image = doc.m_Mask.GetZylImage();
    }
    if (!image || image->IsEmpty()) {
        return nullptr;
    }
    return image;
}

PixelReadout ReadPixel(const CZylImage& image, const CViewInfo& view, Point client) {
    PixelReadout out;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const Rect& dest = view.m_rcDest;
    Rect block;
    // The right and bottom edges are exclusive. Each early return hands back the result with
    // onImage not yet set.
    if (width <= 0 || height <= 0 || client.x < dest.left || client.x >= dest.right || client.y < dest.top ||
        client.y >= dest.bottom || !view.ClientToImage(client, block)) {
        return out;
    }
    const int planes = image.GetPlanes();
    if (planes != 1 && planes != 3) {
        return out;
    }
    // One client point can cover several image pixels, and the middle one is read: a block from 10
    // to 13 gives (10 + 13) / 2 = 11.
    out.pixel = {std::clamp((block.left + block.right) / 2, 0, width - 1),
                 std::clamp((block.top + block.bottom) / 2, 0, height - 1)};
    out.step = image.GetLevelRange(0) / 1024.0;
    out.colour = planes == 3;
    for (int p = 0; p < planes; ++p) {
        out.raw[p] = image.GetPixelGrayRaw(out.pixel.x, out.pixel.y, p);
        out.display[p] = image.GetPixelGray256(out.pixel.x, out.pixel.y, p);
    }
    CFltPtrCtrl f;
    const int x = out.pixel.x;
    const int y = out.pixel.y;
    if (!out.colour) {
        out.text = text::format_c("(%d, %d) %s(%d)", x, y, f.Str(out.raw[0], out.step).c_str(), out.display[0]);
    } else {
        // The weights add up to 1, so three equal planes of 100 give a luminance of 100.
        out.luminance = 0.299 * out.raw[0] + 0.587 * out.raw[1] + 0.114 * out.raw[2];
        out.displayLuminance = 0.299 * out.display[0] + 0.587 * out.display[1] + 0.114 * out.display[2];
        const std::string r = f.Str(out.raw[0], out.step);
        const std::string g = f.Str(out.raw[1], out.step);
        const std::string b = f.Str(out.raw[2], out.step);
        const std::string l = f.Str(out.luminance, out.step / 10.0);
        out.text =
            text::format_c("(%d, %d) R:%s(%d) G:%s(%d) B:%s(%d), L:%s(%.1f)", x, y, r.c_str(), out.display[0],
                           g.c_str(), out.display[1], b.c_str(), out.display[2], l.c_str(), out.displayLuminance);
    }
    out.onImage = true;
    return out;
}

std::string SelectionReadout(const CViewInfo& view, Point client, const Rect& rect, int imageWidth, int imageHeight) {
    Rect block;
    (void)view.ClientToImage(client, block);
    // The inner max keeps the upper bound at 0 for an empty image, since clamp needs its bounds in
    // order.
    const int x = std::clamp((block.left + block.right) / 2, 0, std::max(imageWidth - 1, 0));
    const int y = std::clamp((block.top + block.bottom) / 2, 0, std::max(imageHeight - 1, 0));
    return text::format_c("(%d, %d) (%d, %d)-(%d x %d)", x, y, (rect.left + rect.right) / 2,
                          (rect.top + rect.bottom) / 2, rect.Width(), rect.Height());
}

}  // namespace lumivex
