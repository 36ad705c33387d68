/*
 * Renders an EngineStatus as a text block or a JSON object, and implements StatusBoard, whose
 * fields are all guarded by one mutex. The loop thread calls SetState, Event, Failure and Show.
 * The service thread calls Fill, which copies the state, the events and each card's graph in one
 * locked step and leaves the other EngineStatus fields as the caller set them.
 */
#include "vcard/service/engine_status.h"

#include <cstdio>
#include <sstream>

#include "vcard/service/json_text.h"

namespace vcard {

std::string StatusText(const EngineStatus& status) {
  std::ostringstream out;
  out << "audio: PipeWire, " << status.state << (status.demo ? "" : ", no demo programme") << '\n';
  out << "  processing thread: " << status.thread << '\n';
  for (int slot = 0; slot < kMaxCards; ++slot) {
    const CardStatus& card = status.cards[slot];
    // A card is skipped only when it has no graph and has never cycled. One with cycles but no
    // graph still prints its counters and "no nodes".
    if (!card.graph && card.cycles == 0) continue;
    out << "  card " << slot + 1 << ": rate " << card.rate << " Hz, quantum " << card.quantum << ", cycles "
        << card.cycles << ", xruns " << card.xruns << '\n';
    if (!card.graph) {
      out << "    no nodes\n";
      continue;
    }
    for (const GraphNode& node : card.graph->nodes) {
      out << "    " << node.name << " (" << node.mediaClass << ") \"" << node.description << "\"\n";
    }
    // The processing node is listed last, after the graph's own nodes.
    out << "    " << card.graph->dspName << " (processing)\n";
  }
  for (const std::string& event : status.events) out << "  " << event << '\n';
  return out.str();
}

std::string StatusJson(const EngineStatus& status) {
  std::ostringstream out;
  out << "{\"engine\":\"pipewire\",\"state\":" << JsonString(status.state)
      << ",\"demo\":" << (status.demo ? "true" : "false") << ",\"thread\":" << JsonString(status.thread)
      << ",\"cards\":[";
  for (int slot = 0; slot < kMaxCards; ++slot) {
    const CardStatus& card = status.cards[slot];
    out << (slot ? "," : "") << "{\"card\":" << slot + 1 << ",\"rate\":" << card.rate << ",\"quantum\":" << card.quantum
        << ",\"cycles\":" << card.cycles << ",\"xruns\":" << card.xruns << ",\"nodes\":[";
    // Each node object is followed by a comma, which works because the processing object always
    // comes next. Without a graph, "nodes" is [].
    if (card.graph) {
      for (const GraphNode& node : card.graph->nodes) {
        out << "{\"name\":" << JsonString(node.name) << ",\"description\":" << JsonString(node.description)
            << ",\"class\":" << JsonString(node.mediaClass) << "},";
      }
      out << "{\"name\":" << JsonString(card.graph->dspName)
          << ",\"description\":" << JsonString(card.graph->dspDescription) << ",\"class\":\"processing\"}";
    }
    out << "]}";
  }
  out << "],\"events\":[";
  bool first = true;
  for (const std::string& event : status.events) {
    out << (first ? "" : ",") << JsonString(event);
    first = false;
  }
  out << "]}";
  return out.str();
}

void StatusBoard::SetState(const std::string& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = state;
}

void StatusBoard::Event(const std::string& text) {
  // The time is taken before locking, which keeps the lock short.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::ostringstream line;
  // One fixed decimal, so 3.14159 seconds gives "3.1 s: text".
  line.precision(1);
  line << std::fixed << seconds << " s: " << text;
  std::lock_guard<std::mutex> lock(mutex_);
  // After a push, the oldest entries are dropped until kEventsKept (12) remain. The 13th event
  // therefore drops the first.
  events_.push_back(line.str());
  while (events_.size() > kEventsKept) events_.pop_front();
}

void StatusBoard::Failure(const std::string& text) {
  // The stderr line is written before Event takes the lock.
  std::fprintf(stderr, "vcard: audio engine: %s\n", text.c_str());
  Event(text);
}

void StatusBoard::Show(int slot, std::optional<CardGraph> graph) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Passing nullopt clears the card's shown graph.
  shown_[slot] = std::move(graph);
}

void StatusBoard::Fill(EngineStatus& status) const {
  std::lock_guard<std::mutex> lock(mutex_);
  status.state = state_;
  status.events = events_;
  // Graphs are copied whole. The cards' rates, quanta and counters are not touched.
  for (int slot = 0; slot < kMaxCards; ++slot) status.cards[slot].graph = shown_[slot];
}

}  // namespace vcard
