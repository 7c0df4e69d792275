// The exception hierarchy of the image classes.
#pragma once

#include "qorcim/Export.h"

#include <exception>
#include <new>

namespace lumivex {

// Root of the program's own exceptions.
class QORCIM_EXPORT CLumivexException : public std::exception {
public:
    const char* what() const noexcept override { return "lumivex exception"; }
};

// An allocation failure of the program's own memory (a std::bad_alloc, so that
// generic allocation handlers catch it too).
class QORCIM_EXPORT CLumivexBadAllocException : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

class QORCIM_EXPORT CImageException : public CLumivexException {
public:
    const char* what() const noexcept override { return "image exception"; }
};

// A pixel data type that an operation does not support.
class QORCIM_EXPORT CUnsupportedDataTypeError : public CImageException {
public:
    const char* what() const noexcept override { return "unsupported data type"; }
};

// A source type (the bit depth of the data an image came from) outside the
// supported list.
class QORCIM_EXPORT CUnsupportedSourceTypeError : public CImageException {
public:
    const char* what() const noexcept override { return "unsupported source type"; }
};

class QORCIM_EXPORT CVmManagerException : public CLumivexException {
public:
    const char* what() const noexcept override { return "memory manager exception"; }
};

// An image or block handle used after its memory manager has gone.
class QORCIM_EXPORT CVmManagerHandleDeletedError : public CVmManagerException {
public:
    const char* what() const noexcept override { return "memory manager handle deleted"; }
};

// Image block memory could not be obtained.
class QORCIM_EXPORT CVmMemoryAllocationError : public CLumivexBadAllocException {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

}  // namespace lumivex
