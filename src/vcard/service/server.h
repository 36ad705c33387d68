#pragma once
// The card service's socket: owner-only, one request at a time from any number of clients. Each
// client's bytes are collected until a whole request is there, so a slow or stalled client never
// holds up the others, and one that leaves in the middle of a request is simply forgotten. Only
// one service runs per host folder (an exclusive lock in run/).
#include <filesystem>
#include <string>

#include "vcard/service/card_service.h"

namespace vcard {

class Server {
 public:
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
  bool Serve(Client& client);  // false: drop the client

  CardService& service_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::filesystem::path socketPath_;
  std::vector<Client> clients_;
};

}  // namespace vcard
