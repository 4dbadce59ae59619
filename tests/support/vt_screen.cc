// vt_screen.cc - the tests' small ANSI terminal
#include "tests/support/vt_screen.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// ANSI colour number (bit 0 red, 1 green, 2 blue) to a console nibble (bit 2 red, 1 green, 0 blue).
uint8_t Nibble(int ansi) {
    // Green is bit 1 in both orders and passes through, while red and blue swap places: yellow, 3,
    // gives 4 | 2 = 6, and blue, 4, gives 1.
    return static_cast<uint8_t>(((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0));
}

// An empty field counts as 0, so ";5" gives {0, 5}. The list is never empty, so callers may read
// its first number unchecked.
std::vector<int> Numbers(const std::string &params) {
    std::vector<int> out;
    std::stringstream ss(params);
    std::string part;
    while (std::getline(ss, part, ';')) out.push_back(part.empty() ? 0 : atoi(part.c_str()));
    if (out.empty()) out.push_back(0);
    return out;
}

}  // namespace

VtScreen::VtScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(columns, rows) {}

// `pending_` outlives the call, so a sequence split between two calls is still put together; while
// it is empty, bytes other than ESC go straight to Put.
void VtScreen::Feed(const std::string &bytes) {
    for (char c : bytes) {
        if (pending_.empty()) {
            if (c == 0x1B)
                pending_ = c;
            else
                Put(c);
            continue;
        }
        pending_ += c;
        if (pending_.size() == 2) {
            if (c == '7' || c == '8') {  // save, restore the cursor
                if (c == '7') {
                    savedX_ = x_;
                    savedY_ = y_;
                } else {
                    x_ = savedX_;
                    y_ = savedY_;
                }
                pending_.clear();
            } else if (c != '[') {
                pending_.clear();  // a sequence this terminal does not keep
            }
            continue;
        }
        if (c >= 0x40 && c <= 0x7E) {  // the final byte of ESC [ ...
            // Cuts off ESC [ and the final byte: for ESC [ 2 J the size is 4, and substr(2, 1)
            // leaves "2".
            Sequence(c, pending_.substr(2, pending_.size() - 3));
            pending_.clear();
        }
    }
}

void VtScreen::Put(char c) {
    if (c == '\r') {
        x_ = 0;
        return;
    }
    if (c == '\n') {
        y_++;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
        // `x_` may rest at `columns_` after a full row. Wrapping only at the next printable
        // character lets a CR still return to the start of the same row.
        if (x_ == columns_) {  // a full row wraps before the next character
            x_ = 0;
            y_++;
        }
        if (y_ == rows_) y_ = rows_ - 1;
        cells_.Set(x_, y_, c, attribute_);
        x_++;
        return;
    } else {
        return;  // the bell and other controls show nothing
    }
    if (y_ == rows_) {  // scroll up one row
        cells_.ScrollUp(attribute_);
        y_ = rows_ - 1;
    }
}

void VtScreen::Sequence(char final, const std::string &params) {
    if (!params.empty() && params[0] == '?') return;  // private modes
    std::vector<int> n = Numbers(params);
    switch (final) {
    case 'H':
    case 'f':
        // Positions count from 1, and a missing one or 0 means 1, so ESC [ H goes to cell 0, 0;
        // clamp keeps larger ones on the screen.
        y_ = std::clamp((n[0] ? n[0] : 1) - 1, 0, rows_ - 1);
        x_ = std::clamp((n.size() > 1 && n[1] ? n[1] : 1) - 1, 0, columns_ - 1);
        break;
    case 'J':
        if (n[0] == 2) cells_.Fill(attribute_);
        break;
    case 'm':
        Sgr(params);
        break;
    case 'n':
        if (n[0] == 6) cursorRequests_++;
        break;
    default:
        break;
    }
}

void VtScreen::Sgr(const std::string &params) {
    // Codes apply from left to right; a colour changes one nibble and keeps the other, while 0
    // resets both. Starting from 7, "91;44" first gives 4 | 8 = 0x0C, then adds 1 << 4 as
    // background: 0x1C.
    for (int v : Numbers(params)) {
        if (v == 0)
            attribute_ = 7;
        else if (v >= 30 && v <= 37)
            attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | Nibble(v - 30));
        else if (v >= 90 && v <= 97)
            attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | Nibble(v - 90) | 8);
        else if (v >= 40 && v <= 47)
            attribute_ = static_cast<uint8_t>((attribute_ & 0x0F) | Nibble(v - 40) << 4);
        else if (v >= 100 && v <= 107)
            attribute_ = static_cast<uint8_t>((attribute_ & 0x0F) | (Nibble(v - 100) | 8) << 4);
    }
}
