// files.h - temporary files, checked writes, delete, rename, existence
#pragma once

#include <cstddef>
#include <cstdio>

// Creates a new file with a unique name that starts with "kavel" in the current
// directory, opened for update ("w+"). Stores its name in `name`. Returns null
// when no file could be created.
FILE *CreateTempLogFile(char *name, size_t size);

// Creates the file `path` for update ("w+") only if no file of that name
// exists, in one step, so that an existing file is never overwritten. Returns
// null on failure; `*existed` tells whether the name was taken.
FILE *CreateNewFile(const char *path, bool *existed);

// True when a file of that name exists.
bool FileExists(const char *path);

// Deletes the file; true on success.
bool FileDelete(const char *path);

// Renames `from` to `to`, replacing `to` if it exists; true on success.
bool FileRename(const char *from, const char *to);

// Renames `from` to `to` only when no file of that name exists, so that no
// file is ever replaced. False on failure; `*existed` tells whether the name
// was taken.
bool FileRenameNew(const char *from, const char *to, bool *existed);

// Appends `size` bytes to `file` and flushes them to the system. True when
// every byte got there; otherwise false with the system's reason ("No space
// left on device") in `why`. What was written before stays in the file.
bool FileAppend(FILE *file, const char *data, size_t size, char *why, size_t whySize);

// Closes `file`. False when the last of its data could not be written, with
// the system's reason in `why`; the file is closed either way.
bool FileClose(FILE *file, char *why, size_t whySize);

// Tests: a fault in front of FileAppend and FileClose (a full disk, a medium
// gone). Before each call `error` is asked with the file and the bytes to be
// written (null and 0 for a close): 0 lets the call go to the system, any
// other value is the errno value the call fails with, without writing
// anything (a close still closes). A null member or record removes the fault.
struct PlatformFileFault {
    int (*error)(FILE *file, const char *data, size_t size);
};
void PlatformSetFileFault(const PlatformFileFault *fault);

// Opens `path` for reading in text mode only when it is a regular file, so
// that a FIFO or a device of that name can never make the open wait. Null
// when it cannot be opened; `*notRegular` then tells whether something other
// than a regular file has that name.
FILE *OpenRegularFileForReading(const char *path, bool *notRegular);
