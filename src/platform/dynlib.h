// dynlib.h - load a shared library by path, look up entry points, unload
#pragma once

struct DynLib;  // an opened library

// Loads the library at `path`. Returns null on failure; DynLibError() then says why.
DynLib *DynLibOpen(const char *path);

// The address of the exported symbol with exactly this (undecorated) name, or null
// (DynLibError() says why).
void *DynLibSymbol(DynLib *lib, const char *name);

// Unloads the library. Returns true on success.
bool DynLibClose(DynLib *lib);

// The operating system's text for the last failure of the functions above
// ("" when it has none). Valid until the next call.
const char *DynLibError();

// A replacement loader for tests: binds "libraries" that live in the test
// binary itself (the in-process simulated vehicle). A null member falls back
// to the real loader.
struct PlatformDynLib {
    DynLib *(*open)(const char *path);
    void *(*symbol)(DynLib *lib, const char *name);
    bool (*close)(DynLib *lib);
    const char *(*error)();
};

// Installs `loader` for every later call; null restores the real loader.
void PlatformSetDynLib(const PlatformDynLib *loader);
