#include "vcard/service/pipewire_engine.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

#include "vcard/service/card_dsp.h"
#include "vcard/service/card_graph.h"
#include "vcard/service/readable_memory.h"

namespace vcard {
namespace {

constexpr std::size_t kEventsKept = 12;
constexpr int kRetrySeconds = 1;
constexpr int kLinkAttempts = 3;
constexpr int kLinksInFlight = 4;
// A link not settled by then no longer holds the next ones back.
constexpr auto kLinkSettleBound = std::chrono::seconds(2);

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A node or link the engine made, with what the server says of it. Nodes are known by the global
// id their proxy is bound to, never by name: a card unplugged and plugged again has two nodes of
// the same name for a moment (the old one not yet gone), and ids are reused. A link the server
// refused or removed is marked gone and made again; a link is settled once its buffers are in
// place (paused or active).
struct OwnProxy {
  pw_proxy* proxy = nullptr;
  spa_hook listener{};
  spa_hook linkListener{};
  bool isLink = false;
  std::uint32_t id = SPA_ID_INVALID;  // the bound global id
  bool gone = false;
  bool settled = false;
  std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();
  spa_source* changed = nullptr;      // signalled when any of the above changes

  OwnProxy(pw_proxy* made, spa_source* reconcile, pw_loop* loop, bool link = false)
      : proxy(made), isLink(link), changed(reconcile), loop_(loop) {
    static const pw_proxy_events kEvents = [] {
      pw_proxy_events events{};
      events.version = PW_VERSION_PROXY_EVENTS;
      events.bound = [](void* data, std::uint32_t global) {
        auto* self = static_cast<OwnProxy*>(data);
        self->id = global;
        pw_loop_signal_event(self->loop_, self->changed);
      };
      events.removed = [](void* data) { static_cast<OwnProxy*>(data)->MarkGone(); };
      // A link that exists already (made by somebody else) is as good as ours.
      events.error = [](void* data, int, int res, const char*) {
        if (res != -EEXIST) static_cast<OwnProxy*>(data)->MarkGone();
      };
      return events;
    }();
    pw_proxy_add_listener(proxy, &listener, &kEvents, this);
    if (!isLink) return;
    static const pw_link_events kLinkEvents = [] {
      pw_link_events events{};
      events.version = PW_VERSION_LINK_EVENTS;
      events.info = [](void* data, const pw_link_info* info) {
        auto* self = static_cast<OwnProxy*>(data);
        if (self->settled || !info || (info->state < PW_LINK_STATE_PAUSED && info->state != PW_LINK_STATE_ERROR)) return;
        self->settled = true;
        pw_loop_signal_event(self->loop_, self->changed);
      };
      return events;
    }();
    pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &linkListener, &kLinkEvents, this);
  }
  ~OwnProxy() {
    if (isLink) spa_hook_remove(&linkListener);
    spa_hook_remove(&listener);
    pw_proxy_destroy(proxy);
  }
  // Still holding the next links back.
  bool InFlight(std::chrono::steady_clock::time_point now) const {
    return !settled && !gone && now - made < kLinkSettleBound;
  }
  OwnProxy(const OwnProxy&) = delete;
  OwnProxy& operator=(const OwnProxy&) = delete;

 private:
  void MarkGone() {
    gone = true;
    pw_loop_signal_event(loop_, changed);
  }
  pw_loop* loop_;
};

// What the engine keeps with each port of a processing node: how many of its buffers the server
// handed over in memory that cannot be read (the real-time thread leaves such a port alone).
struct DspPort {
  std::atomic<int> unreadableBuffers{0};
};
static_assert(std::is_trivially_destructible_v<DspPort>, "the filter frees its ports' data without destroying it");
// Marks a buffer counted in its port's unreadable buffers.
char kUnreadableBuffer;

// The processing node of one card, and everything it made in the graph. Lives as long as the
// engine, so that the real-time thread never meets freed memory; only the PipeWire objects come
// and go.
struct CardSlot {
  int slot = 0;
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
  std::uint64_t settling = 0;  // real-time thread: frames still to run before gaps count
  // Real-time thread only: where the card's next cycle starts on the clock that drives it.
  std::uint64_t nextPosition = 0;
  std::uint32_t clockId = 0, clockRate = 0;

  // Loop thread only.
  bool built = false;
  int driverCard = -1;
  CardGraph graph;
  pw_filter* filter = nullptr;
  spa_hook filterListener{};
  std::vector<DspPort*> inPorts, outPorts;
  // A port got memory it cannot read: the card's nodes are made again (loop thread only), woken
  // through the engine's event.
  bool remake = false;
  pw_loop* loop = nullptr;
  spa_source* wake = nullptr;
  std::vector<std::unique_ptr<OwnProxy>> nodes;                                 // as in graph.nodes
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<OwnProxy>> links;  // by output and input port
  // Links the server refused, by ports: tried again a few times, then left until the ports change.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> refusals;
};

void OnProcess(void* data, spa_io_position* position) {
  auto* card = static_cast<CardSlot*>(data);
  if (!position || position->clock.duration == 0) return;
  const auto frames = static_cast<std::uint32_t>(position->clock.duration);
  const std::uint32_t rate = position->clock.rate.denom;
  CardBuffers buffers;
  auto buffer = [frames](const std::vector<DspPort*>& ports, std::size_t i) -> void* {
    if (i >= ports.size() || !ports[i] || ports[i]->unreadableBuffers.load(std::memory_order_relaxed) > 0) return nullptr;
    return pw_filter_get_dsp_buffer(ports[i], frames);
  };
  auto in = [&](std::size_t i) { return static_cast<const float*>(buffer(card->inPorts, i)); };
  auto out = [&](std::size_t i) { return static_cast<float*>(buffer(card->outPorts, i)); };
  for (int i = 0; i < kDeviceChannels; ++i) {
    buffers.play[i] = in(i);
    buffers.record[i] = out(i);
    buffers.outputs[i] = out(kDeviceChannels + i);
  }
  for (int jack = 0; jack < kInputJacks; ++jack) buffers.jacks[jack] = in(kDeviceChannels + jack);
  card->dsp->Process(buffers, frames, rate);
  if (float* clock = out(kDeviceChannels + kOutputJacks)) std::fill_n(clock, frames, 0.0f);
  // A cycle that starts later on the clock than where the card's last cycle ended means the graph
  // ran cycles without the card. Counted once the graph has settled: two seconds after the card's
  // nodes were made, or after the card moved to another clock or rate (a new driver or a forced
  // rate change moves the clock's position, over a few cycles, without any cycle lost). A cycle
  // that merely starts late loses nothing and counts nothing; one the driver skipped (it woke so
  // late that it moved on by two quanta) is lost to the card as to every node, and counts.
  const bool sameClock = position->clock.id == card->clockId && rate == card->clockRate;
  if (card->fresh.exchange(false, std::memory_order_relaxed) || !sameClock) card->settling = 2ull * rate;
  card->settling -= std::min<std::uint64_t>(card->settling, frames);
  if (card->settling == 0 && position->clock.position > card->nextPosition) {
    card->xruns.fetch_add(1, std::memory_order_relaxed);
  }
  card->clockId = position->clock.id;
  card->clockRate = rate;
  card->nextPosition = position->clock.position + frames;
  card->thread.store(pthread_self(), std::memory_order_relaxed);
  card->cycles.fetch_add(1, std::memory_order_release);
  card->rate.store(rate, std::memory_order_relaxed);
  card->quantum.store(frames, std::memory_order_relaxed);
}

// How the processing thread is scheduled, for the status: a thread without a real-time priority
// is held off by any busy program and the card misses cycles.
std::string ThreadScheduling(const std::array<CardSlot, kMaxCards>& cards) {
  auto running = std::find_if(cards.begin(), cards.end(), [](const CardSlot& card) {
    return card.cycles.load(std::memory_order_acquire) > 0;  // then its thread is stored
  });
  if (running == cards.end()) return "not running";
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(running->thread.load(std::memory_order_relaxed), &policy, &param) != 0) return "unknown";
  policy &= ~SCHED_RESET_ON_FORK;  // the rt module asks that children do not inherit the priority
  if (policy == SCHED_FIFO || policy == SCHED_RR) return "real-time, priority " + std::to_string(param.sched_priority);
  return "not real-time (the system granted no real-time priority)";
}

// A buffer arrives for a port (loop thread). libpipewire 0.3.65 can hand a client memory with the
// wrong descriptor under load: mapped past the end of its file, the buffer would kill the card
// service with SIGBUS in the real-time thread. Such a port is left alone and the card's nodes are
// made again, which brings new buffers.
void OnAddBuffer(void* data, void* portData, pw_buffer* buffer) {
  auto* card = static_cast<CardSlot*>(data);
  auto* port = static_cast<DspPort*>(portData);
  if (!port || !buffer || !buffer->buffer) return;
  for (std::uint32_t i = 0; i < buffer->buffer->n_datas; ++i) {
    const spa_data& d = buffer->buffer->datas[i];
    if (ReadableMemory(d.data, d.maxsize)) continue;
    port->unreadableBuffers.fetch_add(1, std::memory_order_relaxed);
    buffer->user_data = &kUnreadableBuffer;
    card->remake = true;
    if (card->loop && card->wake) pw_loop_signal_event(card->loop, card->wake);
    return;
  }
}

void OnRemoveBuffer(void*, void* portData, pw_buffer* buffer) {
  auto* port = static_cast<DspPort*>(portData);
  if (port && buffer && buffer->user_data == &kUnreadableBuffer) {
    port->unreadableBuffers.fetch_sub(1, std::memory_order_relaxed);
    buffer->user_data = nullptr;
  }
}

const pw_filter_events kFilterEvents = [] {
  pw_filter_events events{};
  events.version = PW_VERSION_FILTER_EVENTS;
  events.process = OnProcess;
  events.add_buffer = OnAddBuffer;
  events.remove_buffer = OnRemoveBuffer;
  return events;
}();

class PipeWireEngine final : public AudioEngine {
 public:
  PipeWireEngine(const PipeWireOptions& options, const ServiceState& state);
  ~PipeWireEngine() override;

  void Apply(const ServiceState& state) override;
  std::array<std::int32_t, 2> TakePeaks(Direction direction, int slot, int pair) override {
    return cards_[slot].dsp->TakePeaks(direction, pair);
  }
  std::string StatusText() const override;
  std::string StatusJson() const override;

 private:
  struct Port {
    std::uint32_t node;
    bool output;
    std::string name;
    std::string channel;
  };
  struct Link {
    std::uint32_t outNode, outPort, inNode, inPort;
  };

  // Loop thread.
  void Connect();
  void Teardown();
  void Build(CardSlot& card);
  void Unbuild(CardSlot& card);
  void FollowWanted();
  void Reconcile();
  std::uint32_t FindPort(std::uint32_t node, bool output, const std::string& name, const std::string& channel) const;
  void Event(const std::string& text);
  void SetState(const std::string& state);

  static void OnWake(void* data, std::uint64_t);
  static void OnTimer(void* data, std::uint64_t);
  static void OnCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);
  static void OnGlobal(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t version, const spa_dict* props);
  static void OnGlobalRemove(void* data, std::uint32_t id);

  const PipeWireOptions options_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  pw_thread_loop* threadLoop_ = nullptr;
  pw_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  spa_source* wake_ = nullptr;
  spa_source* timer_ = nullptr;
  spa_source* reconcile_ = nullptr;  // signalled per registry change, run once per burst
  spa_source* settle_ = nullptr;     // runs Reconcile when links in flight have had their time
  std::array<CardSlot, kMaxCards> cards_;

  // Loop thread only.
  // Two connections: the registry, the device nodes and the links on one; the processing nodes on
  // the other. The registry's stream of globals is large, and when the server cannot write a
  // message burst whole, libpipewire 0.3.65's client loses the file descriptors that went ahead of
  // their messages: the processing nodes' own messages, which carry descriptors, stay on a
  // connection that carries little else.
  pw_core* core_ = nullptr;
  pw_core* dspCore_ = nullptr;
  spa_hook dspCoreListener_{};
  pw_registry* registry_ = nullptr;
  spa_hook coreListener_{}, registryListener_{};
  bool lost_ = false;
  bool everConnected_ = false;
  std::map<std::uint32_t, Port> ports_;
  std::map<std::uint32_t, Link> links_;

  // What the service thread wants: per slot the driver's card number, or -1 for no card.
  mutable std::mutex wantedMutex_;
  std::array<int, kMaxCards> wanted_{-1, -1, -1, -1};

  // What the status reports (written on the loop thread).
  mutable std::mutex statusMutex_;
  std::string state_ = "connecting";
  std::deque<std::string> events_;
  std::array<std::optional<CardGraph>, kMaxCards> shown_;  // the graph of each card that has nodes
};

PipeWireEngine::PipeWireEngine(const PipeWireOptions& options, const ServiceState& state) : options_(options) {
  for (int slot = 0; slot < kMaxCards; ++slot) {
    cards_[slot].slot = slot;
    cards_[slot].dsp = std::make_unique<CardDsp>(slot);
    cards_[slot].dsp->SetDemo(options.demo);
  }
  Apply(state);
  pw_init(nullptr, nullptr);
  threadLoop_ = pw_thread_loop_new("zelto-audio", nullptr);
  loop_ = pw_thread_loop_get_loop(threadLoop_);
  // The real-time client configuration: its rt module gives the processing thread a real-time
  // priority where the system allows one. Without it the thread is an ordinary one that any busy
  // program on the machine can hold off for several cycles, and the card's nodes miss them.
  context_ = pw_context_new(loop_, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
  pw_thread_loop_lock(threadLoop_);
  wake_ = pw_loop_add_event(loop_, OnWake, this);
  timer_ = pw_loop_add_timer(loop_, OnTimer, this);
  reconcile_ = pw_loop_add_event(loop_, [](void* data, std::uint64_t) { static_cast<PipeWireEngine*>(data)->Reconcile(); },
                                 this);
  settle_ = pw_loop_add_timer(loop_, [](void* data, std::uint64_t) { static_cast<PipeWireEngine*>(data)->Reconcile(); },
                              this);
  pw_thread_loop_unlock(threadLoop_);
  pw_thread_loop_start(threadLoop_);
  // The first connection is made on the loop thread too: the service thread never waits on it.
  pw_loop_signal_event(loop_, wake_);
}

PipeWireEngine::~PipeWireEngine() {
  pw_thread_loop_lock(threadLoop_);
  Teardown();
  pw_loop_destroy_source(loop_, wake_);
  pw_loop_destroy_source(loop_, timer_);
  pw_loop_destroy_source(loop_, reconcile_);
  pw_loop_destroy_source(loop_, settle_);
  pw_thread_loop_unlock(threadLoop_);
  pw_thread_loop_stop(threadLoop_);
  pw_context_destroy(context_);
  pw_thread_loop_destroy(threadLoop_);
}

void PipeWireEngine::Apply(const ServiceState& state) {
  std::array<int, kMaxCards> wanted{-1, -1, -1, -1};
  int driverCard = 0;
  for (int slot = 0; slot < kMaxCards; ++slot) {
    if (!state.cards[slot].present) continue;
    cards_[slot].dsp->Store(MixOf(state.cards[slot]));
    wanted[slot] = driverCard++;
  }
  bool changed;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    changed = wanted != wanted_;
    wanted_ = wanted;
  }
  if (changed && loop_) pw_loop_signal_event(loop_, wake_);
}

void PipeWireEngine::Event(const std::string& text) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::ostringstream line;
  line.precision(1);
  line << std::fixed << seconds << " s: " << text;
  std::lock_guard<std::mutex> lock(statusMutex_);
  events_.push_back(line.str());
  while (events_.size() > kEventsKept) events_.pop_front();
}

void PipeWireEngine::SetState(const std::string& state) {
  std::lock_guard<std::mutex> lock(statusMutex_);
  state_ = state;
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
  core_ = pw_context_connect(context_, nullptr, 0);
  dspCore_ = core_ ? pw_context_connect(context_, nullptr, 0) : nullptr;
  if (!dspCore_ && core_) {
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
  if (!core_) {
    if (!lost_) {
      Event("no PipeWire server; trying again every " + std::to_string(kRetrySeconds) + " s");
      SetState("waiting for the server");
    }
    lost_ = true;
    timespec again{kRetrySeconds, 0};
    pw_loop_update_timer(loop_, timer_, &again, nullptr, false);
    return;
  }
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
  pw_core_add_listener(dspCore_, &dspCoreListener_, &kCoreEvents, this);
  registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
  pw_registry_add_listener(registry_, &registryListener_, &kRegistryEvents, this);
  Event(everConnected_ ? "PipeWire server back; nodes rebuilt" : "connected to the PipeWire server");
  everConnected_ = true;
  lost_ = false;
  pw_loop_update_timer(loop_, timer_, nullptr, nullptr, false);  // no more retries
  SetState("running");
  FollowWanted();
}

void PipeWireEngine::Teardown() {
  for (CardSlot& card : cards_) Unbuild(card);
  ports_.clear();
  links_.clear();
  if (registry_) {
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
  }
  if (core_) {
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
  if (dspCore_) {
    spa_hook_remove(&dspCoreListener_);
    pw_core_disconnect(dspCore_);
    dspCore_ = nullptr;
  }
}

void PipeWireEngine::OnCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
  auto* self = static_cast<PipeWireEngine*>(data);
  if (id == PW_ID_CORE && res == -EPIPE) {
    if (!self->lost_) {
      self->Event("PipeWire server lost; its nodes are gone");
      self->SetState("waiting for the server");
    }
    self->lost_ = true;
    // Torn down from the timer, not from inside the core's own callback.
    timespec soon{0, 10'000'000};
    timespec again{kRetrySeconds, 0};
    pw_loop_update_timer(self->loop_, self->timer_, &soon, &again, false);
    return;
  }
  self->Event(std::string("PipeWire error on object ") + std::to_string(id) + ": " + (message ? message : ""));
}

void PipeWireEngine::FollowWanted() {
  if (!core_ || lost_) return;
  std::array<int, kMaxCards> wanted;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    wanted = wanted_;
  }
  for (CardSlot& card : cards_) {
    const int want = wanted[card.slot];
    if (card.built && card.remake) {
      Unbuild(card);
      Event("card " + std::to_string(card.slot + 1) +
            ": the server handed a port memory that cannot be read; nodes made again");
    }
    card.remake = false;
    if (card.built && want != card.driverCard) {
      Unbuild(card);
      if (want < 0) Event("card " + std::to_string(card.slot + 1) + " unplugged: its nodes removed");
    }
    if (!card.built && want >= 0) {
      card.driverCard = want;
      Build(card);
    }
  }
  Reconcile();
}

void PipeWireEngine::Build(CardSlot& card) {
  card.graph = CardGraphOf(card.slot, card.driverCard);
  for (const GraphNode& node : card.graph.nodes) {
    std::string positions;
    for (const std::string& p : node.positions) positions += (positions.empty() ? "" : ",") + p;
    pw_properties* props = pw_properties_new(
        "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, node.name.c_str(), PW_KEY_NODE_DESCRIPTION,
        node.description.c_str(), PW_KEY_MEDIA_CLASS, node.mediaClass.c_str(), "audio.position", positions.c_str(),
        PW_KEY_OBJECT_LINGER, "false", "monitor.channel-volumes", "true", "node.virtual", "true",
        "session.suspend-timeout-seconds", "0", nullptr);
    pw_properties_setf(props, "audio.channels", "%zu", node.positions.size());
    pw_properties_setf(props, PW_KEY_PRIORITY_DRIVER, "%d", node.driverPriority);
    auto* proxy = static_cast<pw_proxy*>(
        pw_core_create_object(core_, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
    pw_properties_free(props);
    // A node the server could not make leaves its place empty: its links are not made.
    card.nodes.push_back(proxy ? std::make_unique<OwnProxy>(proxy, reconcile_, loop_) : nullptr);
  }
  pw_properties* props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_NAME,
      card.graph.dspName.c_str(), PW_KEY_NODE_DESCRIPTION, card.graph.dspDescription.c_str(),
      PW_KEY_NODE_ALWAYS_PROCESS, "true", "node.want-driver", "true", nullptr);
  card.filter = pw_filter_new(dspCore_, card.graph.dspName.c_str(), props);
  if (!card.filter) {
    Event("cannot make " + card.graph.dspName);
    return;
  }
  pw_filter_add_listener(card.filter, &card.filterListener, &kFilterEvents, &card);
  card.loop = loop_;
  card.wake = wake_;
  auto addPort = [&](pw_direction direction, const std::string& name) -> DspPort* {
    void* data = pw_filter_add_port(card.filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, sizeof(DspPort),
                                    pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                                                      name.c_str(), nullptr),
                                    nullptr, 0);
    return data ? new (data) DspPort : nullptr;  // freed with the filter (a trivial destructor)
  };
  // The port lists are complete before the filter runs: the real-time thread reads them.
  std::vector<DspPort*> inPorts, outPorts;
  for (const std::string& name : card.graph.dspInputs) inPorts.push_back(addPort(PW_DIRECTION_INPUT, name));
  for (const std::string& name : card.graph.dspOutputs) outPorts.push_back(addPort(PW_DIRECTION_OUTPUT, name));
  card.inPorts = std::move(inPorts);
  card.outPorts = std::move(outPorts);
  if (pw_filter_connect(card.filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
    Event("cannot connect " + card.graph.dspName);
  }
  card.built = true;
  card.fresh.store(true);
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    shown_[card.slot] = card.graph;
  }
  Event("card " + std::to_string(card.slot + 1) + ": nodes made");
}

void PipeWireEngine::Unbuild(CardSlot& card) {
  if (!card.built) return;
  card.links.clear();
  card.refusals.clear();
  if (card.filter) {
    spa_hook_remove(&card.filterListener);
    pw_filter_destroy(card.filter);  // waits for the real-time thread to leave the node
    card.filter = nullptr;
  }
  card.inPorts.clear();
  card.outPorts.clear();
  card.nodes.clear();
  card.built = false;
  card.driverCard = -1;
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    shown_[card.slot].reset();
  }
  card.dsp->SetLinkedJacks(0);
  card.dsp->SetRecording(0);
}

std::uint32_t PipeWireEngine::FindPort(std::uint32_t node, bool output, const std::string& name,
                                       const std::string& channel) const {
  for (const auto& [id, port] : ports_) {
    if (port.node == node && port.output == output && (name.empty() ? port.channel == channel : port.name == name)) {
      return id;
    }
  }
  return SPA_ID_INVALID;
}

// Makes every link of every card whose ports are there and not yet linked, and tells each card's
// processing which of its input jacks have a source and which record devices are recorded.
void PipeWireEngine::Reconcile() {
  if (!core_ || lost_) return;
  // Links are made four at a time, the next when one has its buffers: each link brings the
  // processing node messages that carry file descriptors (activation, io areas, buffers), and
  // libpipewire 0.3.65 gives messages the wrong descriptors when too many arrive at once (the node
  // then maps an eventfd as a peer's activation and never wakes that peer, or a small memfd as a
  // buffer and dies of SIGBUS reading past its end).
  const auto now = std::chrono::steady_clock::now();
  int inFlight = 0;
  for (const CardSlot& card : cards_) {
    for (const auto& [ports, link] : card.links) inFlight += link->InFlight(now);
  }
  for (CardSlot& card : cards_) {
    if (!card.built) continue;
    // Links refused by the server, or removed under us, are made again below.
    std::erase_if(card.links, [&card](const auto& link) {
      if (link.second->gone) ++card.refusals[link.first];
      return link.second->gone;
    });
    const std::uint32_t dsp = card.filter ? pw_filter_get_node_id(card.filter) : SPA_ID_INVALID;
    std::map<std::string, std::uint32_t> nodeIds;
    for (std::size_t i = 0; i < card.graph.nodes.size(); ++i) {
      const auto& node = card.nodes[i];
      nodeIds[card.graph.nodes[i].name] = node && !node->gone ? node->id : SPA_ID_INVALID;
    }
    for (const GraphLink& link : card.graph.links) {
      const std::uint32_t node = nodeIds[link.node];
      if (dsp == SPA_ID_INVALID || node == SPA_ID_INVALID) continue;
      const std::uint32_t nodePort = FindPort(node, link.intoDsp, "", link.channel);
      const std::uint32_t dspPort = FindPort(dsp, !link.intoDsp, link.dspPort, "");
      if (nodePort == SPA_ID_INVALID || dspPort == SPA_ID_INVALID) continue;
      const std::uint32_t outNode = link.intoDsp ? node : dsp, inNode = link.intoDsp ? dsp : node;
      const std::uint32_t outPort = link.intoDsp ? nodePort : dspPort, inPort = link.intoDsp ? dspPort : nodePort;
      if (card.links.count({outPort, inPort}) || card.refusals[{outPort, inPort}] >= kLinkAttempts) continue;
      if (inFlight >= kLinksInFlight) continue;
      pw_properties* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
      pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", outNode);
      pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", outPort);
      pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", inNode);
      pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", inPort);
      auto* proxy = static_cast<pw_proxy*>(
          pw_core_create_object(core_, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
      pw_properties_free(props);
      if (!proxy) continue;
      card.links[{outPort, inPort}] = std::make_unique<OwnProxy>(proxy, reconcile_, loop_, true);
      ++inFlight;
    }
    // Graph facts: a link into the input jacks from anything is a real source on that jack; a link
    // out of a record device is somebody recording it.
    const std::uint32_t jacks = nodeIds[InputJacksNode(card.slot)];
    std::uint32_t linked = 0, recording = 0;
    for (const auto& [id, link] : links_) {
      if (link.inNode == jacks && jacks != SPA_ID_INVALID) {
        auto port = ports_.find(link.inPort);
        if (port != ports_.end() && port->second.channel.rfind("AUX", 0) == 0) {
          const int index = std::atoi(port->second.channel.c_str() + 3);
          if (index >= 0 && index < kInputJacks) linked |= 1u << index;
        }
      }
      for (int pair = 0; pair < kPairsPerCard; ++pair) {
        const std::uint32_t record = nodeIds[RecordNode(card.slot, pair)];
        if (record != SPA_ID_INVALID && link.outNode == record) recording |= 1u << pair;
      }
    }
    card.dsp->SetLinkedJacks(linked);
    card.dsp->SetRecording(recording);
  }
  // A link that never settles holds the rest back only for a while.
  if (inFlight > 0) {
    timespec bound{std::chrono::duration_cast<std::chrono::seconds>(kLinkSettleBound).count(), 50'000'000};
    pw_loop_update_timer(loop_, settle_, &bound, nullptr, false);
  }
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
    return value.empty() ? SPA_ID_INVALID : static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  };
  if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
    // Nothing to keep: a processing node's id comes from its filter; its arrival may let links be made.
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
    self->ports_[id] = Port{number(PW_KEY_NODE_ID), get(PW_KEY_PORT_DIRECTION) == "out", get(PW_KEY_PORT_NAME),
                            get(PW_KEY_AUDIO_CHANNEL)};
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
    self->links_[id] = Link{number(PW_KEY_LINK_OUTPUT_NODE), number(PW_KEY_LINK_OUTPUT_PORT),
                            number(PW_KEY_LINK_INPUT_NODE), number(PW_KEY_LINK_INPUT_PORT)};
  } else {
    return;
  }
  pw_loop_signal_event(self->loop_, self->reconcile_);
}

void PipeWireEngine::OnGlobalRemove(void* data, std::uint32_t id) {
  auto* self = static_cast<PipeWireEngine*>(data);
  // A port gone takes our links on it along (its node reconfigured or removed): they are made
  // again when ports are there. Port ids are reused, so none may stay behind under an old id.
  if (self->ports_.erase(id)) {
    auto onPort = [id](const auto& link) { return link.first.first == id || link.first.second == id; };
    for (CardSlot& card : self->cards_) {
      std::erase_if(card.links, onPort);
      std::erase_if(card.refusals, onPort);
    }
  }
  self->links_.erase(id);
  pw_loop_signal_event(self->loop_, self->reconcile_);
}

std::string PipeWireEngine::StatusText() const {
  std::ostringstream out;
  std::lock_guard<std::mutex> lock(statusMutex_);
  out << "audio: PipeWire, " << state_ << (options_.demo ? "" : ", no demo programme") << '\n';
  out << "  processing thread: " << ThreadScheduling(cards_) << '\n';
  for (const CardSlot& card : cards_) {
    const std::optional<CardGraph>& graph = shown_[card.slot];
    if (!graph && card.cycles.load() == 0) continue;
    out << "  card " << card.slot + 1 << ": rate " << card.rate.load() << " Hz, quantum " << card.quantum.load()
        << ", cycles " << card.cycles.load() << ", xruns " << card.xruns.load() << '\n';
    if (!graph) {
      out << "    no nodes\n";
      continue;
    }
    for (const GraphNode& node : graph->nodes) {
      out << "    " << node.name << " (" << node.mediaClass << ") \"" << node.description << "\"\n";
    }
    out << "    " << graph->dspName << " (processing)\n";
  }
  for (const std::string& event : events_) out << "  " << event << '\n';
  return out.str();
}

std::string PipeWireEngine::StatusJson() const {
  std::ostringstream out;
  std::lock_guard<std::mutex> lock(statusMutex_);
  out << "{\"engine\":\"pipewire\",\"state\":" << Quoted(state_) << ",\"demo\":" << (options_.demo ? "true" : "false")
      << ",\"thread\":" << Quoted(ThreadScheduling(cards_)) << ",\"cards\":[";
  for (const CardSlot& card : cards_) {
    out << (card.slot ? "," : "") << "{\"card\":" << card.slot + 1 << ",\"rate\":" << card.rate.load()
        << ",\"quantum\":" << card.quantum.load() << ",\"cycles\":" << card.cycles.load()
        << ",\"xruns\":" << card.xruns.load() << ",\"nodes\":[";
    if (const std::optional<CardGraph>& graph = shown_[card.slot]) {
      for (const GraphNode& node : graph->nodes) {
        out << "{\"name\":" << Quoted(node.name) << ",\"description\":" << Quoted(node.description)
            << ",\"class\":" << Quoted(node.mediaClass) << "},";
      }
      out << "{\"name\":" << Quoted(graph->dspName) << ",\"description\":" << Quoted(graph->dspDescription)
          << ",\"class\":\"processing\"}";
    }
    out << "]}";
  }
  out << "],\"events\":[";
  bool first = true;
  for (const std::string& event : events_) {
    out << (first ? "" : ",") << Quoted(event);
    first = false;
  }
  out << "]}";
  return out.str();
}

}  // namespace

bool PipeWireServerReachable() {
  const char* remote = std::getenv("PIPEWIRE_REMOTE");
  std::string path = remote && *remote ? remote : "pipewire-0";
  if (path[0] != '/') {
    const char* dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!dir || !*dir) dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) return false;
    path = std::string(dir) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return reached;
}

std::unique_ptr<AudioEngine> StartPipeWireEngine(const PipeWireOptions& options, const ServiceState& state) {
  return std::make_unique<PipeWireEngine>(options, state);
}

}  // namespace vcard
