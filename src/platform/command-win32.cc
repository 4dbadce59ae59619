// command-win32.cc - run another program with CreateProcess, and the working folder
#include "platform/command.h"

#include <windows.h>

#include <string>

namespace {

// One argument as the C runtime's command-line parser reads it back: quoted
// when it holds a blank or a quote (or is empty), its quotes escaped, and the
// backslashes before a quote or the closing quote doubled.
void AppendArgument(std::string &line, const char *arg) {
    const std::string a = arg;
    if (!line.empty()) line += ' ';
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += a;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        if (c == '"') line.append(backslashes * 2 + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

int PlatformRunCommand(const char *const *argv, const char *folder) {
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    std::string line;
    for (const char *const *a = argv; *a; a++) AppendArgument(line, *a);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE null = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                              nullptr);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = null;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    // No application name: Windows finds argv[0] the way a command prompt does (adding .exe, then PATH).
    const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, folder, &start, &process);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return got ? static_cast<int>(code) : -1;
}

bool PlatformCurrentFolder(char *buf, size_t size) {
    if (size == 0) return false;
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buf);
    return n > 0 && n < size;
}

bool PlatformChangeFolder(const char *folder) { return folder && folder[0] && SetCurrentDirectoryA(folder) != 0; }
