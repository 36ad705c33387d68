#pragma once
// The driver module's line to the card service: one connection per process, shared by every
// handle, made on first use and again when the service was restarted or the host folder changed.
// When no service answers, calls fail at once (a dead service refuses the connection) or after the
// answer timeout (a hung one), never later.
#include <mutex>
#include <vector>

#include "vcard/protocol/wire.h"

namespace vcard {

class ServiceLink {
 public:
  static ServiceLink& Instance();
  bool Call(const RequestHeader& request, const std::vector<std::uint8_t>& payload, Answer& answer);
  bool Call(const RequestHeader& request, Answer& answer) { return Call(request, {}, answer); }

 private:
  std::mutex mutex_;
  Client client_{2000};
};

}  // namespace vcard
