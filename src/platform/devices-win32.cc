// devices-win32.cc - pass-thru devices from the registry, as every J2534 application finds them
//
// A vendor's installer registers each device as a subkey of
// HKEY_LOCAL_MACHINE\Software\PassThruSupport.04.04 with the values Name and
// FunctionLibrary (strings) and one DWORD per protocol (CAN, ISO9141, ...).
// kavel is a 32-bit program, so Windows shows it the 32-bit view of the
// registry (Software\WOW6432Node on a 64-bit Windows), where the installers of
// 32-bit J2534 libraries write.
#include "platform/devices.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD DEVICE_KEY_NAME_SIZE = 240;  // characters of a device key's name, with the terminator

// An open registry key, closed when it goes out of scope.
struct RegKey {
    HKEY key = nullptr;
    RegKey() = default;
    RegKey(const RegKey &) = delete;
    RegKey &operator=(const RegKey &) = delete;
    ~RegKey() {
        if (key) RegCloseKey(key);
    }
    bool Open(HKEY parent, const char *name) {
        return RegOpenKeyExA(parent, name, 0, KEY_READ, &key) == ERROR_SUCCESS;
    }
};

// Reads the string value `name` whole; false when there is none or it is not
// a string. *holdsNul tells whether a NUL stands inside the text (the text is
// then cut there).
bool ReadText(HKEY key, const char *name, std::string *text, bool *holdsNul = nullptr) {
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::vector<char> buf(bytes + 1, '\0');  // a stored value need not be terminated
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &bytes) != ERROR_SUCCESS)
        return false;
    std::string whole(buf.data(), bytes);
    while (!whole.empty() && whole.back() == '\0') whole.pop_back();
    if (holdsNul) *holdsNul = whole.find('\0') != std::string::npos;
    *text = buf.data();
    return true;
}

// Reads the DWORD value `name`; false when there is none.
bool ReadFlag(HKEY key, const char *name, uint32_t *value) {
    DWORD type = 0, data = 0, bytes = sizeof data;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&data), &bytes);
    if (r != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof data) return false;
    *value = data;
    return true;
}

// Reads one device key into `d`.
void ReadDeviceKey(HKEY key, const char *keyName, PlatformDevice &d) {
    d = PlatformDevice{};
    d.Usable = true;
    d.LongSize = 4;  // Windows' unsigned long
    snprintf(d.Source, sizeof d.Source, "HKEY_LOCAL_MACHINE\\Software\\PassThruSupport.04.04\\%s", keyName);

    // A display name that is too long is only cut; a library path that is
    // too long is not loaded at all, since a cut path names another file.
    std::string text;
    d.HasName = ReadText(key, "Name", &text);
    if (d.HasName) snprintf(d.Name, sizeof d.Name, "%s", text.c_str());
    for (int i = 0; i < DEVICE_PROTOCOL_COUNT; i++)
        d.HasProtocol[i] = ReadFlag(key, kDeviceProtocolNames[i], &d.Protocol[i]);
    bool holdsNul = false;
    if (ReadText(key, "FunctionLibrary", &text, &holdsNul)) {
        if (holdsNul) {
            // A cut path would name another file.
            d.Usable = false;
            snprintf(d.Problem, sizeof d.Problem, "FunctionLibrary holds a NUL character");
        } else if (text.size() >= DEVICE_TEXT_SIZE) {
            d.Usable = false;
            snprintf(d.Problem, sizeof d.Problem, "FunctionLibrary is longer than %d characters",
                     static_cast<int>(DEVICE_TEXT_SIZE - 1));
        } else {
            d.HasLibrary = true;
            snprintf(d.Library, sizeof d.Library, "%s", text.c_str());
        }
    }
}

}  // namespace

DeviceListResult PlatformListDevices(PlatformDevice *out, int max, int *count, int *leftOut,
                                     void (*skipped)(const PlatformDevice &, int usableBefore), char *where, size_t whereSize) {
    *count = 0;
    *leftOut = 0;
    if (whereSize > 0) where[0] = '\0';  // the registry needs no explanation on Windows
    RegKey software, passThru;
    if (!software.Open(HKEY_LOCAL_MACHINE, "Software")) return DEVICES_NO_SOFTWARE_KEY;
    if (!passThru.Open(software.key, "PassThruSupport.04.04")) return DEVICES_NO_PASSTHRU_KEY;

    for (DWORD i = 0;; i++) {
        char name[DEVICE_KEY_NAME_SIZE];
        DWORD nameSize = DEVICE_KEY_NAME_SIZE;
        if (RegEnumKeyExA(passThru.key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;  // the end of the list
        RegKey device;
        if (!device.Open(passThru.key, name)) break;
        PlatformDevice d;
        ReadDeviceKey(device.key, name, d);
        if (!d.Usable) {
            if (skipped) skipped(d, *count + *leftOut);
        } else if (*count < max) {
            out[(*count)++] = d;
        } else {
            (*leftOut)++;
        }
    }
    return DEVICES_OK;
}

// The registry FAILURE names the key; the vendor's installer writes it.
void PlatformNoDeviceHint(const char *, char *out, size_t size) {
    if (size > 0) out[0] = '\0';
}
