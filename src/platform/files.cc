// files.cc - the checked writes of the log files, behind the tests' fault
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<const PlatformFileFault *> gFileFault{nullptr};  // set by tests, null = no fault

// The error the installed fault gives this call of `file`, 0 for none.
int InjectedError(FILE *file, const char *data, size_t size) {
    const PlatformFileFault *f = gFileFault.load();
    return f && f->error ? f->error(file, data, size) : 0;
}

bool Failed(int error, char *why, size_t whySize) {
    if (whySize > 0) snprintf(why, whySize, "%s", strerror(error ? error : EIO));
    return false;
}

}  // namespace

bool FileAppend(FILE *file, const char *data, size_t size, char *why, size_t whySize) {
    if (int error = InjectedError(file, data, size)) return Failed(error, why, whySize);
    errno = 0;
    // A write that the buffer takes can still fail when the buffer goes to
    // the system: only a successful flush means the bytes are in the file.
    if (fwrite(data, 1, size, file) != size || fflush(file) != 0) return Failed(errno, why, whySize);
    return true;
}

bool FileClose(FILE *file, char *why, size_t whySize) {
    if (int error = InjectedError(file, nullptr, 0)) {
        fclose(file);
        return Failed(error, why, whySize);
    }
    errno = 0;
    if (fclose(file) != 0) return Failed(errno, why, whySize);
    return true;
}

void PlatformSetFileFault(const PlatformFileFault *fault) { gFileFault.store(fault); }
