#pragma once
// A host whose driver is the stand-in configuration module acting as the card: it keeps the
// configuration record in a file, answers reconfigurable as the test says and logs every command
// with the block it received. Dialogs are owned by a stand-in control window that records the
// close notices it gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/dlg_config.h"
#include "host/win/gui/messagebox.h"
#include "support/temp_host.h"

namespace config::test {

// Records the WM_MIXER_CLOSED notices it receives (their lParam).
class NoticeWindow : public forms::TForm {
 public:
  using forms::TForm::TForm;
  std::vector<win::LPARAM> closed;

 protected:
  void WndProc(forms::TMessage& message) override;
};

// Runs steps posted to it, one per message, so a test can act while a modal loop runs.
class Stepper : public forms::TForm {
 public:
  using forms::TForm::TForm;
  void Post(std::function<void()> step);

 protected:
  void WndProc(forms::TMessage& message) override;

 private:
  std::vector<std::function<void()>> steps_;
};

// One command as the driver received it.
struct DriverCommand {
  std::string word;
  std::vector<std::uint8_t> block;
};

class ConfigDialogTest : public zelto::test::HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A dialog for card `index` of `count` on `record`, owned by the stand-in control window.
  TdlgConfig* Open(int count, int index);
  // The driver's record as it stands now, and a replacement for it.
  TConfigRecord DriverRecord() const;
  void SetDriverRecord(const TConfigRecord& driverRecord) const;
  std::vector<DriverCommand> Commands() const;
  std::vector<std::string> CommandWords() const;
  void AnswerReconfigurable(int answer);
  // What a user does: a click on a check box or radio button that changes it, a selection in a
  // list, a move of the bar.
  static void UserSets(forms::TControl* control, const std::string& property, const std::string& value);

  // Every entry as the driver might give it (messages on, DC removal on, nothing restricted), the
  // reserved bytes carrying a pattern that must survive.
  TConfigRecord record;
  NoticeWindow* controlWindow = new NoticeWindow(nullptr);
  Stepper* stepper = new Stepper(nullptr);
  std::vector<win::host::MessageBoxInfo> boxes;  // every box shown, answered with OK at once
  std::vector<std::size_t> commandsAtBox;        // how many commands the driver had when each box showed
  std::filesystem::path driverRecordFile;
  std::filesystem::path logFile;
};

}  // namespace config::test
