// install-win32.cc - the simulated device as a registry key, the way a vendor's installer registers its DLL
//
// kavel-sim.exe is a 32-bit program like kavel.exe, and both are told
// KEY_WOW64_32KEY besides, so the key lands in the 32-bit view that kavel
// reads (Software\WOW6432Node on a 64-bit Windows). Writing below
// HKEY_LOCAL_MACHINE takes an administrator on Windows.
#include <windows.h>

#include <filesystem>
#include <utility>

#include "platform/devices.h"
#include "sim/install.h"

namespace fs = std::filesystem;

const SimDeviceEntry kSimDevices[] = {
    {"kavel-sim", 4, SIM_DEVICE_NAME, KAVEL_SIM_LIBRARY},
};
const int kSimDeviceCount = sizeof kSimDevices / sizeof kSimDevices[0];

namespace {

constexpr const char *PASSTHRU_KEY = "Software\\PassThruSupport.04.04";

std::string KeyPath(const SimDeviceEntry &d) { return std::string(PASSTHRU_KEY) + "\\" + d.Entry; }

// The registry functions return their error code instead of setting GetLastError.
std::string Failure(LONG code) { return "Windows error " + std::to_string(code); }

}  // namespace

bool SimInstallEntry(const SimDeviceEntry &d, std::string *where, std::string *error) {
    std::string path = KeyPath(d);
    *where = "HKEY_LOCAL_MACHINE\\" + path;
    HKEY key = nullptr;
    LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                             nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) {
        *error = *where + ": cannot be written (" + Failure(r) +
                 (r == ERROR_ACCESS_DENIED ? "; run kavel-sim install as an administrator)" : ")");
        return false;
    }
    std::string library = fs::absolute(d.Library).string();
    const std::pair<const char *, std::string> texts[] = {{"Name", d.Name}, {"FunctionLibrary", library}};
    for (const auto &[name, value] : texts)
        if (r == ERROR_SUCCESS)
            r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
    const DWORD supported = 1;
    for (const char *p : kDeviceProtocolNames)
        if (r == ERROR_SUCCESS)
            r = RegSetValueExA(key, p, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&supported), sizeof supported);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) *error = *where + ": a value cannot be written (" + Failure(r) + ")";
    return r == ERROR_SUCCESS;
}

bool SimRemoveEntry(const SimDeviceEntry &d, std::string *where) {
    *where = "HKEY_LOCAL_MACHINE\\" + KeyPath(d);
    return RegDeleteKeyExA(HKEY_LOCAL_MACHINE, KeyPath(d).c_str(), KEY_WOW64_32KEY, 0) == ERROR_SUCCESS;
}
