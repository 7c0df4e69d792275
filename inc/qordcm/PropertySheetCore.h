// What a tabbed processing dialog binds: the document, the image that
// processing writes and the undo image it reads, the recording and fresh
// flags, and the undo copy made before processing. No toolkit; the sheet
// (qt/QorPropertySheet.h) holds one.
#pragma once

#include "qordcm_core/Export.h"

#include <string>

class CLumivexDocInterface;
class CZylImage;

namespace lumivex {

class QORDCM_CORE_EXPORT PropertySheetCore {
public:
    // Stores them, copies the document's title (empty without one) and
    // empties the display text and the script line.
    void Set(CLumivexDocInterface* doc, CZylImage* image, CZylImage* undo, int recording, int fresh);
    // Mode 0 makes the undo image like the image and exchanges their
    // contents, mode 1 copies the image into it; only while undo is enabled
    // and the undo image exists and is empty. FALSE when memory ran out.
    [[nodiscard]] int PrepareUndoBuf(int mode);

    void EnableUndo(int enable) noexcept { undoEnabled_ = enable; }
    const std::string& DocTitle() const noexcept { return title_; }
    CLumivexDocInterface* Doc() const noexcept { return doc_; }
    CZylImage* Image() const noexcept { return image_; }
    CZylImage* UndoImage() const noexcept { return undo_; }
    int Recording() const noexcept { return recording_; }
    int Fresh() const noexcept { return fresh_; }
    std::string& CommandText() noexcept { return commandText_; }
    std::string& ScriptLine() noexcept { return script_; }

private:
    std::string title_;
    CLumivexDocInterface* doc_ = nullptr;
    CZylImage* image_ = nullptr;
    CZylImage* undo_ = nullptr;
    int undoEnabled_ = 1;
    int recording_ = 0;
    int fresh_ = 0;
    std::string commandText_;
    std::string script_;
};

}  // namespace lumivex
