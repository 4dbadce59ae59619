// text_file.h - whole text files in and out, for vehicle, control, status and device files
#pragma once

#include <string>

// The whole file at `path` into `text`; false when it cannot be read.
bool SimReadTextFile(const std::string &path, std::string *text);

// Writes `text` as the file at `path` (creating its folder): a new file
// renamed over the old one, so that a reader sees the old or the new file,
// never half of one. False, with the reason in `error`, on failure.
bool SimWriteTextFile(const std::string &path, const std::string &text, std::string *error);
