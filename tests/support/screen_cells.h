// screen_cells.h - a screen buffer of character cells and their attributes, for the tests' console and terminal
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Columns x rows cells, each a character and a console text attribute.
// Cells outside the buffer read as 0 and are never written.
class ScreenCells {
  public:
    ScreenCells(int columns, int rows);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    char Cell(int x, int y) const;
    uint8_t Attribute(int x, int y) const;
    std::string Row(int y) const;  // without its trailing blanks

    void Set(int x, int y, char c, uint8_t attribute);
    void Fill(uint8_t attribute);      // every cell blank in `attribute`
    void ScrollUp(uint8_t attribute);  // the first row goes, a blank row comes at the bottom

  private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < columns_ && y < rows_; }
    size_t At(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(columns_) + static_cast<size_t>(x);
    }

    int columns_, rows_;
    std::vector<char> cells_;
    std::vector<uint8_t> attributes_;
};
