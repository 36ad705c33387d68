#include "vcard/driver/service_link.h"

#include <cstdlib>
#include <cstring>

namespace vcard {
namespace {

constexpr const char* kHostVariables[] = {"ZELTO_HOST", "XDG_DATA_HOME", "HOME", "XDG_RUNTIME_DIR"};

}  // namespace

ServiceLink& ServiceLink::Instance() {
  static ServiceLink link;
  return link;
}

void ServiceLink::HostEnvironment::Remember() {
  for (std::size_t i = 0; i < std::size(kHostVariables); ++i) {
    const char* value = std::getenv(kHostVariables[i]);
    set_[i] = value != nullptr;
    values_[i] = value != nullptr ? value : "";
  }
}

bool ServiceLink::HostEnvironment::Unchanged() const {
  for (std::size_t i = 0; i < std::size(kHostVariables); ++i) {
    const char* value = std::getenv(kHostVariables[i]);
    if ((value != nullptr) != set_[i] || (value != nullptr && std::strcmp(value, values_[i].c_str()) != 0)) return false;
  }
  return true;
}

bool ServiceLink::Connect() {
  connectedFor_.Remember();
  if (client_.Connect(ServiceSocketPath())) return true;
  // A listener whose queue stayed full for the whole timeout is as hung as one that does not
  // answer; a refused connection (no service) costs nothing and is tried again at the next call.
  if (client_.ConnectTimedOut()) backOffUntil_ = Clock::now() + kHungServiceBackOff;
  return false;
}

Client::Outcome ServiceLink::Exchange(const RequestHeader& request, std::span<const std::uint8_t> payload,
                                      Answer& answer) {
  const bool wasOwed = client_.AnswerOwed();
  const Client::Outcome outcome = client_.Exchange(request, payload, answer);
  // This call waited in vain (an answer owed from before fails without waiting): back off.
  if (outcome == Client::Outcome::Owed && !wasOwed) backOffUntil_ = Clock::now() + kHungServiceBackOff;
  return outcome;
}

bool ServiceLink::Call(const RequestHeader& request, std::span<const std::uint8_t> payload, Answer& answer) {
  std::lock_guard lock(mutex_);
  client_.SetTimeout(request.op == Op::Config ? kConfigAnswerMs : kMessageAnswerMs);
  if (client_.Connected() && !connectedFor_.Unchanged()) {
    client_.Disconnect();
    backOffUntil_ = {};
  }
  const bool backingOff = Clock::now() < backOffUntil_;
  if (client_.AnswerOwed() && !backingOff) {
    // The answer is owed longer than the back-off: the service answers no more on this
    // connection, so the next call tries a new one.
    client_.Disconnect();
  }
  if (!client_.Connected() && backingOff) return false;

  const bool kept = client_.Connected();
  if (!kept && !Connect()) return false;
  const Client::Outcome outcome = Exchange(request, payload, answer);
  if (outcome != Client::Outcome::Broken) return outcome == Client::Outcome::Answered;
  // A connection kept from earlier broke (the service was restarted, or it dropped an idle
  // client): one fresh attempt.
  return kept && Connect() && Exchange(request, payload, answer) == Client::Outcome::Answered;
}

}  // namespace vcard
