/*
 * Adds label rows for the input windows. Each label is named by the shared TLabelNames counter, so
 * the order of the calls fixes every label's name.
 */
#include "mixer/input_window_design.h"

namespace mixer::design {

void AddScaleLabels(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int x,
                    std::span<const TScaleLabel> marks) {
  for (const TScaleLabel& mark : marks) {
    rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, {x, mark.top, 20, 11}, 0, {mark.text},
                                      look::ScaleText));
  }
}

void AddGuides(std::vector<TDesignRow>& rows, TLabelNames& names, const char* column, int offset,
               std::span<const TScaleLabel> marks) {
  for (const TScaleLabel& mark : marks) {
    // Each guide sits at 47, the right edge of the column, with the mark's top moved by offset
    // into the column's coordinates.
    rows.push_back(Row<forms::TLabel>(names.Next().c_str(), column, {47, mark.top + offset, 5, 11}, 0, {"--"},
                                      look::GuideMark));
  }
}

void AddBracketGlyphs(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int top) {
  // Grey here, unlike the output window's.
  constexpr auto symbol = look::With(look::SymbolGlyph, look::Grey);
  // The two bracket glyphs stand 22 pixels apart, under the pair's two faders.
  rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, {13, top, 6, 16}, 0, {"\xEB"}, symbol));
  rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, {35, top, 6, 16}, 0, {"\xFB"}, symbol));
}

void AddChannelNumber(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, TPlace place,
                      int number) {
  // number must lie between 1 and 8; it serves both as the Tag and as the index into kDigits.
  static const char* kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, place, number, {kDigits[number - 1]},
                                    look::Centred));
}

}  // namespace mixer::design
