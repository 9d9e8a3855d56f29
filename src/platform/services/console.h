// The 80x25 colour text screen at B8000h (character and attribute bytes) with
// the page-0 cursor in the BIOS data area, and its mirror on the host's
// terminal in UTF-8 (code page 437). On a terminal a line rewritten in place
// is redrawn in place; elsewhere each line is printed as it is finished, as far
// as the program wrote it (what an earlier, longer line left further right is
// not part of it), and a line longer than the screen's 80 columns stays one line.
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace platform {

inline constexpr uint32_t kTextScreen = 0xB8000;
inline constexpr int kTextColumns = 80, kTextRows = 25;

class Console {
 public:
  explicit Console(Machine& m);

  // Teletype output of one byte: CR, LF, BEL and BS act; others are drawn.
  void Put(uint8_t ch);
  // Called after a whole string has been written.
  void Flush();
  void SetCursor(int row, int col);
  int CursorRow() const;
  int CursorCol() const;
  void Clear();  // a text mode set
  std::string RowText(int row) const;  // UTF-8, trailing blanks dropped

  // Code page 437 to UTF-8 for the characters the program prints.
  static std::string Cp437ToUtf8(uint8_t ch);

 private:
  void Emit(const std::string& s);
  void ScrollUp();
  void EmitLine(int row);  // plain-line mode: the row as far as it was written

  // The first `columns` cells of the row in UTF-8, trailing blanks dropped when `trim`.
  std::string RowText(int row, int columns, bool trim = true) const;

  Machine& m_;
  int termRow_ = 0;       // screen row the host terminal's cursor stands on
  bool dirty_[kTextRows]{};
  int written_[kTextRows]{};  // columns written on the row since it was last printed (plain-line mode)
  std::string wrapped_;       // plain-line mode: the start of a line longer than a row
  bool shown_ = false;    // something reached the terminal since the last clear
  int lastShownRow_ = -1; // lowest screen row drawn on the terminal
};

}  // namespace platform
