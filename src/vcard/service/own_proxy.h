#pragma once
// The proxies of the nodes and links the engine makes through the server's factories, with what
// the server says of each. Loop thread only; whenever the server says something of one, the
// engine's `changed` event is signalled, and the engine plans its links again.
#include <pipewire/pipewire.h>

#include <cstdint>

#include "vcard/service/link_plan.h"

namespace vcard {

// A device or jack node of a card. Known by the global id its proxy is bound to, never by name:
// a card unplugged and plugged again has two nodes of the same name for a moment (the old one
// not yet gone), and ids are reused.
class NodeProxy {
 public:
  NodeProxy(pw_proxy* proxy, pw_loop* loop, spa_source* changed);
  ~NodeProxy();
  NodeProxy(const NodeProxy&) = delete;
  NodeProxy& operator=(const NodeProxy&) = delete;

  // The bound global id, or kNoId before the server bound it and after it went.
  std::uint32_t Id() const { return gone_ ? kNoId : id_; }

 private:
  pw_proxy* proxy_;
  pw_loop* loop_;
  spa_source* changed_;
  spa_hook listener_{};
  std::uint32_t id_ = kNoId;
  bool gone_ = false;
};

// A link of a card, booked in the card's LinkBook: the server's answers fill in the record.
class LinkProxy final : public LinkRecord {
 public:
  LinkProxy(pw_proxy* proxy, pw_loop* loop, spa_source* changed);
  ~LinkProxy() override;
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

 private:
  pw_proxy* proxy_;
  pw_loop* loop_;
  spa_source* changed_;
  spa_hook listener_{}, linkListener_{};
};

}  // namespace vcard
