#include "vcard/service/card_process.h"

#include <sched.h>

#include <algorithm>

#include "vcard/service/readable_memory.h"

namespace vcard {
namespace {

// Marks a buffer counted in its port's unreadable buffers.
char kUnreadableBuffer;

void OnProcess(void* data, spa_io_position* position) {
  auto* card = static_cast<CardProcess*>(data);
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
  const bool fresh = card->fresh.exchange(false, std::memory_order_relaxed);
  if (card->xrunCount.Cycle(fresh, position->clock.id, rate, position->clock.position, frames)) {
    card->xruns.fetch_add(1, std::memory_order_relaxed);
  }
  card->thread.store(pthread_self(), std::memory_order_relaxed);
  card->cycles.fetch_add(1, std::memory_order_release);
  card->rate.store(rate, std::memory_order_relaxed);
  card->quantum.store(frames, std::memory_order_relaxed);
}

// A buffer arrives for a port (loop thread). Memory that came with the wrong descriptor, mapped
// past the end of its file, would kill the card service with SIGBUS in the real-time thread: such
// a port is left alone and the card's nodes are made again, which brings new buffers.
void OnAddBuffer(void* data, void* portData, pw_buffer* buffer) {
  auto* card = static_cast<CardProcess*>(data);
  auto* port = static_cast<DspPort*>(portData);
  if (!card->checkBufferMemory || !port || !buffer || !buffer->buffer) return;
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

}  // namespace

const pw_filter_events kCardFilterEvents = [] {
  pw_filter_events events{};
  events.version = PW_VERSION_FILTER_EVENTS;
  events.process = OnProcess;
  events.add_buffer = OnAddBuffer;
  events.remove_buffer = OnRemoveBuffer;
  return events;
}();

std::string ThreadScheduling(pthread_t thread) {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(thread, &policy, &param) != 0) return "unknown";
  policy &= ~SCHED_RESET_ON_FORK;  // the rt module asks that children do not inherit the priority
  if (policy == SCHED_FIFO || policy == SCHED_RR) return "real-time, priority " + std::to_string(param.sched_priority);
  return "not real-time (the system granted no real-time priority)";
}

}  // namespace vcard
