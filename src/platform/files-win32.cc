// files-win32.cc - temporary log files, delete, rename on Windows
//
// Files are opened through the C library in text mode, the Windows way, so
// that the logs have CR LF line ends and open in any editor.
#include "platform/files.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

constexpr int TEMP_NAME_TRIES = 1000;  // names tried before CreateTempLogFile gives up

// Opens `path` for update only when no file of that name exists (one step, so
// two programs can never both get it). Null on failure, with errno set.
FILE *OpenNew(const char *path) {
    int fd = _open(path, _O_RDWR | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE *f = _fdopen(fd, "w+");
    if (!f) {
        int saved = errno;
        _close(fd);
        DeleteFileA(path);
        errno = saved;
    }
    return f;
}

}  // namespace

FILE *CreateTempLogFile(char *name, size_t size) {
    // "kavel" and six hex digits, like the POSIX "kavelXXXXXX": the start is
    // mixed from the process id and the performance counter, then the names
    // are walked until one is free.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint32_t seed = GetCurrentProcessId() * 2654435761u ^ static_cast<uint32_t>(counter.QuadPart);
    char candidate[16];
    for (int i = 0; i < TEMP_NAME_TRIES; i++) {
        snprintf(candidate, sizeof candidate, "kavel%06X", static_cast<unsigned>((seed + i * 40503u) & 0xFFFFFFu));
        if (strlen(candidate) + 1 > size) return nullptr;
        FILE *f = OpenNew(candidate);
        if (f) {
            snprintf(name, size, "%s", candidate);
            return f;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

FILE *CreateNewFile(const char *path, bool *existed) {
    *existed = false;
    FILE *f = OpenNew(path);
    if (!f) *existed = errno == EEXIST;
    return f;
}

bool FileExists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool FileDelete(const char *path) { return DeleteFileA(path) != 0; }

bool FileRename(const char *from, const char *to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }

bool FileRenameNew(const char *from, const char *to, bool *existed) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    *existed = false;
    if (MoveFileExA(from, to, 0)) return true;
    const DWORD error = GetLastError();
    *existed = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return false;
}

FILE *OpenRegularFileForReading(const char *path, bool *notRegular) {
    *notRegular = false;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        *notRegular = true;
        return nullptr;
    }
    FILE *f = fopen(path, "r");
    if (f && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
        fclose(f);
        *notRegular = true;
        return nullptr;
    }
    return f;
}
