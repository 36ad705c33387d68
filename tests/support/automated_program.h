#pragma once
// A real program of the project, started headless on the test's host folder and driven through its
// automation channel: one JSON request per line, one answer per line.
#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zelto::test {

// Polls `done` every 20 ms until it holds (true) or `limit` has passed (false): the bounded wait
// of the tests that drive real programs.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

class AutomatedProgram {
 public:
  // Starts build/bin/<program> headless, with its automation channel on a socket in the host folder.
  // `environment` ("NAME=value") sets variables anew for the program; a QT_QPA_PLATFORM there
  // (with a DISPLAY) runs it on a display instead of headless. `arguments` follow the program's
  // name (zelto-session's "open zelto95" starts the manager as a user's start does).
  AutomatedProgram(const std::string& program, const std::filesystem::path& hostRoot,
                   const std::vector<std::string>& environment = {}, const std::vector<std::string>& arguments = {});
  // Stops the program if it still runs.
  ~AutomatedProgram();
  AutomatedProgram(const AutomatedProgram&) = delete;
  AutomatedProgram& operator=(const AutomatedProgram&) = delete;

  // Sends one request and answers the reply; a reply {"ok":false} or a lost channel fails the
  // test (and answers an empty object).
  QJsonObject Request(const QJsonObject& request);

  // Waits for an open message box with that caption and answers its description (text, buttons,
  // icon); nullopt when the program ended or the time ran out first.
  std::optional<QJsonObject> WaitForMessageBox(const std::string& caption);
  // Answers the topmost message box with a button ("Yes", "No", "OK").
  void Answer(const std::string& button);
  // Every top-level window and box.
  QJsonArray Windows();
  // The top-level window of that name as Windows() describes it; empty when there is none.
  QJsonObject Window(const QString& name);
  // Whether that window is shown.
  bool Shown(const QString& name) { return Window(name).value("visible").toBool(); }
  // The exit status once the program has ended; nullopt when it still runs after the time.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(20));
  pid_t Pid() const { return pid_; }

 private:
  bool Connect();
  bool Running();

  pid_t pid_ = -1;
  int socket_ = -1;
  std::optional<int> exitStatus_;
  std::filesystem::path socketPath_;
  std::string pending_;
};

}  // namespace zelto::test
