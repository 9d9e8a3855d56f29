/*
 * Keeps the text screen and cursor in the machine's RAM and mirrors what Put writes to the host
 * through the consoleOut hook. In plain-line mode Put itself sends a line out at its line feed. On
 * a terminal Put only marks rows as dirty, and nothing is drawn until Flush, so a caller must end
 * its output with one. Cells the program pokes into video memory directly do not mark their row.
 * The per-row flags and terminal positions are screen row numbers, so they have to move along
 * whenever the screen scrolls.
 */
#include "platform/services/console.h"

#include <cstring>

namespace platform {

namespace {
constexpr uint32_t kCursorCol = 0x450, kCursorRow = 0x451;  // BIOS data area, page 0
constexpr uint8_t kAttribute = 0x07;
}  // namespace

Console::Console(Machine& m) : m_(m) { Clear(); }

// Each byte gives exactly one character, with '?' for those not listed, so columns stay aligned.
std::string Console::Cp437ToUtf8(uint8_t ch) {
  switch (ch) {
    case 0xFE: return "\u25A0";  // ■
    case 0xF9: return "\u2219";  // ∙
    case 0xFA: return "\u00B7";
    case 0xDB: return "\u2588";
    case 0xB0: return "\u2591";
    case 0xB1: return "\u2592";
    case 0xB2: return "\u2593";
    default: break;
  }
  if (ch >= 0x20 && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  return "?";
}

int Console::CursorRow() const { return m_.Ram()[kCursorRow]; }
int Console::CursorCol() const { return m_.Ram()[kCursorCol]; }

// Clamping keeps the cell address that Put computes from this position inside the screen: row 30
// becomes 24.
void Console::SetCursor(int row, int col) {
  if (row < 0) row = 0;
  if (row >= kTextRows) row = kTextRows - 1;
  if (col < 0) col = 0;
  if (col >= kTextColumns) col = kTextColumns - 1;
  m_.Ram()[kCursorRow] = static_cast<uint8_t>(row);
  m_.Ram()[kCursorCol] = static_cast<uint8_t>(col);
}

void Console::Clear() {
  // On a terminal the lines shown stay; the next output starts below them.
  if (m_.config().consoleIsTerminal && shown_) {
    std::string down;
    // With the terminal on row 2 and row 4 the lowest drawn, three line feeds put it on the line
    // below.
    for (int r = termRow_; r <= lastShownRow_; ++r) down += "\n";
    if (!down.empty()) Emit(down);
  }
  // Has to precede the blanking, because EmitLine reads the row from video memory, and the reset
  // of shown_, because Emit sets it.
  if (!wrapped_.empty()) EmitLine(CursorRow());
  shown_ = false;
  lastShownRow_ = -1;
  uint8_t* screen = m_.Ram() + kTextScreen;
  for (int i = 0; i < kTextColumns * kTextRows; ++i) {
    screen[2 * i] = ' ';
    screen[2 * i + 1] = kAttribute;
  }
  SetCursor(0, 0);
  for (bool& d : dirty_) d = false;
  for (int& w : written_) w = 0;
  termRow_ = 0;
}

std::string Console::RowText(int row) const { return RowText(row, kTextColumns); }

std::string Console::RowText(int row, int columns, bool trim) const {
  const uint8_t* line = m_.Ram() + kTextScreen + row * kTextColumns * 2;
  int end = columns;
  while (trim && end > 0 && line[2 * (end - 1)] == ' ') --end;
  std::string out;
  for (int c = 0; c < end; ++c) out += Cp437ToUtf8(line[2 * c]);
  return out;
}

void Console::EmitLine(int row) {
  if (dirty_[row] || !wrapped_.empty()) {
    // An 80-column row followed by "abc" on the next comes out as one line of 83 characters.
    std::string line = wrapped_ + (dirty_[row] ? RowText(row, written_[row], false) : std::string());
    // For an all-blank line the search gives npos, and npos + 1 is 0, so the whole text is erased
    // and just the newline is sent.
    line.erase(line.find_last_not_of(' ') + 1);
    Emit(line + "\n");
  }
  wrapped_.clear();
  dirty_[row] = false;
  written_[row] = 0;
}

void Console::Emit(const std::string& s) {
  shown_ = true;
  if (m_.hooks().consoleOut) m_.hooks().consoleOut(s);
}

void Console::ScrollUp() {
  uint8_t* screen = m_.Ram() + kTextScreen;
  std::memmove(screen, screen + kTextColumns * 2, (kTextRows - 1) * kTextColumns * 2);
  for (int c = 0; c < kTextColumns; ++c) {
    screen[((kTextRows - 1) * kTextColumns + c) * 2] = ' ';
    screen[((kTextRows - 1) * kTextColumns + c) * 2 + 1] = kAttribute;
  }
  for (int r = 0; r < kTextRows - 1; ++r) {
    dirty_[r] = dirty_[r + 1];
    written_[r] = written_[r + 1];
  }
  dirty_[kTextRows - 1] = false;
  written_[kTextRows - 1] = 0;
  // The text these rows refer to has moved up by one. With termRow_ going from 24 to 23, the next
  // Flush sends a line feed to reach the new bottom row.
  if (termRow_ > 0) --termRow_;
  if (lastShownRow_ >= 0) --lastShownRow_;
}

void Console::Put(uint8_t ch) {
  int row = CursorRow(), col = CursorCol();
  if (ch == '\r') {
    col = 0;
  } else if (ch == '\n') {
    if (!m_.config().consoleIsTerminal) EmitLine(row);  // a finished line, printed once
    if (++row == kTextRows) {
      ScrollUp();
      row = kTextRows - 1;
    }
  } else if (ch == 0x08) {
    // Backspace moves the cursor without erasing the cell.
    if (col > 0) --col;
  } else if (ch != 0x07) {
    uint8_t* cell = m_.Ram() + kTextScreen + (row * kTextColumns + col) * 2;
    cell[0] = ch;
    cell[1] = kAttribute;
    dirty_[row] = true;
    // A high-water mark: "Hello", CR, "Bye" leaves it at 5, and the line prints as "Byelo", just
    // as the screen shows it.
    if (col + 1 > written_[row]) written_[row] = col + 1;
    if (++col == kTextColumns) {
      if (!m_.config().consoleIsTerminal) {  // the line goes on in the next row
        wrapped_ += RowText(row, kTextColumns, false);
        dirty_[row] = false;
        written_[row] = 0;
      }
      col = 0;
      if (++row == kTextRows) {
        ScrollUp();
        row = kTextRows - 1;
      }
    }
  }
  SetCursor(row, col);
}

void Console::Flush() {
  if (!m_.config().consoleIsTerminal) return;
  // Redraw every changed row in place, then leave the terminal on the cursor's row.
  std::string out;
  auto moveTo = [&](int row) {
    // Going down uses line feeds because they make a terminal scroll at its bottom line, where a
    // cursor-down sequence would stop.
    while (termRow_ < row) {
      out += '\n';
      ++termRow_;
    }
    if (termRow_ > row) {
      out.append("\x1b[").append(std::to_string(termRow_ - row)).append("A");
      termRow_ = row;
    }
  };
  for (int r = 0; r < kTextRows; ++r) {
    if (!dirty_[r]) continue;
    moveTo(r);
    // RowText drops trailing blanks, so the erase-to-end sequence is needed to remove the rest of
    // a longer old line.
    out.append("\r").append(RowText(r)).append("\x1b[K");
    dirty_[r] = false;
    if (r > lastShownRow_) lastShownRow_ = r;
  }
  moveTo(CursorRow());
  out += '\r';
  Emit(out);
}

}  // namespace platform
