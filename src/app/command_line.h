// command_line.h - kavel's options: --help, --version, --operator FILE, --log-dir DIR
#pragma once

// What the command line asks for.
struct CommandLine {
    const char *OperatorFile = nullptr;  // --operator FILE: the prompts' answers come from its rules
    const char *LogDir = nullptr;        // --log-dir DIR: where the logs and results are written
};

// The exit code of a command line that is wrong (an unknown option, a
// missing value, a log folder that is not there, a rule file that cannot be
// read): nothing has run.
constexpr int EXIT_USAGE = 3;

// Reads the options into `*out`. Returns -1 when kavel is to run; otherwise
// the exit code to end with at once (0 after --help or --version, which
// print their text; EXIT_USAGE after an error, printed with the usage).
int ReadCommandLine(int argc, char **argv, CommandLine *out);

// Puts the options into effect before the program starts: loads the rule
// file, remembers the folder kavel was started in (rule commands run there,
// kavel_config.ini is read there) and makes the log folder the current one.
// Returns -1 when kavel is to run, EXIT_USAGE after printing what is wrong.
int ApplyCommandLine(const CommandLine &options);
