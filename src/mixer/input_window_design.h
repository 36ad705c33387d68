#pragma once
// Design pieces that the analog input and input monitor windows share: the look of their
// containers, faders and meters, and the rows of their scale labels, bracket glyphs and channel
// numbers. Labels get names ("Label<n>") so that cloning copies them for every further card.
#include <span>
#include <string>
#include <vector>

#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/label.h"
#include "host/forms/scrollbox.h"
#include "mixer/design_table.h"

namespace mixer::design {

// A scale label's text and top.
struct TScaleMark {
  const char* text;
  int top;
};

// Hands out the label names in creation order.
class TLabelNames {
 public:
  std::string Next() { return "Label" + std::to_string(++count_); }

 private:
  int count_ = 0;
};

// The check-box panel at the bottom (client-aligned) and the main panel above it (top-aligned).
void AsCheckPanel(forms::TPanel* panel);
void AsMainPanel(forms::TPanel* panel);
// The scroll box that holds the card sections: no border, no vertical bar, a horizontal step of
// one pair column (78 pixels) and the given margin.
void AsCardScrollBox(forms::TScrollBox* box, int margin);
// A section inside the scroll box, and a pair column inside a section.
void AsSection(forms::TPanel* panel);
void AsColumn(forms::TPanel* panel);
// A fader of a pair column: 0 to 32767, 112 pixels high, knob 18 x 26, move restriction 6.
void AsFader(controls::TSlider* fader, int number);
// An input level meter: 40 lamps of 5 pixels, 1 red and 12 orange, ticks of 40 ms, 3 s hold.
void AsInputMeter(controls::TLevelMeter* meter);

// Scale labels at x, one per mark, in the given container.
void AddScaleLabels(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int x,
                    std::span<const TScaleMark> marks);
// Grey guide marks at the right edge of a pair column, one per scale mark (the mark's top moved by
// offset into the column's coordinates).
void AddGuides(std::vector<TDesignRow>& rows, TLabelNames& names, const char* column, int offset,
               std::span<const TScaleMark> marks);
// The two bracket glyphs under a fader pair (0xEB and 0xFB of the "Symbol" font) at 13 and 35.
void AddBracketGlyphs(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int top);
// A centred channel-number label: Tag and caption the 1-based channel number.
void AddChannelNumber(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, TPlace place,
                      int number);

}  // namespace mixer::design
