// screen_cells.cc - the tests' screen buffer of character cells
#include "tests/support/screen_cells.h"

#include <algorithm>

// Holds characters and attributes in two row-major vectors of equal length, so one index finds
// both halves of a cell: with 80 columns, x 5 of row 2 is 165. Reads and single-cell writes check
// the coordinates before they use an index. Filling and scrolling work on the whole vectors and
// keep their length.
ScreenCells::ScreenCells(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<size_t>(columns) * static_cast<size_t>(rows), ' '),
      attributes_(cells_.size(), 7) {}

char ScreenCells::Cell(int x, int y) const { return Inside(x, y) ? cells_[At(x, y)] : 0; }

uint8_t ScreenCells::Attribute(int x, int y) const { return Inside(x, y) ? attributes_[At(x, y)] : 0; }

std::string ScreenCells::Row(int y) const {
    if (!Inside(0, y)) return "";
    std::string row(cells_.begin() + static_cast<long>(At(0, y)), cells_.begin() + static_cast<long>(At(0, y + 1)));
    // In a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

void ScreenCells::Set(int x, int y, char c, uint8_t attribute) {
    if (!Inside(x, y)) return;
    cells_[At(x, y)] = c;
    attributes_[At(x, y)] = attribute;
}

void ScreenCells::Fill(uint8_t attribute) {
    std::fill(cells_.begin(), cells_.end(), ' ');
    std::fill(attributes_.begin(), attributes_.end(), attribute);
}

void ScreenCells::ScrollUp(uint8_t attribute) {
    const long width = columns_;
    // Dropping one width of cells moves the later rows up; the append below restores the size that
    // Inside() relies on.
    cells_.erase(cells_.begin(), cells_.begin() + width);
    cells_.insert(cells_.end(), static_cast<size_t>(width), ' ');
    attributes_.erase(attributes_.begin(), attributes_.begin() + width);
    attributes_.insert(attributes_.end(), static_cast<size_t>(width), attribute);
}
