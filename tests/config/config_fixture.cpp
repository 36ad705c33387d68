/*
 * Implements the configuration-dialog fixture. SetUp installs a driver module that keeps its
 * record in config.bin and logs each command to driver.log. It then seeds that record with a byte
 * pattern and neutral entries, and hooks every message box. The helpers read and write those two
 * files, so a test can compare what the dialog sent with what it expected. NoticeWindow collects
 * close notices, and Stepper runs queued callbacks from posted messages so test code can act
 * inside a modal loop. TearDown unhooks the boxes, frees both windows and pumps the queue.
 */
#include "config_fixture.h"

#include <cstdlib>
#include <fstream>

#include "mixer/mixer_messages.h"

namespace config::test {

void NoticeWindow::WndProc(forms::TMessage& message) {
  if (message.Msg == mixer::WM_MIXER_CLOSED) {
    // Only the LParam is kept; the dialog tests compare it with the closing dialog's handle.
    closed.push_back(message.LParam);
    return;
  }
  forms::TForm::WndProc(message);
}

void Stepper::Post(std::function<void()> step) {
  steps_.push_back(std::move(step));
  // The step's index travels as WParam, so steps_ may only grow: removing an entry would shift the
  // indices that already-posted messages refer to.
  win::PostMessageA(Handle(), win::WM_USER, steps_.size() - 1, 0);
}

void Stepper::WndProc(forms::TMessage& message) {
  if (message.Msg == win::WM_USER) {
    // Posted messages on one thread arrive in order, so steps run in posting order, each once the
    // running message loop picks it up.
    steps_[message.WParam]();
    return;
  }
  forms::TForm::WndProc(message);
}

void ConfigDialogTest::SetUp() {
  std::filesystem::create_directories(host.SystemDir());
  // Without overwrite_existing this copy fails if the file is already there, so SetUp expects a
  // host whose system directory has no driver yet.
  std::filesystem::copy_file(zelto::test::BinDir() / "fake_driver_config.so", host.SystemDir() / "Zelto.DRV");
  driverRecordFile = host.Root() / "config.bin";
  logFile = host.Root() / "driver.log";
  env.Set("FAKE_DRIVER_MODE", "card");
  env.Set("FAKE_DRIVER_CONFIG", driverRecordFile.string());
  env.Set("FAKE_DRIVER_LOG", logFile.string());

  // Every byte gets a pattern first, so reserved bytes that no field covers hold values a test can
  // tell apart from zero and can check later.
  for (std::size_t i = 0; i < record.bytes.size(); ++i) record.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (int card = 0; card < 4; ++card) {
    TCardEntry entry = record.Entry(card);
    for (TConfigField flag : {TConfigField::RemovalFlag, TConfigField::CardSync, TConfigField::PlaySync,
                              TConfigField::RecSync, TConfigField::GroupSync, TConfigField::WriteIsPlayCursor,
                              TConfigField::RestrictedDev}) {
      entry.SetFlag(flag, false);
    }
    for (TConfigField flag : {TConfigField::MsgRate, TConfigField::MsgDevConflict, TConfigField::RemoveDc}) {
      entry.SetFlag(flag, true);
    }
    entry.SetValue(TConfigField::Latency, 0);
    entry.SetValue(TConfigField::RestrictedRate, 0);
    entry.SetValue(TConfigField::RestrictedRes, 0);
    // -1 is the device index that the dialog shows as list item 0, the no-device entry.
    entry.SetValue(TConfigField::RestrictedDevIndex, -1);
    record.SetEntry(card, entry);
  }
  // The driver starts with exactly the record that Open hands to the dialog.
  SetDriverRecord(record);

  // Every box is answered with IDOK at once, so a modal box never blocks a test. The hook also
  // notes how many commands were logged at that moment, so a test can tell where in the command
  // sequence the box appeared.
  win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
    boxes.push_back(box);
    commandsAtBox.push_back(Commands().size());
    return win::IDOK;
  });
}

void ConfigDialogTest::TearDown() {
  win::host::SetMessageBoxHook(nullptr);
  // The windows were created as members for every test, so each test frees them here.
  // ProcessMessages then drains anything still queued before the next test.
  stepper->Free();
  controlWindow->Free();
  forms::Application()->ProcessMessages();
}

// The dialog receives the fixture's own record, so a test can check afterwards whether Apply
// updated it.
TdlgConfig* ConfigDialogTest::Open(int count, int index) { return new TdlgConfig(controlWindow, count, index, record); }

TConfigRecord ConfigDialogTest::DriverRecord() const {
  TConfigRecord driverRecord;
  // If the file is missing or short, read stops early and the rest of driverRecord stays as
  // constructed.
  std::ifstream(driverRecordFile, std::ios::binary)
      .read(reinterpret_cast<char*>(driverRecord.Data()), static_cast<std::streamsize>(driverRecord.Size()));
  return driverRecord;
}

void ConfigDialogTest::SetDriverRecord(const TConfigRecord& driverRecord) const {
  std::ofstream(driverRecordFile, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(driverRecord.bytes.data()), static_cast<std::streamsize>(driverRecord.Size()));
}

std::vector<DriverCommand> ConfigDialogTest::Commands() const {
  std::vector<DriverCommand> commands;
  std::ifstream in(logFile);
  for (std::string line; std::getline(in, line);) {
    DriverCommand command;
    // Each log line is a command word, optionally followed by a blank and the block as pairs of
    // hex digits. For example, "reconfigurable 00000000" gives the word reconfigurable and four
    // zero bytes.
    const auto blank = line.find(' ');
    command.word = line.substr(0, blank);
    if (blank != std::string::npos) {
      // The condition i + 1 < size needs both digits of a pair, so a trailing odd digit is
      // dropped.
      for (std::size_t i = blank + 1; i + 1 < line.size(); i += 2) {
        command.block.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
      }
    }
    commands.push_back(command);
  }
  return commands;
}

std::vector<std::string> ConfigDialogTest::CommandWords() const {
  std::vector<std::string> words;
  for (const DriverCommand& command : Commands()) words.push_back(command.word);
  return words;
}

void ConfigDialogTest::AnswerReconfigurable(int answer) {
  // The answer is handed over through the environment, where the driver module reads it.
  env.Set("FAKE_DRIVER_RECONFIGURABLE", std::to_string(answer));
}

void ConfigDialogTest::UserSets(forms::TControl* control, const std::string& property, const std::string& value) {
  // A control that refuses the property or value fails the test at once, and the failure names the
  // control, the property and the value.
  ASSERT_TRUE(control->AutomationSet(property, value)) << control->Name() << " " << property << " " << value;
}

}  // namespace config::test
