/*
 * Wraps the libpipewire calls that can fail, each checked. Before a call that returns a pointer,
 * errno is cleared; on a null result the reason comes from errno, or ENOMEM when the library left
 * it at zero. Calls that return an int pass their negative result as the reason. Every failure
 * goes through Failed into the status board, and the caller sees only null or false.
 */
#include "vcard/service/pipewire_calls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vcard {

void PipeWireCalls::Failed(const std::string& what, int error) {
  // std::abs accepts both forms, so -ENOENT and ENOENT give the same text.
  status_.Failure("cannot " + what + ": " + std::strerror(std::abs(error)));
}

pw_thread_loop* PipeWireCalls::NewThreadLoop(const char* name) {
  // Cleared so that an errno left by an earlier call is not taken as this call's reason.
  errno = 0;
  pw_thread_loop* loop = pw_thread_loop_new(name, nullptr);
  if (!loop) Failed("make the loop thread", errno ? errno : ENOMEM);
  return loop;
}

bool PipeWireCalls::StartThreadLoop(pw_thread_loop* loop) {
  const int result = pw_thread_loop_start(loop);
  if (result < 0) Failed("start the loop thread", result);
  return result >= 0;
}

pw_context* PipeWireCalls::NewContext(pw_loop* loop, pw_properties* props) {
  errno = 0;
  pw_context* context = pw_context_new(loop, props, 0);
  if (!context) Failed("make PipeWire's context", errno ? errno : ENOMEM);
  return context;
}

spa_source* PipeWireCalls::AddEvent(pw_loop* loop, spa_source_event_func_t func, void* data, const char* what) {
  errno = 0;
  spa_source* source = pw_loop_add_event(loop, func, data);
  if (!source) Failed(std::string("add the ") + what + " event", errno ? errno : ENOMEM);
  return source;
}

spa_source* PipeWireCalls::AddTimer(pw_loop* loop, spa_source_timer_func_t func, void* data, const char* what) {
  errno = 0;
  spa_source* source = pw_loop_add_timer(loop, func, data);
  if (!source) Failed(std::string("add the ") + what + " timer", errno ? errno : ENOMEM);
  return source;
}

pw_registry* PipeWireCalls::GetRegistry(pw_core* core) {
  errno = 0;
  pw_registry* registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
  if (!registry) Failed("get the server's registry", errno ? errno : ENOMEM);
  return registry;
}

pw_proxy* PipeWireCalls::CreateObject(pw_core* core, const char* factory, const char* type, std::uint32_t version,
                                      pw_properties* props, const std::string& what) {
  // A null `props`, as from a failed properties allocation, is reported as out of memory before
  // the server is asked.
  if (!props) {
    Failed("make " + what, ENOMEM);
    return nullptr;
  }
  errno = 0;
  auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(core, factory, type, version, &props->dict, 0));
  // Freed whatever the outcome, so the caller never frees `props` itself.
  pw_properties_free(props);
  if (!proxy) Failed("make " + what, errno ? errno : ENOMEM);
  return proxy;
}

pw_filter* PipeWireCalls::NewFilter(pw_core* core, const std::string& name, pw_properties* props) {
  errno = 0;
  pw_filter* filter = pw_filter_new(core, name.c_str(), props);
  if (!filter) Failed("make " + name, errno ? errno : ENOMEM);
  return filter;
}

void* PipeWireCalls::AddFilterPort(pw_filter* filter, pw_direction direction, std::size_t dataSize,
                                   pw_properties* props, const std::string& what) {
  errno = 0;
  // The port's buffers are mapped and no params are given; `dataSize` is the size of the per-port
  // data the filter allocates and returns here.
  void* data = pw_filter_add_port(filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, dataSize, props, nullptr, 0);
  if (!data) Failed("add " + what, errno ? errno : ENOMEM);
  return data;
}

bool PipeWireCalls::ConnectFilter(pw_filter* filter, pw_filter_flags flags, const std::string& what) {
  // No params are given; a negative result is a negative errno.
  const int result = pw_filter_connect(filter, flags, nullptr, 0);
  if (result < 0) Failed("connect " + what, result);
  return result >= 0;
}

}  // namespace vcard
