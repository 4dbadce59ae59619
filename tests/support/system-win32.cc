// system-win32.cc - run a program of the build through CreateProcess
//
// No shell in between: the command line is quoted the way the C library of
// the started program splits it again (CommandLineToArgvW's rules), so every
// argument arrives as it was given.
#include <windows.h>

#include "tests/support/system.h"

namespace {

// One argument as it must appear on a command line.
std::string Quote(const std::string &arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (size_t i = 0;; i++) {
        size_t backslashes = 0;
        for (; i < arg.size() && arg[i] == '\\'; i++) backslashes++;
        if (i == arg.size()) {
            out.append(backslashes * 2, '\\');  // they stand before the closing quote
            break;
        }
        if (arg[i] == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        out += arg[i];
    }
    return out + "\"";
}

// A handle closed when it goes out of scope.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    }
};

}  // namespace

int RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &output) {
    std::string line = Quote(program);
    for (const std::string &a : args) line += " " + Quote(a);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    Handle out;
    out.h = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out.h == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.h;
    startup.hStdError = out.h;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    Handle thread, child;
    thread.h = process.hThread;
    child.h = process.hProcess;
    DWORD code = 0;
    if (WaitForSingleObject(child.h, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(child.h, &code)) return -1;
    return static_cast<int>(code);
}

int MakeFifo(const char *) { return -1; }
