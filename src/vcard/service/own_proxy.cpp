/*
 * Attaches PipeWire proxy and link events to the engine's node and link objects. Each callback
 * writes what the server said into the object, then signals the engine's changed event on the
 * loop. Each class builds its event tables once as statics shared by every instance, and passes
 * the instance as the listener's data. The destructors remove the listeners before destroying the
 * proxy.
 */
#include "vcard/service/own_proxy.h"

#include <cerrno>

namespace vcard {

NodeProxy::NodeProxy(pw_proxy* proxy, pw_loop* loop, spa_source* changed)
    : proxy_(proxy), loop_(loop), changed_(changed) {
  static const pw_proxy_events kEvents = [] {
    pw_proxy_events events{};
    events.version = PW_VERSION_PROXY_EVENTS;
    events.bound = [](void* data, std::uint32_t global) {
      auto* self = static_cast<NodeProxy*>(data);
      // The id is kept, but Id() hides it once gone_ is set.
      self->id_ = global;
      pw_loop_signal_event(self->loop_, self->changed_);
    };
    events.removed = [](void* data) {
      auto* self = static_cast<NodeProxy*>(data);
      self->gone_ = true;
      pw_loop_signal_event(self->loop_, self->changed_);
    };
    events.error = [](void* data, int, int res, const char*) {
      auto* self = static_cast<NodeProxy*>(data);
      // An EEXIST error leaves the node as it is and signals nothing; any other error counts as
      // the node gone.
      if (res == -EEXIST) return;
      self->gone_ = true;
      pw_loop_signal_event(self->loop_, self->changed_);
    };
    return events;
  }();
  pw_proxy_add_listener(proxy_, &listener_, &kEvents, this);
}

NodeProxy::~NodeProxy() {
  spa_hook_remove(&listener_);
  pw_proxy_destroy(proxy_);
}

LinkProxy::LinkProxy(pw_proxy* proxy, pw_loop* loop, spa_source* changed)
    : proxy_(proxy), loop_(loop), changed_(changed) {
  static const pw_proxy_events kEvents = [] {
    pw_proxy_events events{};
    events.version = PW_VERSION_PROXY_EVENTS;
    // Gone without a refusal: another client removed it (or its ports went, which the registry
    // says as well).
    events.removed = [](void* data) {
      auto* self = static_cast<LinkProxy*>(data);
      self->removed = true;
      pw_loop_signal_event(self->loop_, self->changed_);
    };
    // A link that exists already (made by somebody else) is as good as ours.
    events.error = [](void* data, int, int res, const char* message) {
      auto* self = static_cast<LinkProxy*>(data);
      if (res == -EEXIST) {
        self->exists = true;
      } else {
        self->refused = true;
        self->reason = message ? message : "";
      }
      pw_loop_signal_event(self->loop_, self->changed_);
    };
    return events;
  }();
  pw_proxy_add_listener(proxy_, &listener_, &kEvents, this);
  static const pw_link_events kLinkEvents = [] {
    pw_link_events events{};
    events.version = PW_VERSION_LINK_EVENTS;
    events.info = [](void* data, const pw_link_info* info) {
      auto* self = static_cast<LinkProxy*>(data);
      // Settles once: the first info at paused or beyond, or in error, sets the flag and signals,
      // and later infos do nothing.
      if (self->settled || !info || (info->state < PW_LINK_STATE_PAUSED && info->state != PW_LINK_STATE_ERROR)) return;
      self->settled = true;
      pw_loop_signal_event(self->loop_, self->changed_);
    };
    return events;
  }();
  // The same proxy is listened to as a pw_link, for its info events.
  pw_link_add_listener(reinterpret_cast<pw_link*>(proxy_), &linkListener_, &kLinkEvents, this);
}

LinkProxy::~LinkProxy() {
  // Both listeners are removed before the proxy is destroyed, so no callback reaches this object
  // while it is being torn down.
  spa_hook_remove(&linkListener_);
  spa_hook_remove(&listener_);
  pw_proxy_destroy(proxy_);
}

}  // namespace vcard
