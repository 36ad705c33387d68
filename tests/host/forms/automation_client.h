#pragma once
// Test side of the automation channel: a line client on the Unix socket, and the example program
// started as a separate process with the channel switched on.
#include <sys/types.h>

#include <QJsonObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelto::test {

class AutomationClient {
 public:
  AutomationClient() = default;
  ~AutomationClient();
  AutomationClient(const AutomationClient&) = delete;
  AutomationClient& operator=(const AutomationClient&) = delete;

  // Connects, retrying until the bound passes (the program may still be starting); `pump` runs
  // between tries (an in-process server needs its message loop turned).
  bool Connect(const std::filesystem::path& path, std::chrono::milliseconds bound = std::chrono::seconds(10),
               const std::function<void()>& pump = {});
  void SendLine(const std::string& line);
  // The next answer line, or none when the bound passes or the server closed the connection.
  std::optional<std::string> ReadLine(std::chrono::milliseconds bound = std::chrono::seconds(10),
                                      const std::function<void()>& pump = {});
  // Sends a request and parses its answer (an empty object when none came).
  QJsonObject Ask(const QJsonObject& request, const std::function<void()>& pump = {});
  QJsonObject AskLine(const std::string& line, const std::function<void()>& pump = {});
  bool Closed() const { return closed_; }
  // Whether the server has closed its end, without reading what it sent before.
  bool HungUp() const;

 private:
  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

// The example program, started with the automation channel on a socket in `folder`, headless.
class DemoProcess {
 public:
  DemoProcess(const std::filesystem::path& folder, const std::vector<std::string>& args = {});
  ~DemoProcess();  // kills the program if it still runs
  DemoProcess(const DemoProcess&) = delete;
  DemoProcess& operator=(const DemoProcess&) = delete;

  pid_t Pid() const { return pid_; }
  const std::filesystem::path& Socket() const { return socket_; }
  // Waits for the program to end; its exit status, or none when it still runs after the bound.
  std::optional<int> Wait(std::chrono::milliseconds bound = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  std::filesystem::path socket_;
};

}  // namespace zelto::test
