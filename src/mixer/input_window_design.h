#pragma once
// Design rows that the analog input and input monitor windows share: their scale labels, guide
// marks, bracket glyphs and channel numbers (the looks are those of every mixer window,
// window_looks.h). Labels get names ("Label<n>") so that cloning copies them for every further
// card.
#include <span>
#include <string>
#include <vector>

#include "mixer/design_table.h"
#include "mixer/window_looks.h"

namespace mixer::design {

using look::TScaleLabel;

// The input windows' faders: 0 to 32767.
inline constexpr int kInputFaderMax = 32767;

// Hands out the label names in creation order.
class TLabelNames {
 public:
  std::string Next() { return "Label" + std::to_string(++count_); }

 private:
  int count_ = 0;
};

// Scale labels at x, one per mark, in the given container.
void AddScaleLabels(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int x,
                    std::span<const TScaleLabel> marks);
// Grey guide marks at the right edge of a pair column, one per scale mark (the mark's top moved by
// offset into the column's coordinates).
void AddGuides(std::vector<TDesignRow>& rows, TLabelNames& names, const char* column, int offset,
               std::span<const TScaleLabel> marks);
// The two bracket glyphs under a fader pair (0xEB and 0xFB of the "Symbol" font) at 13 and 35.
void AddBracketGlyphs(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int top);
// A centred channel-number label: Tag and caption the 1-based channel number.
void AddChannelNumber(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, TPlace place,
                      int number);

}  // namespace mixer::design
