// The card turns its registers into gains by the scales the windows print beside the faders; the
// product keeps its own copy of those scales (mixer/fader_scales.h, what a screen reader hears)
// and never includes the card's (vcard/service/gain_laws.h). These checks hold the two copies
// together: the same marks, and the same gain at every fader position.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "mixer/fader_scales.h"
#include "vcard/service/gain_laws.h"

namespace {

struct Scale {
  const char* what;
  const controls::TFaderScale& windows;
  std::span<const vcard::ScaleMark> card;
  int max;
  bool silentBottom;
};

TEST(ScaleContract, TheWindowsAndTheCardReadEveryFaderPositionAlike) {
  const Scale scales[] = {
      {"output level", mixer::OutputLevelScale(), vcard::kOutputScale, 511, true},
      {"input gain", mixer::InputGainScale(), vcard::kInputGainScale, 32767, false},
      {"monitor level", mixer::MonitorLevelScale(), vcard::kMonitorScale, 32767, false},
  };
  for (const Scale& s : scales) {
    SCOPED_TRACE(s.what);
    const auto marks = s.windows.Marks();
    ASSERT_EQ(marks.size(), s.card.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i].position, s.card[i].position) << "mark " << i;
      EXPECT_EQ(marks[i].db, s.card[i].dB) << "mark " << i;
    }
    int differing = 0;
    for (int position = s.silentBottom ? 1 : 0; position <= s.max; ++position) {
      const double windows = s.windows.Db(position);
      const double card = vcard::ScaleDecibels(s.card, position);
      if (std::abs(windows - card) > 1e-9 && ++differing <= 5) {
        ADD_FAILURE() << "position " << position << ": the windows read " << windows << " dB, the card "
                      << card << " dB";
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
