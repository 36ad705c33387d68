#pragma once
// The automation channel: a program built on the form library answers requests on a Unix socket
// named by ZELTO_AUTOMATION, one JSON object per line each way, on its user-interface thread.
// Answers are {"ok":true,...} or {"ok":false,"error":"..."}; a request that fails changes nothing.
//
// Forms are named by form name (without regard to case) or window handle; controls by name or
// "#N", the index in the form's ownership order. Operations: windows, controls, click, set, drag,
// key, close, sysmenu, syscommand, tray, answer, activate, screenshot (see automation_ops.cpp).
//
// An action that opens a modal window (a modal form, a message box) is answered as soon as the
// window is up, with "modal":true; the modal window's nested loop keeps serving the channel, so
// the next request can look at the window and answer it. Requests of one connection are handled
// one after the other, in order.
#include <chrono>
#include <memory>
#include <string>

#include <QByteArray>
#include <QJsonObject>

namespace forms::host {

// Handles one request line and answers the JSON object (without the line end). Runs the action
// on the calling (user-interface) thread.
QJsonObject HandleAutomationRequest(const QByteArray& line);

class AutomationServer {
 public:
  // Listens on `path`: the socket is owner-only; a stale socket file left there is replaced; a
  // socket that another program answers on, or a file of another kind, is left alone and the
  // server does not listen (Error says why).
  explicit AutomationServer(const std::string& path);
  ~AutomationServer();
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

  bool Listening() const;
  const std::string& Error() const;
  // Sends what answers still wait for their clients, within the bound; for the program's end, so
  // that the answer to an action that ends the program is out before the program is.
  void FlushAnswers(std::chrono::milliseconds bound);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Starts the channel when ZELTO_AUTOMATION names a socket path, once per process. False (the
// reason on stderr) when it is set and the channel cannot listen; true otherwise.
bool StartAutomationFromEnvironment();

}  // namespace forms::host
