// The real card service under a private PipeWire session: every present card's nodes appear with
// their names, descriptions and links, unplugging a card removes its nodes and plugging it brings
// them back, the service reports its engine, and a tone played into a playback device leaves the
// output jacks at the level the output fader gives. A card that nothing plays into, records from
// or meters does not run; the tests that need it running turn a meter on, as a mixer window does.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "support/pipewire_session.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/service/card_service.h"
#include "vcard/service/service_control.h"
#include "support/spawned_process.h"
#include "support/temp_host.h"

namespace vcard::test {
namespace {

using namespace std::chrono_literals;
using zelto::test::EnvironmentWith;
using zelto::test::RunBounded;
using zelto::test::SpawnedProcess;

// Whether this system lets a process of ours give a thread a real-time priority (root with the right
// to, or a real-time limit above zero): then the card's processing thread must have one too.
bool SystemGrantsRealTime() {
  bool granted = false;
  std::thread([&granted] {
    sched_param param{};
    param.sched_priority = 1;
    granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  }).join();
  return granted;
}

int Vcard(const std::vector<std::string>& args, std::string* output = nullptr) {
  std::vector<std::string> argv{(zelto::test::BinDir() / "vcard").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunBounded(argv, EnvironmentWith({}), 20s, output);
}

class PipeWireEngineTest : public zelto::test::PipeWireTest {
 protected:
  void Serve(int cards) {
    ASSERT_EQ(Vcard({"install", "--cards", std::to_string(cards)}), 0);
    service = std::make_unique<SpawnedProcess>(
        std::vector<std::string>{(zelto::test::BinDir() / "vcard").string(), "serve"}, EnvironmentWith({}), "-");
    ASSERT_TRUE(service->Started());
  }
  // node.name -> node.description of every node in the graph.
  std::map<std::string, std::string> Nodes() {
    std::string listing;
    session->RunTool({"pw-cli", "ls", "Node"}, &listing);
    std::map<std::string, std::string> nodes;
    std::istringstream lines(listing);
    std::string line, name, description;
    auto value = [](const std::string& text) {
      const auto first = text.find('"'), last = text.rfind('"');
      return first == std::string::npos || last <= first ? std::string() : text.substr(first + 1, last - first - 1);
    };
    // One block per node, opened by its "id N, type ..." line; properties in any order.
    auto close = [&] {
      if (!name.empty()) nodes[name] = description;
      name.clear();
      description.clear();
    };
    while (std::getline(lines, line)) {
      if (line.find("id ") != std::string::npos && line.find("type ") != std::string::npos) {
        close();
      } else if (line.find("node.name = ") != std::string::npos) {
        name = value(line);
      } else if (line.find("node.description = ") != std::string::npos) {
        description = value(line);
      }
    }
    close();
    return nodes;
  }
  // Waits (bounded) until the graph has, or has not, a node of that name.
  bool WaitForNode(const std::string& name, bool present) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Nodes().count(name) == (present ? 1u : 0u)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // Turns the meter of card 1's first playback device on or off, as a mixer window does.
  void Meter(bool on) {
    RequestHeader request;
    request.op = Op::Message;
    request.direction = 1;
    request.device = CardService::Token(Direction::Out, 0, 0);
    request.message = on ? WODM_START_METERING : WODM_STOP_METERING;
    Answer answer;
    std::string error;
    ASSERT_TRUE(Request(request, {}, answer, &error)) << error;
    ASSERT_EQ(answer.result, 0u);
  }
  std::unique_ptr<SpawnedProcess> service;
};

TEST_F(PipeWireEngineTest, CardsAppearAsNamedNodesAndUnplugRemovesThem) {
  Serve(2);
  ASSERT_TRUE(WaitForNode("zelto_card2_dsp", true)) << session->LogTail();
  // Every processing input and output linked: 30 links into it, 21 out of it (10 record channels,
  // 10 output jacks, the clock sink).
  EXPECT_TRUE(session->WaitForLinksInto(
      {{"zelto_card2_dsp", 30}, {"zelto_card2_outputs", 10}, {"zelto_card2_rec_12", 2}, {"zelto_card2_clock", 1}}))
      << "into the processing node " << session->LinksInto("zelto_card2_dsp") << ", the outputs "
      << session->LinksInto("zelto_card2_outputs");
  EXPECT_TRUE(session->WaitForPorts("zelto_card1_inputs", true, 20));
  EXPECT_TRUE(session->WaitForPorts("zelto_card1_outputs", false, 10));

  const std::map<std::string, std::string> expected = {
      {"zelto_card1_play_12", "Zelto Analog Playback 1-2"}, {"zelto_card1_rec_78", "Zelto Analog Record 7-8"},
      {"zelto_card1_play_spdif", "Zelto S/PDIF Playback I"}, {"zelto_card2_play_12", "Zelto Analog Playback 9-10"},
      {"zelto_card2_rec_spdif", "Zelto S/PDIF Record II"},   {"zelto_card2_inputs", "Zelto card 2 inputs"},
      {"zelto_card1_outputs", "Zelto card 1 outputs"},
  };
  std::map<std::string, std::string> nodes = Nodes();
  for (const auto& [name, description] : expected) EXPECT_EQ(nodes[name], description) << name;
  // The processing node's jack ports carry the jacks' names, as patchbays show them.
  std::string ports;
  session->RunTool({"pw-cli", "ls", "Port"}, &ports);
  for (const char* alias : {"port.alias = \"mic 1\"", "port.alias = \"S/PDIF in left\"", "port.alias = \"out 8\""}) {
    EXPECT_NE(ports.find(alias), std::string::npos) << alias;
  }

  std::string status;
  ASSERT_EQ(Vcard({"status"}, &status), 0);
  EXPECT_NE(status.find("audio: PipeWire, running"), std::string::npos) << status;
  EXPECT_NE(status.find("zelto_card2_rec_spdif"), std::string::npos) << status;
  Meter(true);  // an idle card does not run
  // The processing thread runs at a real-time priority wherever the system grants one: an ordinary
  // thread is held off by any busy program and the card misses cycles.
  for (int wait = 0; wait < 100 && status.find("processing thread: not running") != std::string::npos; ++wait) {
    std::this_thread::sleep_for(50ms);
    status.clear();  // the output is added to what the string holds
    Vcard({"status"}, &status);
  }
  EXPECT_NE(status.find(SystemGrantsRealTime() ? "processing thread: real-time, priority "
                                               : "processing thread: not real-time"),
            std::string::npos)
      << status;

  // Unplugged, card 1's nodes go and card 2 keeps its own.
  ASSERT_EQ(Vcard({"unplug", "1"}), 0);
  EXPECT_TRUE(WaitForNode("zelto_card1_play_12", false));
  EXPECT_TRUE(WaitForNode("zelto_card1_dsp", false));
  nodes = Nodes();
  EXPECT_EQ(nodes.count("zelto_card1_outputs"), 0u);
}

// A count of card 1 as the status gives it ("card 1: ..., cycles N, xruns M"); -1 before it runs.
long CardCount(const std::string& status, const std::string& what) {
  const auto line = status.find("  card 1: rate");
  const auto at = line == std::string::npos ? line : status.find(what + " ", line);
  return at == std::string::npos ? -1 : std::stol(status.substr(at + what.size() + 1));
}
long CardXruns(const std::string& status) { return CardCount(status, "xruns"); }

TEST_F(PipeWireEngineTest, XrunsCountTheCyclesTheGraphRanWithoutTheCard) {
  Serve(1);
  ASSERT_TRUE(WaitForNode("zelto_card1_dsp", true)) << session->LogTail();
  Meter(true);  // an idle card does not run
  // Gaps count once the graph has settled, two seconds after the nodes are made.
  std::this_thread::sleep_for(2500ms);
  std::string status;
  ASSERT_EQ(Vcard({"status"}, &status), 0);
  ASSERT_GE(CardXruns(status), 0) << status;
  // Running on its own, the card misses at most the odd cycle (a machine may stall every real-time
  // thread at once for a few milliseconds): a counter that took cycles run for cycles missed would
  // count them all.
  EXPECT_LT(CardXruns(status) * 10, CardCount(status, "cycles")) << status;
  const long before = CardXruns(status);

  // The service held off for a moment: the card's clock runs on in the server without it.
  ASSERT_EQ(kill(service->Pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(kill(service->Pid(), SIGCONT), 0);
  for (int wait = 0; wait < 100 && CardXruns(status) <= before; ++wait) {
    std::this_thread::sleep_for(50ms);
    status.clear();  // the output is added to what the string holds
    Vcard({"status"}, &status);
  }
  EXPECT_GT(CardXruns(status), before) << status;
}

TEST_F(PipeWireEngineTest, PluggedBackCardsGetTheirNodesAgain) {
  Serve(2);
  ASSERT_TRUE(WaitForNode("zelto_card2_dsp", true)) << session->LogTail();
  ASSERT_EQ(Vcard({"unplug", "1"}), 0);
  ASSERT_TRUE(WaitForNode("zelto_card1_dsp", false));
  ASSERT_EQ(Vcard({"plug", "1"}), 0) << "the card service's exit status: " << service->WaitForExit(0ms).value_or(-1);
  EXPECT_TRUE(WaitForNode("zelto_card1_play_12", true));
  EXPECT_TRUE(WaitForNode("zelto_card1_dsp", true));
  // Card 2 kept its nodes, described by its slot all along.
  for (int wait = 0; wait < 100 && Nodes()["zelto_card2_play_12"] != "Zelto Analog Playback 9-10"; ++wait) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(Nodes()["zelto_card2_play_12"], "Zelto Analog Playback 9-10");
}

// End to end through a real server: a patchbay's "disconnect" of one of the card's inner links is
// answered by the link coming back, each time, and the status names each removal (the rules of
// when and how often are the link planner's, tried in link_plan_test.cpp).
TEST_F(PipeWireEngineTest, AnInnerLinkRemovedByAnotherClientComesBackEachTime) {
  Serve(1);
  ASSERT_TRUE(WaitForNode("zelto_card1_dsp", true)) << session->LogTail();
  ASSERT_TRUE(session->WaitForLinksInto({{"zelto_card1_dsp", 30}})) << session->LinksInto("zelto_card1_dsp");
  auto removals = [this] {
    std::string status;
    Vcard({"status"}, &status);
    int count = 0;
    for (auto at = status.find("was removed by another client"); at != std::string::npos;
         at = status.find("was removed by another client", at + 1)) {
      ++count;
    }
    return std::make_pair(count, status);
  };
  for (int removal = 1; removal <= 5; ++removal) {
    SCOPED_TRACE(removal);
    ASSERT_EQ(session->RunTool({"pw-link", "-d", "zelto_card1_play_12:monitor_FL", "zelto_card1_dsp:play_12_FL"}), 0);
    for (int wait = 0; wait < 100 && removals().first < removal; ++wait) std::this_thread::sleep_for(50ms);
    const auto [count, status] = removals();
    EXPECT_EQ(count, removal) << status;
    EXPECT_EQ(status.find("refused"), std::string::npos) << status;
    EXPECT_TRUE(session->WaitForLinksInto({{"zelto_card1_dsp", 30}})) << session->LinksInto("zelto_card1_dsp");
  }
}

// Idle when idle: with nothing playing into or recording from the card and no meter on, the card's
// cycle count stands still (the graph suspends it); a meter turned on starts it again at once, and
// a forced rate, once cleared, gives way to the graph's own when the card starts again.
TEST_F(PipeWireEngineTest, AnIdleCardStandsStillAndMeteringStartsIt) {
  Serve(1);
  ASSERT_TRUE(WaitForNode("zelto_card1_dsp", true)) << session->LogTail();
  ASSERT_TRUE(session->WaitForLinksInto({{"zelto_card1_dsp", 30}})) << session->LinksInto("zelto_card1_dsp");
  auto status = [] {
    std::string text;
    Vcard({"status"}, &text);
    return text;
  };
  auto cycles = [&] { return CardCount(status(), "cycles"); };
  // Stands still over two seconds (after whatever a start ran settled).
  auto standsStill = [&] {
    long before = cycles();
    for (int tries = 0; tries < 5; ++tries) {
      std::this_thread::sleep_for(2s);
      const long after = cycles();
      if (after == before) return true;
      before = after;
    }
    return false;
  };
  EXPECT_TRUE(standsStill()) << status();

  const long idle = cycles();
  const auto asked = std::chrono::steady_clock::now();
  Meter(true);
  for (int wait = 0; wait < 500 && cycles() <= idle; ++wait) std::this_thread::sleep_for(10ms);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_GT(cycles(), idle) << status();
  std::cout << "metering started the card in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(started - asked).count()
            << " ms (status polled every 10 ms)\n";

  // A rate forced while the card runs, then cleared: the card comes back at the graph's own rate.
  Meter(false);
  ASSERT_TRUE(standsStill()) << status();
  ASSERT_EQ(session->RunTool({"pw-metadata", "-n", "settings", "0", "clock.force-rate", "96000"}), 0);
  Meter(true);
  for (int wait = 0; wait < 500 && CardCount(status(), "rate") != 96000; ++wait) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(CardCount(status(), "rate"), 96000) << status();
  ASSERT_EQ(session->RunTool({"pw-metadata", "-n", "settings", "0", "clock.force-rate", "0"}), 0);
  Meter(false);
  ASSERT_TRUE(standsStill()) << status();
  Meter(true);
  for (int wait = 0; wait < 500 && CardCount(status(), "rate") != rate; ++wait) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(CardCount(status(), "rate"), rate) << status();
}

// A library call that fails is said in the status and on stderr, and the service runs on without
// sound: here PipeWire's context, whose configuration cannot be found.
TEST_F(PipeWireEngineTest, AFailedLibraryCallIsSaidInTheStatusAndOnStderr) {
  ASSERT_EQ(Vcard({"install", "--cards", "1"}), 0);
  const std::filesystem::path log = host.Root() / "service.err";
  service = std::make_unique<SpawnedProcess>(
      std::vector<std::string>{(zelto::test::BinDir() / "vcard").string(), "serve", "--audio", "pipewire"},
      EnvironmentWith({"PIPEWIRE_CONFIG_PREFIX=" + (host.Root() / "no-such-folder").string()}), log.string());
  ASSERT_TRUE(service->Started());
  const std::string failure = "cannot make PipeWire's context: No such file or directory";
  std::string status;
  for (int wait = 0; wait < 100 && status.find(failure) == std::string::npos; ++wait) {
    std::this_thread::sleep_for(50ms);
    status.clear();  // the output is added to what the string holds
    Vcard({"status"}, &status);
  }
  EXPECT_NE(status.find("audio: PipeWire, stopped: the engine could not start"), std::string::npos) << status;
  EXPECT_NE(status.find(failure), std::string::npos) << status;
  std::ifstream file(log);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("vcard: audio engine: " + failure), std::string::npos) << text.str();
}

class NoAudioServerTest : public zelto::test::HostTest {};

TEST_F(NoAudioServerTest, TheModelRunsAndSaysSo) {
  ASSERT_EQ(Vcard({"install", "--cards", "1"}), 0);
  // A runtime folder where no server listens.
  const std::filesystem::path empty = host.Root() / "no-server";
  std::filesystem::create_directories(empty);
  env.Set("PIPEWIRE_RUNTIME_DIR", empty.string());
  env.Set("PIPEWIRE_REMOTE", "pipewire-0");
  SpawnedProcess model({(zelto::test::BinDir() / "vcard").string(), "serve"}, EnvironmentWith({}), "-");
  std::string status;
  for (int wait = 0; wait < 100 && Vcard({"status"}, &status) != 0; ++wait) std::this_thread::sleep_for(50ms);
  EXPECT_NE(status.find("audio: model"), std::string::npos) << status;
  ASSERT_EQ(Vcard({"status", "--json"}, &status), 0);
  EXPECT_NE(status.find("\"audio\":{\"engine\":\"model\""), std::string::npos) << status;
}

}  // namespace
}  // namespace vcard::test
