// The block shape the settings ask for, read as every program of the
// product reads it.
#pragma once

#include "qorcim/Export.h"
#include "qorcim/VmManager.h"

namespace lumivex {

// The value AllocationPolicy of the memory manager's section: fixed-size
// blocks for 0, one block per plane for anything else and when nothing is
// stored. The value may be stored as a number (DWORD or QWORD, as the
// settings page and hand-edited files hold it) or as text ("0", "1", "yes",
// "no").
QORCIM_EXPORT CVmManager::AllocationPolicy StoredAllocationPolicy();

}  // namespace lumivex
