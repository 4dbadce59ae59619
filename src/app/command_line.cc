// command_line.cc - kavel's options and their usage text
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "log/operator.h"
#include "log/version.h"
#include "platform/command.h"

namespace {

const char kUsage[] =
    "usage: kavel [--operator FILE] [--log-dir DIR]\n"
    "       kavel --help | --version\n"
    "\n"
    "kavel tests a vehicle's OBD-II through a J2534 pass-thru interface; it asks its\n"
    "questions on the console and writes a log and a JSON results file.\n"
    "\n"
    "  --operator FILE  answer every question and prompt from the rules in FILE (JSON;\n"
    "                   the README describes it), running a rule's command first\n"
    "  --log-dir DIR    write the logs and results in DIR (default: the working folder;\n"
    "                   kavel_config.ini is still read from the working folder)\n"
    "  --help           this text\n"
    "  --version        the version of the log's build line and this build's identification\n"
    "\n"
    "Exit codes: 0 passed (or E at the menu), 2 failed, 3 a wrong command line,\n"
    "4 incomplete or ended by the operator, 5 no operator rule answers a prompt,\n"
    "6 an operator rule's command failed, 32 Ctrl-C or termination,\n"
    "64 the dynamic tests were already complete.\n";

// Takes the message in two pieces so that a caller can append the offending argument. The result
// is the exit code, ready to be returned by ReadCommandLine.
int Usage(const char *problem, const char *what) {
    fprintf(stderr, "kavel: %s%s\n%s", problem, what, kUsage);
    return EXIT_USAGE;
}

// "--name VALUE" or "--name=VALUE": the value, advancing `i`; null when this
// is not the option; "" when its value is missing.
const char *Option(int argc, char **argv, int *i, const char *name) {
    const size_t n = strlen(name);
    // Only the prefix is compared here; the character after it decides. "--log-dirs" passes this
    // test for "--log-dir" but is turned away below because 's' follows.
    if (strncmp(argv[*i], name, n) != 0) return nullptr;
    if (argv[*i][n] == '=') return argv[*i] + n + 1;
    if (argv[*i][n] != '\0') return nullptr;
    if (*i + 1 >= argc) return "";
    // Stepping `i` keeps the caller's loop from reading the value as an option. The next argument
    // is taken whatever it looks like, even with a leading dash.
    return argv[++*i];
}

}  // namespace

// Arguments take effect from left to right: the first error, --help or --version ends the reading,
// and a repeated option keeps its last value. The stored strings point into argv and are not
// copied.
int ReadCommandLine(int argc, char **argv, CommandLine *out) {
    *out = CommandLine();
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *v;
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (!strcmp(arg, "--version")) {
            printf("kavel %s (%s Build Revision %s, Build Date: %s)\nbuild %s\n", KAVEL_VERSION, KAVEL_PRODUCT,
                   KAVEL_VERSION, KAVEL_BUILD_DATE, KavelBuildId());
            return 0;
        }
        // Null lets the chain go on to the next option, while an empty value enters the branch and
        // is reported there.
        if ((v = Option(argc, argv, &i, "--operator"))) {
            if (!*v) return Usage("--operator needs a rule file", "");
            out->OperatorFile = v;
        } else if ((v = Option(argc, argv, &i, "--log-dir"))) {
            if (!*v) return Usage("--log-dir needs a folder", "");
            out->LogDir = v;
        } else if (arg[0] == '-') {
            return Usage("unknown option ", arg);
        } else {
            return Usage("kavel takes no argument: ", arg);
        }
    }
    return -1;
}

int ApplyCommandLine(const CommandLine &options) {
    char start[OPERATOR_FOLDER_SIZE];
    // Has to be read before the folder changes below, since both saved folders are copies of it.
    // It is left empty when the platform cannot tell.
    if (!PlatformCurrentFolder(start, sizeof start)) start[0] = '\0';
    if (options.OperatorFile) {
        std::string error;
        // Loaded while the starting folder is still current, so a relative rule file path does not
        // depend on --log-dir.
        if (!LoadOperatorRules(options.OperatorFile, &error)) {
            fprintf(stderr, "kavel: the operator rule file %s: %s\n", options.OperatorFile, error.c_str());
            return EXIT_USAGE;
        }
        snprintf(gOperatorCommandFolder, sizeof gOperatorCommandFolder, "%s", start);
    }
    if (options.LogDir) {
        // Changes the folder of the whole process, so relative paths opened later resolve in the
        // log folder.
        if (!PlatformChangeFolder(options.LogDir)) {
            fprintf(stderr, "kavel: --log-dir %s: not a folder kavel can enter\n", options.LogDir);
            return EXIT_USAGE;
        }
        // Set only after the change succeeded; without --log-dir it is left alone, as the current
        // folder is still the starting one.
        snprintf(gConfigFolder, sizeof gConfigFolder, "%s", start);
    }
    return -1;
}
