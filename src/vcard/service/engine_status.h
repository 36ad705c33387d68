#pragma once
// The PipeWire engine's part of `vcard status`: what the engine reports (EngineStatus, taken whole
// under one lock) and its two forms, a text block and a JSON object. The engine's loop thread
// writes the state, events and shown graphs into a StatusBoard; the service thread reads them.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "vcard/protocol/card_contract.h"
#include "vcard/service/card_graph.h"

namespace vcard {

struct CardStatus {
  std::uint32_t rate = 0, quantum = 0;
  std::uint64_t cycles = 0, xruns = 0;
  std::optional<CardGraph> graph;  // the card's nodes, while it has them
};

struct EngineStatus {
  std::string state;
  bool demo = true;
  std::string thread;  // how the processing thread is scheduled
  std::array<CardStatus, kMaxCards> cards;
  std::deque<std::string> events;  // the latest, oldest first
};

std::string StatusText(const EngineStatus& status);
std::string StatusJson(const EngineStatus& status);

// The engine's state, its latest events and the graph of each card that has nodes; safe to use
// from any thread.
class StatusBoard {
 public:
  static constexpr std::size_t kEventsKept = 12;
  StatusBoard() : started_(std::chrono::steady_clock::now()) {}

  void SetState(const std::string& state);
  // An event, stamped with the seconds since the engine started.
  void Event(const std::string& text);
  // A call that failed: an event, and a line on stderr.
  void Failure(const std::string& text);
  void Show(int slot, std::optional<CardGraph> graph);
  // Fills the state, events and graphs of `status`.
  void Fill(EngineStatus& status) const;

 private:
  const std::chrono::steady_clock::time_point started_;
  mutable std::mutex mutex_;
  std::string state_ = "connecting";
  std::deque<std::string> events_;
  std::array<std::optional<CardGraph>, kMaxCards> shown_;
};

}  // namespace vcard
