/*
 * Lays the greetings out as fixed-width text records while compiling. RowsFit checks the list of
 * names first, so a row that is too long or uses a character outside the font stops the build;
 * Build then fills the constant table, and nothing runs at start-up.
 */
#include "data/greeting_table.h"

#include <string_view>

namespace data {

namespace {

// The names are our own inventions.
constexpr std::string_view kRows[kGreetingRows] = {
    "greets{to",
    "amber{kites",  "glasswhale",   "moth{orbit",   "tin{lanterns", "velvet{grid",
    "quiet{comets", "lumen{otters", "paper{wolves", "cobalt{fern",  "sine{pilgrim",
    "rust{violins", "opal{tractor", "noon{harbour", "vector{moss",  "hollow{tide",
    "brass{heron",  "dune{radio",   "frost{abacus", "night{loom",
    "and{you",
};

// Every row fits (12 characters at most) and uses the font's alphabet only.
constexpr bool RowsFit() {
  for (std::string_view row : kRows) {
    if (row.size() > kGreetingRowBytes - 1) return false;
    for (char c : row)
      if (c < 'a' || c > '{') return false;
  }
  return true;
}
static_assert(RowsFit());

constexpr std::array<char, kGreetingTableBytes> Build() {
  std::array<char, kGreetingTableBytes> t{};
  for (char& c : t) c = ' ';
  for (int r = 0; r < kGreetingRows; ++r) {
    const std::string_view row = kRows[r];
    // Row 1 has 11 characters: they fill bytes 13 to 23, '$' goes to byte 24 and byte 25 stays
    // blank.
    for (size_t i = 0; i < row.size(); ++i) t[r * kGreetingRowBytes + i] = row[i];
    t[r * kGreetingRowBytes + row.size()] = '$';
  }
  t[kGreetingTableBytes - 1] = '@';
  return t;
}

}  // namespace

constinit const std::array<char, kGreetingTableBytes> GreetingTable = Build();

}  // namespace data
