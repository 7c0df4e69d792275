// Images through the system clipboard (QClipboard).
//
// A copy puts two things on the clipboard: the image in the program's own
// format (ClipboardImageFormat.h) under its MIME type, so that a paste back
// into the program loses nothing, and the image's 24-bit display bitmap
// (CZylImage::GetDib(24)) as the clipboard's picture for other programs.
// A paste takes the program's own format when it is there, else the
// clipboard's picture through a 24-bit packed bitmap and CImage::AttachDIB,
// so that a grey picture becomes one plane and a colour one three, as a BMP
// file would.
//
// Only the user-interface thread touches the clipboard.
//
// Result codes: 0; 6 for no memory; 7 for a malformed payload of our own
// format; 17 when no readable image is on the clipboard; 20 without a
// QGuiApplication or a clipboard; 21 when the data cannot be set.
#pragma once

#include "qorclp/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <memory>

class QORCLP_EXPORT CZylClipboard {
public:
    using WindowHandle = lumivex::msg::WindowHandle;

    static constexpr int kNoClipboard = 20;
    static constexpr int kCannotSet = 21;

    // Replaces `image` by the clipboard's image, in blocks of `manager`, and
    // records "from_clipboard" as an on-memory data node: clipboard content
    // cannot be read again, so a replay starts from the image kept with the
    // node. Nothing is recorded on failure.
    static int Read(const std::shared_ptr<CVmManager>& manager, CImage* image, WindowHandle target = {},
                    const char* caption = nullptr);
    // Puts `image` on the clipboard in both forms.
    static int Write(CImage* image, WindowHandle target = {}, const char* caption = nullptr);
    // Whether our format or a picture is on the clipboard.
    static bool IsReadable();

    // Makes Write the file front's clipboard writer and Read the reader of
    // the pseudo file "_CLIPBOARD_" (type 24).
    static void Install();
};
