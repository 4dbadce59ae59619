// dynlib-posix.cc - shared libraries through dlopen
#include "platform/dynlib.h"

#include <cstdio>
#include <dlfcn.h>

namespace {
char gDynLibError[512] = "";  // the last dlerror() text
}

DynLib *DynLibOpen(const char *path) {
    dlerror();
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "");
    }
    return static_cast<DynLib *>(h);
}

void *DynLibSymbol(DynLib *lib, const char *name) {
    dlerror();
    void *sym = dlsym(lib, name);
    if (!sym) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "symbol not found");
    }
    return sym;
}

bool DynLibClose(DynLib *lib) {
    if (!lib) return false;
    if (dlclose(lib) != 0) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "");
        return false;
    }
    return true;
}

const char *DynLibError() { return gDynLibError; }
