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
