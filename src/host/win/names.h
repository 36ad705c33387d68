#pragma once
// The one rule by which names compare without regard to case: file and folder names, profile
// sections and keys, registry keys and values, component and form names, driver and font names.
// It is the rule of Windows with its Windows-1252 code page: ASCII letters and the letters of
// Windows-1252 (umlauts, accented letters, and the pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ) fold to their lower
// case; every other character, and every byte that is no UTF-8, matches only itself. Text is
// UTF-8 in memory (files.h converts it on the way to and from disk). Implemented in files_text.cpp.
#include <string_view>

namespace win::host {

bool EqualNoCase(std::string_view a, std::string_view b);
// Negative, zero or positive as a comes before, together with or after b, case folded.
int CompareNoCase(std::string_view a, std::string_view b);
// Orders names without regard to case, ties broken by their bytes (a strict order for sorting).
bool LessNoCase(std::string_view a, std::string_view b);

// A letter and its other case take the same number of bytes, so parts are cut by bytes.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
bool ContainsNoCase(std::string_view text, std::string_view word);

}  // namespace win::host
