// dynlib.cc - the library loader's test replacement in front of the system's loader
#include "platform/dynlib.h"

#include "platform/native.h"

namespace {

const PlatformDynLib *gDynLibFake = nullptr;  // tests' in-process loader

}  // namespace

DynLib *DynLibOpen(const char *path) {
    return gDynLibFake && gDynLibFake->open ? gDynLibFake->open(path) : NativeDynLibOpen(path);
}

void *DynLibSymbol(DynLib *lib, const char *name) {
    return gDynLibFake && gDynLibFake->symbol ? gDynLibFake->symbol(lib, name) : NativeDynLibSymbol(lib, name);
}

bool DynLibClose(DynLib *lib) {
    return gDynLibFake && gDynLibFake->close ? gDynLibFake->close(lib) : NativeDynLibClose(lib);
}

const char *DynLibError() {
    return gDynLibFake && gDynLibFake->error ? gDynLibFake->error() : NativeDynLibError();
}

void PlatformSetDynLib(const PlatformDynLib *loader) { gDynLibFake = loader; }
