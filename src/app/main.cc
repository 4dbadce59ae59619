// main.cc - kavel's entry point: the options, then the program; the exit code is the run's result
#include "app/command_line.h"
#include "app/run.h"

int main(int argc, char **argv) {
    CommandLine options;
    int code = ReadCommandLine(argc, argv, &options);
    if (code < 0) code = ApplyCommandLine(options);
    if (code >= 0) return code;
    return KavelMain();
}
