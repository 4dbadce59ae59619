// dynlib-win32.cc - DLLs through LoadLibrary and GetProcAddress
//
// Entry points are looked up by their plain names: J2534 libraries export
// PassThruOpen, not the decorated _PassThruOpen@8 of a __stdcall function.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/native.h"

namespace {

char gDynLibError[512] = "";  // the last failure: Windows' error code and text

void RememberError(const char *what) {
    DWORD code = GetLastError();
    char text[400] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
        text[--n] = '\0';
    snprintf(gDynLibError, sizeof gDynLibError, "%s: error %lu%s%s", what, static_cast<unsigned long>(code),
             n ? ": " : "", text);
}

}  // namespace

DynLib *NativeDynLibOpen(const char *path) {
    // No "cannot load" message box from Windows: kavel says so itself.
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE h = LoadLibraryA(path);
    if (!h) RememberError("LoadLibrary");
    SetErrorMode(old);
    return reinterpret_cast<DynLib *>(h);
}

void *NativeDynLibSymbol(DynLib *lib, const char *name) {
    FARPROC proc = GetProcAddress(reinterpret_cast<HMODULE>(lib), name);
    if (!proc) {
        RememberError("GetProcAddress");
        return nullptr;
    }
    void *sym;
    static_assert(sizeof sym == sizeof proc, "a function address fits an object pointer");
    memcpy(&sym, &proc, sizeof sym);
    return sym;
}

bool NativeDynLibClose(DynLib *lib) {
    if (!lib) return false;
    if (!FreeLibrary(reinterpret_cast<HMODULE>(lib))) {
        RememberError("FreeLibrary");
        return false;
    }
    return true;
}

const char *NativeDynLibError() { return gDynLibError; }
