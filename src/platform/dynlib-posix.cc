// dynlib-posix.cc - shared libraries through dlopen
#include <cstdio>
#include <dlfcn.h>

#include "platform/native.h"

namespace {

char gDynLibError[512] = "";  // the last dlerror() text

}  // namespace

DynLib *NativeDynLibOpen(const char *path) {
    // Clears any error left from earlier, so that the text read after a failure belongs to this
    // dlopen.
    dlerror();
    // RTLD_NOW binds every undefined symbol here, so a missing dependency fails the open instead
    // of a later call.
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "");
    }
    return static_cast<DynLib *>(h);
}

void *NativeDynLibSymbol(DynLib *lib, const char *name) {
    dlerror();
    void *sym = dlsym(lib, name);
    if (!sym) {
        const char *e = dlerror();
        // dlsym can return null without an error, when the symbol's own value is null; the fixed
        // text covers that.
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "symbol not found");
    }
    return sym;
}

bool NativeDynLibClose(DynLib *lib) {
    if (!lib) return false;
    if (dlclose(lib) != 0) {
        const char *e = dlerror();
        snprintf(gDynLibError, sizeof gDynLibError, "%s", e ? e : "");
        return false;
    }
    return true;
}

const char *NativeDynLibError() { return gDynLibError; }
