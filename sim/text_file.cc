// text_file.cc - read and write whole text files
#include "sim/text_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Windows refuses to replace a file that another program has open: the
// library reading the control file the command has just written, the
// command reading the status file. Readers hold the file for a moment only,
// so the rename is tried again for a while (real time, not the simulator's).
constexpr int RENAME_TRIES = 40;
constexpr auto RENAME_PAUSE = std::chrono::milliseconds(5);

}  // namespace

bool SimReadTextFile(const std::string &path, std::string *text) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

bool SimWriteTextFile(const std::string &path, const std::string &text, std::string *error) {
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        if (!out.flush()) {
            *error = temp + ": cannot be written";
            return false;
        }
    }
    for (int i = 0; i < RENAME_TRIES; i++) {
        if (i > 0) std::this_thread::sleep_for(RENAME_PAUSE);
        fs::rename(temp, p, ec);
        if (!ec) return true;
    }
    *error = path + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
}
