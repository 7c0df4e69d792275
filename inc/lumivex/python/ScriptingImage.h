// The image class of the scripting module, lumivex.Image, as C++ sees it.
//
// Scripts hold images as shared owners of CZylImage. Arrays and images never
// alias: every array the class hands out is a snapshot of the pixels (plane
// after plane, each plane top row first, little-endian), and an image made
// from an array owns its own pixels. New images come from the registry's
// block memory manager (ImageProcSpecificationManager::GetVmManager).
#pragma once

#include "lumivex_python/Export.h"

#include "qorcim/Image.h"

#include <pybind11/pybind11.h>

#include <memory>

class CZylImage;

namespace lumivex {

// Returns 8, 16, 32, -32 and -64 unchanged; throws CUnsupportedDataTypeError
// for any other code.
LUMIVEX_PYTHON_EXPORT ImageDataType CheckBitPix(int code);

// The planar array interface dictionary of the image (version 3, keys
// "shape", "typestr", "version", "data"; "data" a bytes copy of the pixels,
// empty for an image without pixels).
LUMIVEX_PYTHON_EXPORT pybind11::dict ImageArrayInterface(const CZylImage& image);

// A new REAL32 image from an object with a numpy array interface, planar or,
// with `interleaved`, of shape (height, width, planes); null for the cases
// the module answers None. Throws the module's RuntimeError texts.
LUMIVEX_PYTHON_EXPORT std::shared_ptr<CZylImage> ImageFromArray(const pybind11::object& array, bool interleaved);

}  // namespace lumivex
