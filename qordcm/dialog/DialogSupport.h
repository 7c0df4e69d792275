// The steps that the image dialog base and the dialog-less runner share,
// on the images and document they are given.
#pragma once

#include "qorimg/ZylColor.h"

#include <string>

class CZylImage;
class CLumivexDocInterface;

namespace lumivex::dcm {

// The undo copy (mode 0: zeroed shape and exchange; mode 1: copy); TRUE at
// once when undo is disabled, no undo image was given or it holds pixels.
int PrepareUndo(int undoEnabled, CZylImage* image, CZylImage* undo, int mode);
// The undo image back into the image unless the rectangle has the image's
// size; FALSE when the copy failed.
int RestoreCopy(CZylImage* image, CZylImage* undo, const CRect& rect);
// The first view's selection rectangle; false without a view.
bool ViewSelection(CLumivexDocInterface* doc, CRect& rect);
// The mask question of operations that cannot work through a mask.
int AskRemoveMask(CLumivexDocInterface* doc, const std::string& operation, unsigned* answer);
void ClearDocSelection(CLumivexDocInterface* doc);
void ShowOutOfMemory();

}  // namespace lumivex::dcm
