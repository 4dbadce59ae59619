// files-posix.cc - temporary log files, delete, rename on POSIX
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

FILE *CreateTempLogFile(char *name, size_t size) {
    char pattern[] = "kavelXXXXXX";
    if (size < sizeof pattern) return nullptr;
    int fd = mkstemp(pattern);  // unique, created with mode 0600, in the current directory
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "w+");
    if (!f) {
        close(fd);
        unlink(pattern);
        return nullptr;
    }
    snprintf(name, size, "%s", pattern);
    return f;
}

FILE *CreateNewFile(const char *path, bool *existed) {
    *existed = false;
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        *existed = errno == EEXIST;
        return nullptr;
    }
    FILE *f = fdopen(fd, "w+");
    if (!f) close(fd);
    return f;
}

bool FileExists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

bool FileDelete(const char *path) { return unlink(path) == 0; }

bool FileRename(const char *from, const char *to) { return rename(from, to) == 0; }

bool FileRenameNew(const char *from, const char *to, bool *existed) {
    *existed = false;
    // A hard link is made only under a free name, in one step; the old name
    // then goes. A file system without hard links gets the plain rename
    // after a look at the name.
    if (link(from, to) == 0) return unlink(from) == 0;
    if (errno == EEXIST) {
        *existed = true;
        return false;
    }
    if (FileExists(to)) {
        *existed = true;
        return false;
    }
    return rename(from, to) == 0;
}

FILE *OpenRegularFileForReading(const char *path, bool *notRegular) {
    *notRegular = false;
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *notRegular = true;
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "r");
    if (!f) close(fd);
    return f;
}
