// Other cards are never disturbed: while card 2 is unplugged and plugged again, card 3's nodes
// stay the same nodes (a session manager would move every stream of a node that vanished to
// another device, for good), keep their links, and a player and a recorder on card 3 go on
// measuring card 3 all along.
#include <gtest/gtest.h>

#include "sound/card_graph_session.h"
#include "support/signal_stats.h"
#include "support/sound_probe.h"

namespace sound {
namespace {

using zelto::test::Measurement;
using zelto::test::ProbeArgs;
using zelto::test::SineRmsDb;
using zelto::test::SoundProbe;

class OtherCardsTest : public CardGraphTest {};

TEST_F(OtherCardsTest, UnplugAndPlugOfCardTwoLeaveCardThreeAsItWas) {
  Serve(3);
  ASSERT_TRUE(session->WaitForLinksInto({{"zelto_card3_dsp", 30}})) << Diagnosis();
  std::map<std::string, std::uint32_t> before;
  for (const auto& [name, id] : NodeIds()) {
    if (name.rfind("zelto_card3_", 0) == 0) before[name] = id;
  }
  ASSERT_EQ(before.size(), 14u);  // 5 playback, 5 record, inputs, outputs, clock, processing

  // A −6 dBFS 1 kHz sine into card 3's first playback device, its output jacks recorded.
  SoundProbe probe(ProbeArgs()
                       .Play("zelto_card3_play_12")
                       .Tone(0, 1000, -6)
                       .Tone(1, 1000, -6)
                       .Record("zelto_card3_outputs", 10));
  auto expectCardThreeHeard = [&](const char* when) {
    SCOPED_TRACE(when);
    const Measurement m = probe.Measure();
    ASSERT_TRUE(m.ok) << m.error << "\n" << Diagnosis();
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_NEAR(m.Level("zelto_card3_outputs", channel).rmsDb, SineRmsDb(-6), 0.5) << "output " << channel + 1;
      EXPECT_NEAR(m.Level("zelto_card3_outputs", channel).hz, 1000, 5) << "output " << channel + 1;
    }
  };
  expectCardThreeHeard("before");

  ASSERT_EQ(Vcard({"unplug", "2"}), 0);
  ASSERT_TRUE(WaitForNode("zelto_card2_dsp", false)) << Diagnosis();
  expectCardThreeHeard("card 2 unplugged");

  ASSERT_EQ(Vcard({"plug", "2"}), 0);
  ASSERT_TRUE(WaitForNode("zelto_card2_dsp", true)) << Diagnosis();
  ASSERT_TRUE(session->WaitForLinksInto({{"zelto_card2_dsp", 30}})) << Diagnosis();
  expectCardThreeHeard("card 2 plugged in again");

  // The same nodes all along, with all their inner links.
  std::map<std::string, std::uint32_t> after;
  for (const auto& [name, id] : NodeIds()) {
    if (name.rfind("zelto_card3_", 0) == 0) after[name] = id;
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(session->LinksInto("zelto_card3_dsp"), 30);
}

}  // namespace
}  // namespace sound
