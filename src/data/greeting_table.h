// The rows of the greetings list: a heading, nineteen names and a closing row.
#pragma once
#include <array>

namespace data {

inline constexpr int kGreetingRows = 21;
inline constexpr int kGreetingRowBytes = 13;  // up to 12 characters, '$', spaces after it
inline constexpr int kGreetingTableBytes = kGreetingRows * kGreetingRowBytes + 1;  // and the end byte '@'

// Row r begins at byte 13 r; the byte after the last row is '@'.
extern const std::array<char, kGreetingTableBytes> GreetingTable;

}  // namespace data
