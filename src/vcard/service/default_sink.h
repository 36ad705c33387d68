#pragma once
// The desktop's default sink as the session manager publishes it: the "default" metadata's
// `default.audio.sink` (what `wpctl set-default` and the desktop's sound settings choose). Bound
// from the registry on the engine's loop thread; each change signals the engine's `changed` event,
// and the engine moves the output routes that follow the default (route_plan.h).
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <cstdint>
#include <string>

namespace vcard {

class DefaultSinkWatch {
 public:
  DefaultSinkWatch(pw_loop* loop, spa_source* changed) : loop_(loop), changed_(changed) {}
  ~DefaultSinkWatch() { Clear(); }
  DefaultSinkWatch(const DefaultSinkWatch&) = delete;
  DefaultSinkWatch& operator=(const DefaultSinkWatch&) = delete;

  // A global the registry announced: the metadata named "default" is bound.
  void Global(pw_registry* registry, std::uint32_t id, const char* type, const spa_dict* props);
  void GlobalRemove(std::uint32_t id);
  // Drops the binding (the connection goes).
  void Clear();
  // The default sink's node.name, or "" while there is none.
  const std::string& Sink() const { return sink_; }

 private:
  static int OnProperty(void* data, std::uint32_t subject, const char* key, const char* type, const char* value);
  void Set(const std::string& sink);

  pw_loop* loop_;
  spa_source* changed_;
  pw_proxy* proxy_ = nullptr;
  spa_hook listener_{};
  std::uint32_t id_ = 0;
  std::string sink_;
};

}  // namespace vcard
