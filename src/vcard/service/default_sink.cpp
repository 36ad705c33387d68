/*
 * Follows the session manager's "default" metadata object. Global binds the first such global and
 * listens for its property events, and OnProperty turns changes to the core's default.audio.sink
 * into Set calls. Set stores the name and wakes the engine's loop only when the name differs.
 * GlobalRemove and Clear drop the binding and reset the sink to "".
 */
#include "vcard/service/default_sink.h"

#include <cstring>

#include "vcard/service/route_plan.h"

namespace vcard {

void DefaultSinkWatch::Global(pw_registry* registry, std::uint32_t id, const char* type, const spa_dict* props) {
  // Once bound, further announcements are ignored until Clear resets proxy_.
  if (proxy_ || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0 || !props) return;
  const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
  if (!name || std::strcmp(name, "default") != 0) return;
  proxy_ = static_cast<pw_proxy*>(pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
  if (!proxy_) return;  // no default to follow: routes to "default" wait
  id_ = id;
  // Static, so the events table is built once, is shared by every instance, and outlives the
  // listener that points at it.
  static const pw_metadata_events kEvents = [] {
    pw_metadata_events events{};
    events.version = PW_VERSION_METADATA_EVENTS;
    events.property = OnProperty;
    return events;
  }();
  pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(proxy_), &listener_, &kEvents, this);
}

void DefaultSinkWatch::GlobalRemove(std::uint32_t id) {
  if (proxy_ && id == id_) Clear();
}

void DefaultSinkWatch::Clear() {
  if (proxy_) {
    // The hook is removed before the proxy is destroyed, so no event reaches this object
    // afterwards.
    spa_hook_remove(&listener_);
    pw_proxy_destroy(proxy_);
    proxy_ = nullptr;
  }
  // Signals the engine only when a sink was set before.
  Set("");
}

int DefaultSinkWatch::OnProperty(void* data, std::uint32_t subject, const char* key, const char*, const char* value) {
  auto* self = static_cast<DefaultSinkWatch*>(data);
  // Defaults are properties of the core subject; properties of other subjects are ignored.
  if (subject != PW_ID_CORE) return 0;
  // A null key clears every property of the subject.
  if (!key || std::strcmp(key, "default.audio.sink") == 0) self->Set(value && key ? SinkNameOfMetadata(value) : "");
  return 0;
}

void DefaultSinkWatch::Set(const std::string& sink) {
  // Repeated values are dropped, so the engine is not woken for an unchanged sink.
  if (sink == sink_) return;
  sink_ = sink;
  pw_loop_signal_event(loop_, changed_);
}

}  // namespace vcard
