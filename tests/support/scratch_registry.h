// scratch_registry.h - Windows tests: HKEY_LOCAL_MACHINE replaced by a fresh scratch key of their own
#pragma once

#include <windows.h>

// For as long as the object lives, HKEY_LOCAL_MACHINE is, for this process
// only, a fresh scratch key under HKEY_CURRENT_USER, so that tests never see
// or touch the machine's devices. Keys and values are written below it as
// the vendors' installers write them below HKEY_LOCAL_MACHINE.
class ScratchRegistry {
  public:
    ScratchRegistry();
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry &) = delete;
    ScratchRegistry &operator=(const ScratchRegistry &) = delete;

    // The scratch key, where HKEY_LOCAL_MACHINE points now.
    HKEY Key() const { return scratch_; }

  private:
    char scratchName_[64];
    HKEY scratch_ = nullptr;
};
