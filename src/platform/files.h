// files.h - temporary files, delete, rename, existence
#pragma once

#include <cstddef>
#include <cstdio>

// Creates a new file with a unique name that starts with "kavel" in the current
// directory, opened for update ("w+"). Stores its name in `name`. Returns null
// when no file could be created.
FILE *CreateTempLogFile(char *name, size_t size);

// True when a file of that name exists.
bool FileExists(const char *path);

// Deletes the file; true on success.
bool FileDelete(const char *path);

// Renames `from` to `to`, replacing `to` if it exists; true on success.
bool FileRename(const char *from, const char *to);
