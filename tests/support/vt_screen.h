// vt_screen.h - a small ANSI terminal for tests: what a program's output shows, cell by cell
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/screen_cells.h"

// Takes a program's output as a terminal would and keeps the cells: text at
// the cursor in the current colours, CR, LF (the terminal's output processing
// has turned "\n" into CR LF already), ESC [ row ; col H, ESC [ 2 J, ESC [ m
// with the 16 colours, ESC 7 and ESC 8. Colours are kept as console text
// attributes (low nibble foreground, high nibble background, bit 3
// intensity, bits 2..0 red, green, blue), so that a test can compare them
// with what kavel meant to show. Other sequences are skipped.
class VtScreen {
  public:
    explicit VtScreen(int columns = 80, int rows = 24);

    // More of the program's output.
    void Feed(const std::string &bytes);

    char Cell(int x, int y) const { return cells_.Cell(x, y); }
    uint8_t Attribute(int x, int y) const { return cells_.Attribute(x, y); }
    std::string Row(int y) const { return cells_.Row(y); }  // without trailing blanks
    std::pair<int, int> Cursor() const { return {x_, y_}; }
    // How many cursor reports (ESC [ 6 n) the program asked for so far.
    int CursorRequests() const { return cursorRequests_; }

  private:
    void Put(char c);
    void Sequence(char final, const std::string &params);
    void Sgr(const std::string &params);

    int columns_, rows_;
    ScreenCells cells_;
    int x_ = 0, y_ = 0, savedX_ = 0, savedY_ = 0;
    uint8_t attribute_ = 7;
    int cursorRequests_ = 0;
    std::string pending_;  // an escape sequence not complete yet
};
