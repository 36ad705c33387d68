#pragma once
// The card service's socket: owner-only, one request at a time from up to kMaxClients clients.
// Nothing waits on one client: each client's bytes are collected until a whole request is there,
// its answers wait in its own queue until it reads them, and the clients are served in turn, one
// request each per round, so a client that pipelines requests or reads slowly never holds up the
// others. A client that leaves in the middle of a request is forgotten; one that reads none of
// its answers for kStallLimit is dropped, and so is one that sends no whole request for
// kIdleLimit. When every place is taken, a new client takes the place of the one that has been
// quiet longest (nothing to serve, no answer waiting); only when none is quiet is it hung up on.
// Only one service runs per host folder (an exclusive lock in run/).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vcard/service/card_service.h"

namespace vcard {

class Server {
 public:
  static constexpr std::size_t kMaxClients = 64;
  static constexpr std::chrono::milliseconds kStallLimit{2000};
  static constexpr std::chrono::milliseconds kIdleLimit{5000};

  explicit Server(CardService& service);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Takes the service lock and listens; false with a message when another service runs or the
  // socket cannot be made.
  bool Listen(std::string* error);
  // Serves until a shutdown request or SIGTERM/SIGINT. onIdle runs whenever no request is waiting
  // and at least every 100 ms while the service has unsaved changes.
  void Run(const std::function<void()>& onIdle);

 private:
  struct Client;
  void Accept();
  // Each false: drop the client.
  bool Receive(Client& client);
  bool ServeOne(Client& client);
  bool Flush(Client& client);
  void DropIdle();
  bool DropLongestQuiet();

  CardService& service_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::filesystem::path socketPath_;
  std::vector<Client> clients_;
  // When accepting failed for want of descriptors: the socket is not watched until then, so the
  // loop does not spin on a connection it cannot take.
  std::chrono::steady_clock::time_point acceptPausedUntil_{};
};

}  // namespace vcard
