// environment.h - environment variables and the user's own folder
//
// Reading a variable is getenv() on every system; changing one is not:
// POSIX has setenv, Windows' C library _putenv_s. Programs started later
// inherit what is set here.
#pragma once

// Sets the variable `name` to `value` for this process and the programs it
// starts. A null or empty `value` removes the variable (Windows cannot hold
// an empty one). Returns false when the system refuses.
bool PlatformSetEnv(const char *name, const char *value);

// The user's own folder, where per-user files of kavel's tools live: $HOME
// on POSIX, %USERPROFILE% on Windows. Null when the variable is not set or empty.
const char *PlatformUserFolder();

// The name of that variable ("HOME", "USERPROFILE"), for messages.
extern const char *const kPlatformUserFolderVariable;
