/*
 * Fills the word table from a macro of seven words repeated fifteen times, 105 entries; the
 * closing entry is in upper case and so differs from the word int among them.
 */
#include "data/word_list.h"

namespace data {

#define HORIZON_WORDS {'m', 'o', 'v', '$'}, {'a', 'g', 'p', '$'}, {'l', 's', 'd', '$'}, \
                      {'t', 'h', 'c', '$'}, {'q', 's', 'l', '$'}, {'u', 's', 'b', '$'}, \
                      {'i', 'n', 't', '$'}

const char WordList[kWordEntries + 1][kWordBytes] = {
    HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS,
    HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS,
    HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS, HORIZON_WORDS,
    {'I', 'N', 'T', '$'},
};

#undef HORIZON_WORDS

}  // namespace data
