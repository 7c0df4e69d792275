/*
 * Holds the document, images and flags that a property sheet works on, resets its recorded texts
 * on each Set, and leaves the undo step to dcm::PrepareUndo.
 */
#include "qordcm/PropertySheetCore.h"

#include "../dialog/DialogSupport.h"
#include "qordcm/LumivexDocInterface.h"

namespace lumivex {

// A null document gives an empty title. The pointers are stored as given, so the objects must
// outlive their use here.
void PropertySheetCore::Set(CLumivexDocInterface* doc, CZylImage* image, CZylImage* undo, int recording, int fresh) {
    doc_ = doc;
    image_ = image;
    undo_ = undo;
    recording_ = recording;
    fresh_ = fresh;
    title_ = doc ? doc->GetTitle() : std::string();
    commandText_.clear();
    script_.clear();
}

int PropertySheetCore::PrepareUndoBuf(int mode) { return dcm::PrepareUndo(undoEnabled_, image_, undo_, mode); }

}  // namespace lumivex
