#pragma once
// The engine's calls into libpipewire that can fail, each checked: a failure is said, with what was
// being done and the system's reason, on stderr and in the status (StatusBoard::Failure), and the
// call answers null or false. The engine decides what a failure means for the card or itself.
#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <cstdint>
#include <string>

#include "vcard/service/engine_status.h"

namespace vcard {

class PipeWireCalls {
 public:
  explicit PipeWireCalls(StatusBoard& status) : status_(status) {}

  pw_thread_loop* NewThreadLoop(const char* name);
  bool StartThreadLoop(pw_thread_loop* loop);
  // Takes `props`.
  pw_context* NewContext(pw_loop* loop, pw_properties* props);
  spa_source* AddEvent(pw_loop* loop, spa_source_event_func_t func, void* data, const char* what);
  spa_source* AddTimer(pw_loop* loop, spa_source_timer_func_t func, void* data, const char* what);
  pw_registry* GetRegistry(pw_core* core);
  // Takes `props`; `what` names the object ("node zelto_card1_play_12").
  pw_proxy* CreateObject(pw_core* core, const char* factory, const char* type, std::uint32_t version,
                         pw_properties* props, const std::string& what);
  // Takes `props`.
  pw_filter* NewFilter(pw_core* core, const std::string& name, pw_properties* props);
  // Takes `props`.
  void* AddFilterPort(pw_filter* filter, pw_direction direction, std::size_t dataSize, pw_properties* props,
                      const std::string& what);
  bool ConnectFilter(pw_filter* filter, pw_filter_flags flags, const std::string& what);

 private:
  // `error`: a negative errno as PipeWire returns them, or a positive errno.
  void Failed(const std::string& what, int error);
  StatusBoard& status_;
};

}  // namespace vcard
