// Images whose makers write every pixel: their memory need not be cleared.
#pragma once

#include "qorcim/Export.h"

#include <memory>

namespace lumivex {

// While one lives, the blocks of the images this thread makes may hold what
// blocks freed a moment ago held, in place of zeros (new memory costs a
// fault and the system's clearing on the first write to each page). Only for
// an image whose maker writes every pixel of it before anything reads one.
// Scopes nest.
class QORCIM_EXPORT UnclearedImageScope {
public:
    UnclearedImageScope();
    ~UnclearedImageScope();
    UnclearedImageScope(const UnclearedImageScope&) = delete;
    UnclearedImageScope& operator=(const UnclearedImageScope&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace lumivex
