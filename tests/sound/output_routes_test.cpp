// Heard where the user listens: the card service, started as a login starts it, links card 1's
// analog outputs 1 and 2 to the desktop's default sink and moves them when the default changes; a
// route set with `vcard route` holds across a restart; a link the user removes by hand stays
// removed. Two null sinks stand for the speakers and a headset.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "sound/card_graph_session.h"
#include "support/automated_program.h"
#include "support/sound_probe.h"

namespace sound {
namespace {

using namespace std::chrono_literals;
using zelto::test::Measurement;
using zelto::test::ProbeArgs;
using zelto::test::SoundProbe;
using zelto::test::WaitFor;

class OutputRoutesTest : public CardGraphTest {
 protected:
  void SetUp() override {
    CardGraphTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(session->AddNullSink("speakers")) << session->LogTail();
    ASSERT_TRUE(session->AddNullSink("headset")) << session->LogTail();
    SetDefault("speakers");
  }
  // As the desktop's sound settings choose an output.
  void SetDefault(const std::string& sink) {
    const auto nodes = NodeIds();
    ASSERT_TRUE(nodes.count(sink)) << sink;
    ASSERT_EQ(session->RunTool({"wpctl", "set-default", std::to_string(nodes.at(sink))}), 0);
    ASSERT_TRUE(WaitFor([&] {
      std::string metadata;
      session->RunTool({"pw-metadata", "0", "default.audio.sink"}, &metadata);
      return metadata.find("\"name\":\"" + sink + "\"") != std::string::npos;
    }, 10s)) << "the default sink did not become " << sink;
  }
  // Every link as "out-port -> in-port" (pw-link -l: a port, then its links "|-> peer").
  std::set<std::string> Links() const {
    std::string listing;
    session->RunTool({"pw-link", "-l"}, &listing);
    std::set<std::string> links;
    std::istringstream lines(listing);
    std::string port;
    for (std::string line; std::getline(lines, line);) {
      if (const auto at = line.find("|-> "); at != std::string::npos) {
        links.insert(port + " -> " + line.substr(at + 4));
      } else if (!line.empty() && line[0] != ' ') {
        port = line;
      }
    }
    return links;
  }
  // Card 1's output pair `first`/`first + 1` (0-based output jacks) into `sink`'s FL and FR.
  static std::set<std::string> PairInto(const std::string& sink, int first = 0) {
    return {"zelto_card1_outputs:capture_AUX" + std::to_string(first) + " -> " + sink + ":playback_FL",
            "zelto_card1_outputs:capture_AUX" + std::to_string(first + 1) + " -> " + sink + ":playback_FR"};
  }
  // The links of card 1's outputs into `sink`.
  std::set<std::string> CardLinksInto(const std::string& sink) const {
    std::set<std::string> found;
    for (const std::string& link : Links()) {
      if (link.rfind("zelto_card1_outputs:", 0) == 0 && link.find(" -> " + sink + ":") != std::string::npos) {
        found.insert(link);
      }
    }
    return found;
  }
  // Waits (bounded) until card 1's outputs go into `sink` by exactly `expected`; the time it took.
  std::chrono::milliseconds WaitForLinks(const std::string& sink, const std::set<std::string>& expected) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return CardLinksInto(sink) == expected; }, 10s))
        << "into " << sink << ": " << CardLinksInto(sink).size() << " links\n" << Diagnosis();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
};

TEST_F(OutputRoutesTest, TheCardIsHeardOnTheDefaultSinkAndFollowsIt) {
  const auto start = std::chrono::steady_clock::now();
  Serve(1);
  WaitForLinks("speakers", PairInto("speakers"));
  std::cout << "linked to the default sink " << std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - start).count()
            << " ms after the service's start\n";

  // What a player plays into "Zelto Analog Playback 1-2" comes out of the speakers.
  SoundProbe probe(ProbeArgs()
                       .Play("zelto_card1_play_12")
                       .Tone(0, 1000, -6)
                       .Tone(1, 1500, -6)
                       .Record("speakers")
                       .Monitor()
                       .Record("headset")
                       .Monitor());
  Measurement m = probe.Measure();
  ASSERT_TRUE(m.ok) << m.error << "\n" << Diagnosis();
  EXPECT_NEAR(m.Level("speakers", 0).hz, 1000, 5);
  EXPECT_NEAR(m.Level("speakers", 1).hz, 1500, 5);
  EXPECT_LT(m.Level("headset", 0).peakDb, -100);

  // A headset chosen in the desktop's settings: the card moves to it.
  SetDefault("headset");
  const auto moved = WaitForLinks("headset", PairInto("headset"));
  WaitForLinks("speakers", {});
  std::cout << "moved to the new default " << moved.count() << " ms after the metadata said so\n";
  m = probe.Measure();
  ASSERT_TRUE(m.ok) << m.error << "\n" << Diagnosis();
  EXPECT_NEAR(m.Level("headset", 0).hz, 1000, 5);
  EXPECT_LT(m.Level("speakers", 0).peakDb, -100);
}

TEST_F(OutputRoutesTest, ARouteHoldsAcrossARestart) {
  Serve(1);
  WaitForLinks("speakers", PairInto("speakers"));
  ASSERT_EQ(Vcard({"route", "set", "1", "1-2", "headset"}), 0);
  ASSERT_EQ(Vcard({"route", "set", "1", "3-4", "speakers"}), 0);
  WaitForLinks("headset", PairInto("headset"));
  WaitForLinks("speakers", PairInto("speakers", 2));

  StopService();
  ASSERT_TRUE(WaitForNode("zelto_card1_outputs", false));
  StartService();
  WaitForLinks("headset", PairInto("headset"));
  WaitForLinks("speakers", PairInto("speakers", 2));
  std::string list;
  ASSERT_EQ(Vcard({"route"}, &list), 0);
  EXPECT_EQ(list, "card 1: 1-2 headset, 3-4 speakers, 5-6 none, 7-8 none, spdif none\n");

  ASSERT_EQ(Vcard({"route", "none", "1", "1-2"}), 0);
  WaitForLinks("headset", {});
  // Nothing that is not a route.
  EXPECT_NE(Vcard({"route", "set", "1", "9-10", "speakers"}), 0);
  EXPECT_NE(Vcard({"route", "set", "5", "1-2", "speakers"}), 0);
}

TEST_F(OutputRoutesTest, ALinkRemovedByHandStaysRemoved) {
  Serve(1);
  WaitForLinks("speakers", PairInto("speakers"));
  ASSERT_EQ(session->RunTool({"pw-link", "-d", "zelto_card1_outputs:capture_AUX0", "speakers:playback_FL"}), 0);
  // The service says it leaves the pair alone, and it does, also when the default changes.
  std::string status;
  EXPECT_TRUE(WaitFor([&] {
    status.clear();
    Vcard({"status"}, &status);
    return status.find("a link of output 1-2 was removed by another client") != std::string::npos;
  }, 10s)) << status;
  SetDefault("headset");
  std::this_thread::sleep_for(1s);  // time in which a service that fought the user would have linked again
  EXPECT_EQ(CardLinksInto("speakers"), (std::set<std::string>{*PairInto("speakers").rbegin()}));
  EXPECT_TRUE(CardLinksInto("headset").empty());
  // The route set again: the service takes the pair back.
  ASSERT_EQ(Vcard({"route", "set", "1", "1-2", "default"}), 0);
  WaitForLinks("headset", PairInto("headset"));
  WaitForLinks("speakers", {});
}

}  // namespace
}  // namespace sound
