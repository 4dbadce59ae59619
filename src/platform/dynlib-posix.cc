// dynlib-posix.cc - shared libraries through dlopen
#include "platform/dynlib.h"

#include <cstdio>
#include <dlfcn.h>

namespace {

char gDynLibError[512] = "";                // the last dlerror() text
const PlatformDynLib *gDynLibFake = nullptr;  // tests' in-process loader

DynLib *RealOpen(const char *path) {
    dlerror();
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "");
    }
    return static_cast<DynLib *>(h);
}

void *RealSymbol(DynLib *lib, const char *name) {
    dlerror();
    void *sym = dlsym(lib, name);
    if (!sym) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "symbol not found");
    }
    return sym;
}

bool RealClose(DynLib *lib) {
    if (!lib) return false;
    if (dlclose(lib) != 0) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "");
        return false;
    }
    return true;
}

}  // namespace

DynLib *DynLibOpen(const char *path) {
    return gDynLibFake && gDynLibFake->open ? gDynLibFake->open(path) : RealOpen(path);
}

void *DynLibSymbol(DynLib *lib, const char *name) {
    return gDynLibFake && gDynLibFake->symbol ? gDynLibFake->symbol(lib, name) : RealSymbol(lib, name);
}

bool DynLibClose(DynLib *lib) {
    return gDynLibFake && gDynLibFake->close ? gDynLibFake->close(lib) : RealClose(lib);
}

const char *DynLibError() {
    return gDynLibFake && gDynLibFake->error ? gDynLibFake->error() : gDynLibError;
}

void PlatformSetDynLib(const PlatformDynLib *loader) { gDynLibFake = loader; }
