#include "vcard/service/pipewire_engine.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "vcard/service/card_graph.h"
#include "vcard/service/card_process.h"
#include "vcard/service/default_sink.h"
#include "vcard/service/engine_status.h"
#include "vcard/service/link_plan.h"
#include "vcard/service/node_plan.h"
#include "vcard/service/own_proxy.h"
#include "vcard/service/pipewire_calls.h"
#include "vcard/service/pipewire_workarounds.h"
#include "vcard/service/registry_mirror.h"
#include "vcard/service/route_plan.h"

namespace vcard {
namespace {

static_assert(kNoId == SPA_ID_INVALID);

constexpr int kRetrySeconds = 1;

// One card: its processing (for the real-time thread) and, on the loop thread, everything it made
// in the graph.
struct CardSlot {
  int slot = 0;
  CardProcess process;
  bool built = false;
  CardGraph graph;
  pw_filter* filter = nullptr;
  spa_hook filterListener{};
  std::vector<std::unique_ptr<NodeProxy>> nodes;  // as in graph.nodes; null where the server made none
  LinkBook book;
  RouteBook routes;  // the links of its output pairs to where they are heard
  bool metered = false;  // its clock link is made active (not passive): the card runs
};

// What the service thread wants of the cards.
struct Wanted {
  std::array<bool, kMaxCards> present{};
  std::array<bool, kMaxCards> metered{};
  std::array<CardRoutes, kMaxCards> routes{};
  std::array<std::array<std::uint32_t, kPairsPerCard>, kMaxCards> routeSets{};
  bool operator==(const Wanted&) const = default;
};

timespec After(EngineClock::duration duration) {
  // A zero time disarms a timer: the soonest is a microsecond.
  const auto ns = std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count(), 1000);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

class PipeWireEngine final : public AudioEngine {
 public:
  PipeWireEngine(const PipeWireOptions& options, const ServiceState& state);
  ~PipeWireEngine() override;

  void Apply(const ServiceState& state) override;
  void SetMetered(int slot, bool metered) override;
  std::array<std::int32_t, 2> TakePeaks(Direction direction, int slot, int pair) override {
    return cards_[slot].process.dsp->TakePeaks(direction, pair);
  }
  std::string StatusText() const override { return vcard::StatusText(Status()); }
  std::string StatusJson() const override { return vcard::StatusJson(Status()); }

 private:
  bool Start();
  EngineStatus Status() const;
  // Loop thread.
  void Connect();
  void Teardown();
  bool Build(CardSlot& card, const CardGraph& graph);
  void Unbuild(CardSlot& card);
  void FollowWanted();
  void KeepRunning(CardSlot& card, bool metered);
  void Reconcile();
  std::unique_ptr<LinkProxy> MakeLink(CardSlot& card, const LinkToMake& link, EngineClock::time_point now);
  void Route(CardSlot& card, const CardNodeIds& ids, const Wanted& wanted, EngineClock::time_point now,
             std::optional<EngineClock::time_point>& wake);

  static void OnWake(void* data, std::uint64_t);
  static void OnTimer(void* data, std::uint64_t);
  static void OnReconcile(void* data, std::uint64_t) { static_cast<PipeWireEngine*>(data)->Reconcile(); }
  static void OnCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);
  static void OnGlobal(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t version, const spa_dict* props);
  static void OnGlobalRemove(void* data, std::uint32_t id);

  const PipeWireOptions options_;
  const LibraryWorkarounds workarounds_ = RunningLibraryWorkarounds();
  StatusBoard status_;
  PipeWireCalls calls_{status_};
  pw_thread_loop* threadLoop_ = nullptr;
  bool running_ = false;  // the loop thread runs
  pw_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  spa_source* wake_ = nullptr;
  spa_source* timer_ = nullptr;
  spa_source* reconcile_ = nullptr;  // signalled per registry change, run once per burst
  spa_source* settle_ = nullptr;     // runs Reconcile when a link's back-off or time in flight ends
  std::array<CardSlot, kMaxCards> cards_;

  // Loop thread only. The registry, the device nodes and the links on core_; the processing nodes
  // on dspCore_, which is a connection of its own where the library needs it
  // (pipewire_workarounds.h), else core_ again.
  pw_core* core_ = nullptr;
  pw_core* dspCore_ = nullptr;
  spa_hook dspCoreListener_{};
  pw_registry* registry_ = nullptr;
  spa_hook coreListener_{}, registryListener_{};
  bool lost_ = false;
  bool everConnected_ = false;
  RegistryMirror mirror_;
  std::unique_ptr<DefaultSinkWatch> defaultSink_;

  // What the service thread wants.
  mutable std::mutex wantedMutex_;
  Wanted wanted_;
};

PipeWireEngine::PipeWireEngine(const PipeWireOptions& options, const ServiceState& state) : options_(options) {
  for (int slot = 0; slot < kMaxCards; ++slot) {
    cards_[slot].slot = slot;
    cards_[slot].process.dsp = std::make_unique<CardDsp>(slot);
    cards_[slot].process.dsp->SetDemo(options.demo);
    cards_[slot].process.checkBufferMemory = workarounds_.checkBufferMemory;
  }
  Apply(state);
  pw_init(nullptr, nullptr);
  if (!Start()) {
    status_.SetState("stopped: the engine could not start");
    return;
  }
  // The first connection is made on the loop thread too: the service thread never waits on it.
  pw_loop_signal_event(loop_, wake_);
}

bool PipeWireEngine::Start() {
  threadLoop_ = calls_.NewThreadLoop("zelto-audio");
  if (!threadLoop_) return false;
  loop_ = pw_thread_loop_get_loop(threadLoop_);
  // The real-time client configuration of this library: its rt module gives the processing thread
  // a real-time priority where the system allows one. Without it the thread is an ordinary one
  // that any busy program on the machine can hold off for several cycles, and the card's nodes
  // miss them.
  context_ = calls_.NewContext(loop_, pw_properties_new(PW_KEY_CONFIG_NAME, RunningRealtimeClientConfig(), nullptr));
  if (!context_) return false;
  wake_ = calls_.AddEvent(loop_, OnWake, this, "wake");
  timer_ = calls_.AddTimer(loop_, OnTimer, this, "reconnect");
  reconcile_ = calls_.AddEvent(loop_, OnReconcile, this, "reconcile");
  settle_ = calls_.AddTimer(loop_, OnReconcile, this, "settle");
  if (!wake_ || !timer_ || !reconcile_ || !settle_) return false;
  defaultSink_ = std::make_unique<DefaultSinkWatch>(loop_, reconcile_);
  running_ = calls_.StartThreadLoop(threadLoop_);
  return running_;
}

PipeWireEngine::~PipeWireEngine() {
  if (running_) {
    pw_thread_loop_lock(threadLoop_);
    Teardown();
    defaultSink_.reset();
    pw_thread_loop_unlock(threadLoop_);
    pw_thread_loop_stop(threadLoop_);
  }
  for (spa_source* source : {wake_, timer_, reconcile_, settle_}) {
    if (source) pw_loop_destroy_source(loop_, source);
  }
  if (context_) pw_context_destroy(context_);
  if (threadLoop_) pw_thread_loop_destroy(threadLoop_);
}

void PipeWireEngine::Apply(const ServiceState& state) {
  Wanted wanted;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    wanted.metered = wanted_.metered;  // the service tells those apart (SetMetered)
  }
  for (int slot = 0; slot < kMaxCards; ++slot) {
    wanted.routes[slot] = state.cards[slot].routes;
    wanted.routeSets[slot] = state.cards[slot].routeSets;
    if (!state.cards[slot].present) continue;
    cards_[slot].process.dsp->Store(MixOf(state.cards[slot]));
    wanted.present[slot] = true;
  }
  bool changed;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    changed = wanted != wanted_;
    wanted_ = wanted;
  }
  if (changed && running_) pw_loop_signal_event(loop_, wake_);
}

void PipeWireEngine::SetMetered(int slot, bool metered) {
  bool changed;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    changed = wanted_.metered[slot] != metered;
    wanted_.metered[slot] = metered;
  }
  if (changed && running_) pw_loop_signal_event(loop_, wake_);
}

EngineStatus PipeWireEngine::Status() const {
  EngineStatus status;
  status_.Fill(status);
  status.demo = options_.demo;
  status.thread = "not running";
  for (int slot = 0; slot < kMaxCards; ++slot) {
    const CardProcess& process = cards_[slot].process;
    CardStatus& card = status.cards[slot];
    card.cycles = process.cycles.load(std::memory_order_acquire);
    card.xruns = process.xruns.load();
    card.rate = process.rate.load();
    card.quantum = process.quantum.load();
    // The first card that ran has its thread stored.
    if (card.cycles > 0 && status.thread == "not running") {
      status.thread = ThreadScheduling(process.thread.load(std::memory_order_relaxed));
    }
  }
  return status;
}

void PipeWireEngine::OnWake(void* data, std::uint64_t) {
  auto* self = static_cast<PipeWireEngine*>(data);
  if (!self->core_ && !self->lost_) {
    self->Connect();
    return;
  }
  self->FollowWanted();
}

void PipeWireEngine::OnTimer(void* data, std::uint64_t) {
  auto* self = static_cast<PipeWireEngine*>(data);
  if (self->lost_ && self->core_) self->Teardown();
  if (!self->core_) self->Connect();
}

void PipeWireEngine::Connect() {
  pw_core* core = pw_context_connect(context_, nullptr, 0);
  pw_core* dspCore = core && workarounds_.ownDspConnection ? pw_context_connect(context_, nullptr, 0) : core;
  pw_registry* registry = core && dspCore ? calls_.GetRegistry(core) : nullptr;
  if (!registry) {
    if (dspCore && dspCore != core) pw_core_disconnect(dspCore);
    if (core) pw_core_disconnect(core);
    if (!lost_) {
      status_.Event("no PipeWire server; trying again every " + std::to_string(kRetrySeconds) + " s");
      status_.SetState("waiting for the server");
    }
    lost_ = true;
    timespec again{kRetrySeconds, 0};
    pw_loop_update_timer(loop_, timer_, &again, nullptr, false);
    return;
  }
  core_ = core;
  dspCore_ = dspCore;
  registry_ = registry;
  static const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = OnCoreError;
    return events;
  }();
  static const pw_registry_events kRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = OnGlobal;
    events.global_remove = OnGlobalRemove;
    return events;
  }();
  pw_core_add_listener(core_, &coreListener_, &kCoreEvents, this);
  if (dspCore_ != core_) pw_core_add_listener(dspCore_, &dspCoreListener_, &kCoreEvents, this);
  pw_registry_add_listener(registry_, &registryListener_, &kRegistryEvents, this);
  status_.Event(everConnected_ ? "PipeWire server back; nodes rebuilt" : "connected to the PipeWire server");
  everConnected_ = true;
  lost_ = false;
  pw_loop_update_timer(loop_, timer_, nullptr, nullptr, false);  // no more retries
  status_.SetState("running");
  FollowWanted();
}

void PipeWireEngine::Teardown() {
  for (CardSlot& card : cards_) Unbuild(card);
  if (defaultSink_) defaultSink_->Clear();
  mirror_ = {};
  if (registry_) {
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
  }
  if (dspCore_ && dspCore_ != core_) {
    spa_hook_remove(&dspCoreListener_);
    pw_core_disconnect(dspCore_);
  }
  dspCore_ = nullptr;
  if (core_) {
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
}

void PipeWireEngine::OnCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
  auto* self = static_cast<PipeWireEngine*>(data);
  if (id == PW_ID_CORE && res == -EPIPE) {
    if (!self->lost_) {
      self->status_.Event("PipeWire server lost; its nodes are gone");
      self->status_.SetState("waiting for the server");
    }
    self->lost_ = true;
    // Torn down from the timer, not from inside the core's own callback.
    timespec soon{0, 10'000'000};
    timespec again{kRetrySeconds, 0};
    pw_loop_update_timer(self->loop_, self->timer_, &soon, &again, false);
    return;
  }
  self->status_.Event(std::string("PipeWire error on object ") + std::to_string(id) + ": " + (message ? message : ""));
}

void PipeWireEngine::FollowWanted() {
  if (!core_ || lost_) return;
  Wanted wanted;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    wanted = wanted_;
  }
  for (CardSlot& card : cards_) {
    const NodeStep step = PlanNodes(card.slot, {card.built, card.process.remake}, wanted.present[card.slot]);
    card.process.remake = false;
    if (step.remove) Unbuild(card);
    if (!step.event.empty()) status_.Event(step.event);
    if (step.make) Build(card, *step.make);
    KeepRunning(card, wanted.metered[card.slot]);
  }
  Reconcile();
}

// Idle when idle: every link the engine makes is passive, so that a card runs only while some
// other client's link (a player, a recorder) joins it to the graph; then the server suspends its
// nodes, as it does an idle device. A metered card runs all the same: its link from the processing
// node to the clock sink is then made active. A link's passivity is fixed when it is made, so the
// clock link is removed here and the link planner makes it again, as the metering wants it.
// (node.always-process, changed on a running filter, does not start a card whose links are all
// passive in the 0.3 series: the server decides whether a group runs by its links alone.)
void PipeWireEngine::KeepRunning(CardSlot& card, bool metered) {
  if (!card.built || card.metered == metered) return;
  card.metered = metered;
  const std::uint32_t dsp = card.filter ? pw_filter_get_node_id(card.filter) : kNoId;
  const std::uint32_t clockPort = dsp == kNoId ? kNoId : mirror_.FindPort(dsp, true, kClockPort, "");
  std::erase_if(card.book.links, [clockPort](const auto& entry) { return entry.first.first == clockPort; });
  status_.Event("card " + std::to_string(card.slot + 1) +
                (metered ? ": metered, runs always" : ": not metered, runs while a client plays or records"));
}

// Makes the card's device and jack nodes and its processing node. On a failure the card keeps no
// nodes at all (the status says what failed); they are tried again when the cards wanted change
// or the server comes back.
bool PipeWireEngine::Build(CardSlot& card, const CardGraph& graph) {
  card.graph = graph;
  card.built = true;  // from here on Unbuild undoes whatever was made
  for (const GraphNode& node : card.graph.nodes) {
    std::string positions;
    for (const std::string& p : node.positions) positions += (positions.empty() ? "" : ",") + p;
    pw_properties* props = pw_properties_new(
        "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, node.name.c_str(), PW_KEY_NODE_DESCRIPTION,
        node.description.c_str(), PW_KEY_MEDIA_CLASS, node.mediaClass.c_str(), "audio.position", positions.c_str(),
        PW_KEY_OBJECT_LINGER, "false", "monitor.channel-volumes", "true", "node.virtual", "true",
        "session.suspend-timeout-seconds", "0", nullptr);
    if (props) {
      pw_properties_setf(props, "audio.channels", "%zu", node.positions.size());
      pw_properties_setf(props, PW_KEY_PRIORITY_DRIVER, "%d", node.driverPriority);
    }
    pw_proxy* proxy = calls_.CreateObject(core_, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, props,
                                          "node " + node.name);
    // A node the server could not make leaves its place empty: its links are not made.
    card.nodes.push_back(proxy ? std::make_unique<NodeProxy>(proxy, loop_, reconcile_) : nullptr);
  }
  pw_properties* props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_NAME,
      card.graph.dspName.c_str(), PW_KEY_NODE_DESCRIPTION, card.graph.dspDescription.c_str(),
      "node.want-driver", "true", nullptr);
  card.filter = calls_.NewFilter(dspCore_, card.graph.dspName, props);
  if (!card.filter) {
    Unbuild(card);
    return false;
  }
  pw_filter_add_listener(card.filter, &card.filterListener, &kCardFilterEvents, &card.process);
  card.process.loop = loop_;
  card.process.wake = wake_;
  auto addPort = [&](pw_direction direction, const std::string& name) -> DspPort* {
    pw_properties* props =
        pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME, name.c_str(), nullptr);
    if (const auto alias = card.graph.dspAliases.find(name); props && alias != card.graph.dspAliases.end()) {
      pw_properties_set(props, PW_KEY_PORT_ALIAS, alias->second.c_str());
    }
    void* data = calls_.AddFilterPort(card.filter, direction, sizeof(DspPort), props,
                                      "port " + name + " of " + card.graph.dspName);
    return data ? new (data) DspPort : nullptr;  // freed with the filter (a trivial destructor)
  };
  // The port lists are complete before the filter runs: the real-time thread reads them.
  std::vector<DspPort*> inPorts, outPorts;
  for (const std::string& name : card.graph.dspInputs) inPorts.push_back(addPort(PW_DIRECTION_INPUT, name));
  for (const std::string& name : card.graph.dspOutputs) outPorts.push_back(addPort(PW_DIRECTION_OUTPUT, name));
  card.process.inPorts = std::move(inPorts);
  card.process.outPorts = std::move(outPorts);
  if (!calls_.ConnectFilter(card.filter, PW_FILTER_FLAG_RT_PROCESS, card.graph.dspName)) {
    Unbuild(card);
    return false;
  }
  card.process.fresh.store(true);
  status_.Show(card.slot, card.graph);
  status_.Event("card " + std::to_string(card.slot + 1) + ": nodes made");
  return true;
}

void PipeWireEngine::Unbuild(CardSlot& card) {
  if (!card.built) return;
  card.book.Clear();
  card.routes.ForgetLinks();
  if (card.filter) {
    spa_hook_remove(&card.filterListener);
    pw_filter_destroy(card.filter);  // waits for the real-time thread to leave the node
    card.filter = nullptr;
  }
  card.process.inPorts.clear();
  card.process.outPorts.clear();
  card.nodes.clear();
  card.built = false;
  card.metered = false;  // the clock link is made as metering wants it when the nodes come back
  status_.Show(card.slot, std::nullopt);
  card.process.dsp->SetLinkedJacks(0);
  card.process.dsp->SetRecording(0);
}

// Plans every card's links on what the registry shows and makes the links the plans name; tells
// each card's processing which of its input jacks have a source and which record devices are
// recorded.
void PipeWireEngine::Reconcile() {
  if (!core_ || lost_) return;
  const auto now = EngineClock::now();
  int room = workarounds_.linksInFlight;
  for (const CardSlot& card : cards_) room -= card.book.InFlight(now);
  Wanted wanted;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    wanted = wanted_;
  }
  std::optional<EngineClock::time_point> wake;
  for (CardSlot& card : cards_) {
    if (!card.built) continue;
    CardNodeIds ids;
    for (const auto& node : card.nodes) ids.nodes.push_back(node ? node->Id() : kNoId);
    ids.dsp = card.filter ? pw_filter_get_node_id(card.filter) : kNoId;
    const LinkPlan plan = PlanLinks(card.slot, card.graph, ids, mirror_, card.book, now, room);
    for (const std::string& event : plan.events) status_.Event(event);
    for (const LinkToMake& link : plan.make) {
      if (auto record = MakeLink(card, link, now)) card.book.links[{link.outPort, link.inPort}] = std::move(record);
    }
    card.process.dsp->SetLinkedJacks(plan.linkedJacks);
    card.process.dsp->SetRecording(plan.recordedPairs);
    if (plan.wake && (!wake || *plan.wake < *wake)) wake = plan.wake;
    Route(card, ids, wanted, now, wake);
  }
  if (wake) {
    timespec at = After(*wake - now);
    pw_loop_update_timer(loop_, settle_, &at, nullptr, false);
  }
}

// Links the card's output pairs to where the user hears them.
void PipeWireEngine::Route(CardSlot& card, const CardNodeIds& ids, const Wanted& wanted, EngineClock::time_point now,
                           std::optional<EngineClock::time_point>& wake) {
  std::uint32_t outputs = kNoId;
  for (std::size_t i = 0; i < card.graph.nodes.size() && i < ids.nodes.size(); ++i) {
    if (card.graph.nodes[i].name == OutputJacksNode(card.slot)) outputs = ids.nodes[i];
  }
  // Retired links go with their records, which the plan drops from the book.
  const RoutePlan plan = PlanRoutes(card.slot, wanted.routes[card.slot], wanted.routeSets[card.slot],
                                    defaultSink_->Sink(), outputs, mirror_, card.routes, now);
  for (const std::string& event : plan.events) status_.Event(event);
  for (const RouteLink& made : plan.make) {
    if (auto record = MakeLink(card, made.link, now)) {
      card.routes.pairs[made.pair].links[{made.link.outPort, made.link.inPort}] = std::move(record);
    }
  }
  if (plan.wake && (!wake || *plan.wake < *wake)) wake = plan.wake;
}

std::unique_ptr<LinkProxy> PipeWireEngine::MakeLink(CardSlot& card, const LinkToMake& link, EngineClock::time_point now) {
  // Passive, but for a metered card's clock link (KeepRunning).
  const auto port = mirror_.ports.find(link.outPort);
  const bool wakes = card.metered && card.filter && link.outNode == pw_filter_get_node_id(card.filter) &&
                     port != mirror_.ports.end() && port->second.name == kClockPort;
  pw_properties* props =
      pw_properties_new(PW_KEY_OBJECT_LINGER, "false", PW_KEY_LINK_PASSIVE, wakes ? "false" : "true", nullptr);
  if (props) {
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", link.outNode);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", link.outPort);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", link.inNode);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", link.inPort);
  }
  pw_proxy* proxy = calls_.CreateObject(core_, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, props,
                                        "a link of card " + std::to_string(card.slot + 1));
  if (!proxy) return nullptr;
  auto record = std::make_unique<LinkProxy>(proxy, loop_, reconcile_);
  record->made = now;
  return record;
}

void PipeWireEngine::OnGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                              const spa_dict* props) {
  auto* self = static_cast<PipeWireEngine*>(data);
  if (!props) return;
  auto get = [props](const char* key) {
    const char* value = spa_dict_lookup(props, key);
    return std::string(value ? value : "");
  };
  auto number = [&](const char* key) {
    const std::string value = get(key);
    return value.empty() ? kNoId : static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  };
  if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
    // A route's target is found by name; the card's own nodes by their proxies' ids.
    self->mirror_.nodes[id] = {get(PW_KEY_NODE_NAME), get(PW_KEY_MEDIA_CLASS)};
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
    self->defaultSink_->Global(self->registry_, id, type, props);
    return;
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
    self->mirror_.ports[id] = {number(PW_KEY_NODE_ID), get(PW_KEY_PORT_DIRECTION) == "out", get(PW_KEY_PORT_NAME),
                               get(PW_KEY_AUDIO_CHANNEL)};
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
    self->mirror_.links[id] = {number(PW_KEY_LINK_OUTPUT_NODE), number(PW_KEY_LINK_OUTPUT_PORT),
                               number(PW_KEY_LINK_INPUT_NODE), number(PW_KEY_LINK_INPUT_PORT)};
  } else {
    return;
  }
  pw_loop_signal_event(self->loop_, self->reconcile_);
}

void PipeWireEngine::OnGlobalRemove(void* data, std::uint32_t id) {
  auto* self = static_cast<PipeWireEngine*>(data);
  // A port gone takes our links on it along (its node reconfigured or removed): they are made
  // again when ports are there.
  if (self->mirror_.ports.erase(id)) {
    for (CardSlot& card : self->cards_) card.book.ForgetPort(id);
  }
  self->mirror_.links.erase(id);
  self->mirror_.nodes.erase(id);
  self->defaultSink_->GlobalRemove(id);
  pw_loop_signal_event(self->loop_, self->reconcile_);
}

}  // namespace

std::unique_ptr<AudioEngine> StartPipeWireEngine(const PipeWireOptions& options, const ServiceState& state) {
  return std::make_unique<PipeWireEngine>(options, state);
}

}  // namespace vcard
