/*
 * Keeps one process-wide pointer to the dialog host, stored and loaded atomically; it is null
 * until set and isn't deleted here.
 */
#include "qordcm/ShiftDialogs.h"

#include <atomic>

namespace lumivex {
namespace {
std::atomic<ShiftDialogHost*> g_host{nullptr};
}

ShiftDialogHost::~ShiftDialogHost() = default;

void SetShiftDialogHost(ShiftDialogHost* host) { g_host.store(host); }
ShiftDialogHost* GetShiftDialogHost() { return g_host.load(); }

}  // namespace lumivex
