// files.h - temporary files, delete, rename, existence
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

// Opens `path` for reading in text mode only when it is a regular file, so
// that a FIFO or a device of that name can never make the open wait. Null
// when it cannot be opened; `*notRegular` then tells whether something other
// than a regular file has that name.
FILE *OpenRegularFileForReading(const char *path, bool *notRegular);

// The same for update ("r+": read from the start, write after a seek): an
// existing regular file is opened, never created or truncated.
FILE *OpenRegularFileForUpdate(const char *path, bool *notRegular);
