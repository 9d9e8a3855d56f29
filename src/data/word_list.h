// The words of the word tunnel: three letters and '$' each, then the end marker.
#pragma once

namespace data {

inline constexpr int kWordEntries = 105;  // seven words, fifteen times over
inline constexpr int kWordBytes = 4;      // three letters and the '$'

// kWordEntries entries, then the end marker "INT$".
extern const char WordList[kWordEntries + 1][kWordBytes];
inline constexpr char kWordListEnd[kWordBytes] = {'I', 'N', 'T', '$'};

}  // namespace data
