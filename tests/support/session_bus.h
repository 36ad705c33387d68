#pragma once
// A private D-Bus session bus for a test, with what the system starts on demand on it (the
// accessibility bus launcher, its bus and registry), all in one process group that ends with the
// object. Programs reach it through Address() as DBUS_SESSION_BUS_ADDRESS. When it cannot start,
// Ready() is false and Problem() says why, so that the test can skip loudly.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zelto::test {

class PrivateSessionBus {
 public:
  // The bus's socket lies in `folder`; waits, bounded, until the bus answers.
  explicit PrivateSessionBus(const std::filesystem::path& folder);
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool Ready() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  const std::string& Address() const { return address_; }

 private:
  pid_t group_ = -1;  // the bus daemon, leader of the group its services join
  std::string address_;
  std::string problem_;
};

}  // namespace zelto::test
