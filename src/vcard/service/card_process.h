#pragma once
// One card's processing node as the graph's real-time thread runs it: the pw_filter's events
// (process, add_buffer, remove_buffer), the buffers they hand the card's processing (card_dsp.h)
// and the statistics they keep for the status. Everything here lives as long as the engine, so
// that the real-time thread never meets freed memory; only the PipeWire objects come and go.
#include <pipewire/filter.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "vcard/service/card_dsp.h"
#include "vcard/service/xrun_count.h"

namespace vcard {

// What the engine keeps with each port of a processing node: how many of its buffers the server
// handed over in memory that cannot be read (the real-time thread leaves such a port alone).
struct DspPort {
  std::atomic<int> unreadableBuffers{0};
};
static_assert(std::is_trivially_destructible_v<DspPort>, "the filter frees its ports' data without destroying it");

struct CardProcess {
  std::unique_ptr<CardDsp> dsp;
  // Real-time statistics; the service thread reads them for the status.
  std::atomic<std::uint64_t> cycles{0};
  std::atomic<std::uint64_t> xruns{0};
  std::atomic<std::uint32_t> rate{0};
  std::atomic<std::uint32_t> quantum{0};
  // The thread that runs the processing (no system call: pthread_self reads the thread pointer);
  // the status asks the system how it is scheduled.
  std::atomic<pthread_t> thread{};
  // Set when the nodes are made: the graph pauses while it takes them in, which is no xrun.
  std::atomic<bool> fresh{true};
  XrunCount xrunCount;  // real-time thread only

  // Complete before the filter runs: the real-time thread reads them. A null port is silence.
  std::vector<DspPort*> inPorts, outPorts;

  // Loop thread: whether buffers' memory is checked as it arrives (pipewire_workarounds.h), and
  // whether a port got memory it cannot read, upon which the card's nodes are made again; `wake`
  // is signalled on `loop` then.
  bool checkBufferMemory = false;
  bool remake = false;
  pw_loop* loop = nullptr;
  spa_source* wake = nullptr;
};

// The events of a card's pw_filter; their data is the card's CardProcess.
extern const pw_filter_events kCardFilterEvents;

// How a processing thread is scheduled, for the status: a thread without a real-time priority
// is held off by any busy program and the card misses cycles.
std::string ThreadScheduling(pthread_t thread);

}  // namespace vcard
