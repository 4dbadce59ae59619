// text_file.cc - read and write whole text files
#include "sim/text_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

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
    fs::rename(temp, p, ec);
    if (ec) {
        *error = path + ": " + ec.message();
        return false;
    }
    return true;
}
