#include "vcard/driver/service_link.h"

namespace vcard {

ServiceLink& ServiceLink::Instance() {
  static ServiceLink link;
  return link;
}

bool ServiceLink::Call(const RequestHeader& request, const std::vector<std::uint8_t>& payload, Answer& answer) {
  std::lock_guard lock(mutex_);
  const std::filesystem::path path = ServiceSocketPath();
  if (client_.Connected() && client_.Path() == path) {
    if (client_.Call(request, payload, answer)) return true;
    // The connection broke (the service was restarted): one fresh attempt below.
  }
  return client_.Connect(path) && client_.Call(request, payload, answer);
}

}  // namespace vcard
