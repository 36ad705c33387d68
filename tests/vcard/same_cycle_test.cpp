// The card adds no cycle of latency: a click played into a playback device or an input jack in one
// graph cycle leaves the card's output jacks and record devices in that very cycle. Nodes of this
// test's own client play the click and listen for it, comparing the graph's clock position at
// which it left and arrived.
#include <gtest/gtest.h>
#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "support/pipewire_session.h"
#include "support/spawned_process.h"
#include "support/temp_host.h"

namespace vcard::test {
namespace {

using namespace std::chrono_literals;

// One node with one port; `send` nodes write a click once armed, the other looks for it.
struct ClickNode {
  pw_filter* filter = nullptr;
  void* port = nullptr;
  spa_hook listener{};
  bool send = false;
  std::atomic<bool> armed{false};
  std::atomic<std::int64_t> at{-1};  // the clock position of the click's sample

  static void Process(void* data, spa_io_position* position) {
    auto* node = static_cast<ClickNode*>(data);
    if (!position) return;
    const auto frames = static_cast<std::uint32_t>(position->clock.duration);
    auto* samples = static_cast<float*>(pw_filter_get_dsp_buffer(node->port, frames));
    if (!samples) return;
    if (node->send) {
      for (std::uint32_t i = 0; i < frames; ++i) samples[i] = 0.0f;
      if (node->armed.exchange(false)) {
        samples[frames / 2] = 0.5f;
        node->at.store(static_cast<std::int64_t>(position->clock.position + frames / 2));
      }
    } else if (node->at.load() < 0) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        if (std::fabs(samples[i]) > 0.25f) {
          node->at.store(static_cast<std::int64_t>(position->clock.position + i));
          break;
        }
      }
    }
  }

  void Make(pw_core* core, const char* name, bool sending) {
    static const pw_filter_events kEvents = [] {
      pw_filter_events events{};
      events.version = PW_VERSION_FILTER_EVENTS;
      events.process = Process;
      return events;
    }();
    send = sending;
    filter = pw_filter_new(core, name,
                           pw_properties_new(PW_KEY_NODE_NAME, name, PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter",
                                             PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_ALWAYS_PROCESS, "true", nullptr));
    pw_filter_add_listener(filter, &listener, &kEvents, this);
    port = pw_filter_add_port(filter, sending ? PW_DIRECTION_OUTPUT : PW_DIRECTION_INPUT,
                              PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                              pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                                                sending ? "out" : "in", nullptr),
                              nullptr, 0);
    pw_filter_connect(filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0);
  }
};

class SameCycleTest : public zelto::test::PipeWireTest {};

TEST_F(SameCycleTest, AClickLeavesTheOutputsInTheCycleItWasPlayed) {
  const std::string vcard = (zelto::test::BinDir() / "vcard").string();
  ASSERT_EQ(zelto::test::RunBounded({vcard, "install", "--cards", "1"}, zelto::test::EnvironmentWith({}), 20s), 0);
  zelto::test::SpawnedProcess service({vcard, "serve", "--no-demo"}, zelto::test::EnvironmentWith({}), "-");
  ASSERT_TRUE(session->WaitForPorts("zelto_card1_outputs", false, 10)) << session->LogTail();
  ASSERT_TRUE(session->WaitForPorts("zelto_card1_play_12", true, 2));

  // The card's own links all made, the clock sink's among them: the card's group has its driver.
  ASSERT_TRUE(session->WaitForLinksInto({{"zelto_card1_dsp", 30}, {"zelto_card1_outputs", 10}, {"zelto_card1_clock", 1}}));

  pw_init(nullptr, nullptr);
  pw_thread_loop* loop = pw_thread_loop_new("same-cycle", nullptr);
  pw_context* context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
  pw_thread_loop_start(loop);
  pw_thread_loop_lock(loop);
  pw_core* core = pw_context_connect(context, nullptr, 0);
  // One click into playback 1 and line input 1 at once; one ear on output jack 1 (the playback),
  // one on record device 1-2's left channel (the line input, selected by default).
  ClickNode sender, outputEar, recordEar;
  if (core) {
    sender.Make(core, "zelto_test_click", true);
    outputEar.Make(core, "zelto_test_output_ear", false);
    recordEar.Make(core, "zelto_test_record_ear", false);
  }
  pw_thread_loop_unlock(loop);
  // Whatever the checks below do, the nodes go before the test's objects they call back into.
  struct Teardown {
    pw_thread_loop* loop;
    pw_context* context;
    pw_core* core;
    std::vector<ClickNode*> nodes;
    ~Teardown() {
      pw_thread_loop_lock(loop);
      for (ClickNode* node : nodes) {
        if (node->filter) pw_filter_destroy(node->filter);
      }
      if (core) pw_core_disconnect(core);
      pw_thread_loop_unlock(loop);
      pw_thread_loop_stop(loop);
      pw_context_destroy(context);
      pw_thread_loop_destroy(loop);
    }
  } teardown{loop, context, core, {&sender, &outputEar, &recordEar}};
  ASSERT_NE(core, nullptr);

  ASSERT_TRUE(session->WaitForPorts("zelto_test_click", false, 1));
  ASSERT_TRUE(session->WaitForPorts("zelto_test_output_ear", true, 1));
  ASSERT_TRUE(session->WaitForPorts("zelto_test_record_ear", true, 1));
  ASSERT_TRUE(session->Link("zelto_test_click:out", "zelto_card1_play_12:playback_FL"));
  ASSERT_TRUE(session->Link("zelto_test_click:out", "zelto_card1_inputs:playback_AUX0"));
  ASSERT_TRUE(session->Link("zelto_card1_outputs:capture_AUX0", "zelto_test_output_ear:in"));
  ASSERT_TRUE(session->Link("zelto_card1_rec_12:capture_FL", "zelto_test_record_ear:in"));
  std::this_thread::sleep_for(500ms);  // the graph takes the new links in

  // Clicks until three in a row arrive at the very clock position they were sent at. The graph
  // may still be settling the new links (on a loaded machine a first click can fall into a
  // reconfiguration); a card that adds a cycle never gets there.
  int inARow = 0;
  std::string last;
  for (int click = 0; click < 12 && inARow < 3; ++click) {
    outputEar.at.store(-1);
    recordEar.at.store(-1);
    sender.at.store(-1);
    sender.armed.store(true);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((outputEar.at.load() < 0 || recordEar.at.load() < 0) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    bool sameCycle = true;
    last.clear();
    for (const ClickNode* ear : {&outputEar, &recordEar}) {
      const char* path = ear == &outputEar ? "playback to output jack" : "line input to record device";
      const std::int64_t at = ear->at.load();
      if (at < 0) {
        last += std::string(path) + ": the click never arrived; ";
      } else if (at != sender.at.load()) {
        last += std::string(path) + ": latency in frames " + std::to_string(at - sender.at.load()) + "; ";
      }
      sameCycle = sameCycle && at == sender.at.load();
    }
    inARow = sameCycle ? inARow + 1 : 0;
  }
  EXPECT_EQ(inARow, 3) << last;
}

}  // namespace
}  // namespace vcard::test
