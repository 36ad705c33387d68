#pragma once
// One session of the settings file for a run of loads and saves that belong together (the control
// window's load or save of all settings, with the closing saves of the windows it makes for the
// moment). While a session lives, every LoadFormState and SaveFormState on its file reads and
// writes one copy of the file held in memory: the loads see the run's own saves, and nothing goes
// to disk until Commit, which writes everything in one replace. A session that an error unwinds
// drops what the run wrote: the file stays as it was. (Like TIniFile, a session left without
// Commit and without an error writes in its destructor, where it cannot report a refusal.)
//
// A session started while one for the same file is running joins it: only the outer one writes.
#include <memory>
#include <string>

namespace win {
class TIniFile;
}

namespace settings {

class TSettingsSession {
 public:
  explicit TSettingsSession(const std::string& fileName);
  ~TSettingsSession();
  TSettingsSession(const TSettingsSession&) = delete;
  TSettingsSession& operator=(const TSettingsSession&) = delete;

  // Writes what the run changed, in one replace. A refused write raises EIniFileException "nach
  // <file> kann nicht geschrieben werden" and leaves the file exactly as it was.
  void Commit();

  // The file of the running session for fileName, or null when none runs.
  static win::TIniFile* Running(const std::string& fileName);

 private:
  std::unique_ptr<win::TIniFile> file_;  // null when this session joined an outer one
  TSettingsSession* outer_ = nullptr;    // the session running before this one began
};

}  // namespace settings
