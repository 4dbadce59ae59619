// system.h - what the tests need of the operating system, written once for every system
//
// A fresh temporary folder, an environment variable changed for the length
// of a test, and another program of the build run to its end. The POSIX and
// the Windows build run the same tests through these.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A new empty folder in the system's temporary folder whose name starts with
// `prefix` and a dash; "" when none can be made. The caller removes it.
std::string MakeTempFolder(const char *prefix);

// Sets the environment variable `name` to `value` (null: removes it) for as
// long as the object lives, then puts back what was there before.
class ScopedEnv {
  public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;  // empty: the variable was not set
};

// Runs `program` with `args`, each passed as one argument whatever it holds,
// with standard output and standard error into the file `output`, and waits
// for it to end. Returns its exit code; -1 when it could not be started or
// did not end by itself.
int RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &output);

// Makes a FIFO (named pipe) at `path`; 0 on success, -1 where the system has
// none in its file system (Windows).
int MakeFifo(const char *path);

// What kavel leaves beside each log: its results file, the log's name
// without ".log" and with ".json". `logs` and their results files, sorted.
std::vector<std::string> WithResults(std::vector<std::string> logs);
// `files` without the results files (*.json), in their order.
std::vector<std::string> WithoutResults(const std::vector<std::string> &files);

// The whole file `path` as it is ("" when it cannot be read).
std::string FileText(const std::string &path);
