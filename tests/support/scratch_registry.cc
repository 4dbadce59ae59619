// scratch_registry.cc - a scratch HKEY_LOCAL_MACHINE for the Windows tests
#include "tests/support/scratch_registry.h"

#include <gtest/gtest.h>

#include <cstdio>

// Points a predefined key at a per-process key on construction and undoes that in the opposite
// order, so the override is gone before its target is closed and deleted.
ScratchRegistry::ScratchRegistry() {
    snprintf(scratchName_, sizeof scratchName_, "Software\\kavel-test-%lu",
             static_cast<unsigned long>(GetCurrentProcessId()));
    // An earlier run with the same process id may have ended without its destructor and left keys
    // here.
    RegDeleteTreeA(HKEY_CURRENT_USER, scratchName_);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratchName_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch_,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, scratch_), ERROR_SUCCESS);
}

ScratchRegistry::~ScratchRegistry() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(scratch_);
    RegDeleteTreeA(HKEY_CURRENT_USER, scratchName_);
}
