// The mixer manager surviving faults of what it stands on, end to end with the real programs: the
// card service killed while every window of four cards is metering, and started again; a settings
// file it may not write when a window closes (read-only, or on a full file system); and two other
// programs writing the settings file and the registry while it saves its windows. Every wait is
// bounded.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;
using zelto::test::CardServicePid;
using zelto::test::RunProgram;

// The control window's box of each mixer window, with the window's form name.
struct TWindowBox {
  const char* box;
  const char* form;
};
constexpr TWindowBox kWindows[] = {
    {"chkAnalogInputs", "frmAnalogInp"},  {"chkAnalogMonitors", "frmMon"},   {"chkAnalogOutputs", "frmWaveLevel"},
    {"chkDigitalInputs", "frmDigInp"},    {"chkDigitalOutputs", "frmDigOut"},
};


std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The host's Windows folder on a small file system of its own (tmpfs) for the test's lifetime, in
// a mount namespace of the test process alone: the programs the test starts see it, the rest of
// the system never does, and nothing stays mounted when the test process ends.
class SmallWindowsFolder {
 public:
  SmallWindowsFolder(const fs::path& folder, std::size_t bytes) : folder_(folder) {
    fs::create_directories(folder);
    const std::string size = "size=" + std::to_string(bytes);
    mounted_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
  }
  ~SmallWindowsFolder() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallWindowsFolder(const SmallWindowsFolder&) = delete;
  SmallWindowsFolder& operator=(const SmallWindowsFolder&) = delete;
  bool Mounted() const { return mounted_; }
  // Fills the file system to its last byte with a file of its own.
  void Fill() const {
    std::ofstream filler(folder_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

class FaultsSurvived : public zelto::test::HostTest {
 protected:
  // Four cards, the card service and the manager with its control window open.
  void StartAll(int cards = 4) {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", std::to_string(cards)}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
    ASSERT_TRUE(WaitFor([&] { return Shown("MixControlWnd"); }));
  }
  void TearDown() override {
    manager.reset();
    service.reset();
    smallFolder.reset();
  }

  QJsonObject Window(const QString& name) {
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }
  bool Shown(const QString& name) { return Window(name).value("visible").toBool(); }
  // The open message boxes.
  QJsonArray Boxes() {
    QJsonArray boxes;
    for (const QJsonValue& window : manager->Windows()) {
      if (window.toObject().contains("buttons")) boxes.append(window);
    }
    return boxes;
  }
  QJsonObject Control(const QString& window, const QString& name) {
    const QJsonArray controls =
        manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
    for (const QJsonValue& control : controls) {
      if (control.toObject().value("name").toString() == name) return control.toObject();
    }
    return {};
  }
  void Click(const QString& window, const QString& control) {
    manager->Request({{"op", "click"}, {"window", window}, {"control", control}});
  }
  // Checks or clears a box of the control window as a user does, by clicking it when it differs.
  void SetBox(const QString& box, bool checked) {
    if (Control("MixControlWnd", box).value("checked").toBool() != checked) Click("MixControlWnd", box);
  }
  void SetFader(const QString& window, const QString& fader, int position) {
    manager->Request({{"op", "set"}, {"window", window}, {"control", fader}, {"property", "position"},
                      {"value", position}});
  }
  // Every mixer window open, each with its peak meter on.
  void OpenAllMetering() {
    for (const TWindowBox& w : kWindows) {
      SetBox(w.box, true);
      ASSERT_TRUE(Shown(w.form)) << w.form;
      const QJsonObject meter = Control(w.form, "chkPeakMeter");
      if (!meter.isEmpty() && !meter.value("checked").toBool()) Click(w.form, "chkPeakMeter");
    }
  }

  static QJsonArray Cards() {
    std::string json;
    if (RunProgram("vcard", {"status", "--json"}, &json) != 0) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("cards").toArray();
  }
  // Whether the service meters some input or output pair of every card.
  static bool EveryCardMetering() {
    const QJsonArray cards = Cards();
    if (cards.isEmpty()) return false;
    for (const QJsonValue& card : cards) {
      bool any = false;
      for (const char* direction : {"meteringIn", "meteringOut"}) {
        for (const QJsonValue& on : card.toObject().value(direction).toArray()) any = any || on.toBool();
      }
      if (!any) return false;
    }
    return true;
  }

  fs::path SettingsFile() const { return host.WindowsDir() / "Zeltomix.ini"; }
  // The names in the Windows folder, sorted.
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host.WindowsDir())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<SmallWindowsFolder> smallFolder;
  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

// ---- the card service killed while every window meters ----

// The manager keeps answering while its card is gone, shows at most one box about it, and once the
// service runs again a reopened window reaches the card again.
TEST_F(FaultsSurvived, CardServiceKilledWhileEveryWindowMetersIsSurvivedAndWorksAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ASSERT_NO_FATAL_FAILURE(OpenAllMetering());
  ASSERT_TRUE(WaitFor([] { return EveryCardMetering(); }));

  const pid_t servicePid = CardServicePid();
  ASSERT_GT(servicePid, 0);
  ASSERT_EQ(kill(servicePid, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([] { return CardServicePid() < 0; }));

  // A hundred rounds of requests while the meters' timers keep asking the dead service, a fader
  // moved now and then: every one is answered (a lost or late answer fails the request), and no
  // storm of boxes builds up.
  int mostBoxes = 0;
  for (int round = 0; round < 100; ++round) {
    if (round % 25 == 0 && Boxes().isEmpty()) SetFader("frmWaveLevel", "scrOut2", 10 * round);
    mostBoxes = std::max(mostBoxes, static_cast<int>(Boxes().size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LE(mostBoxes, 1) << QJsonDocument(Boxes()).toJson().toStdString();
  if (!Boxes().isEmpty()) manager->Answer("OK");
  for (const TWindowBox& w : kWindows) EXPECT_TRUE(Shown(w.form)) << w.form;

  // The service again.
  service.reset();  // its end would stop the new one
  service = std::make_unique<zelto::test::RunningCardService>();
  ASSERT_TRUE(service->Started());
  // A window that stayed open through it all reaches the card again as it is ...
  SetFader("frmAnalogInp", "Slider9", 120);  // the second card's first fader
  EXPECT_EQ(Cards().at(1).toObject().value("inputGain").toArray().at(0).toInt(), 240);
  // ... and so does a reopened one.
  SetBox("chkAnalogOutputs", false);
  SetBox("chkAnalogOutputs", true);
  ASSERT_TRUE(Shown("frmWaveLevel"));
  EXPECT_TRUE(Boxes().isEmpty()) << QJsonDocument(Boxes()).toJson().toStdString();
  SetFader("frmWaveLevel", "scrOut2", 100);
  EXPECT_EQ(Cards().at(0).toObject().value("outputVolume").toArray().at(0).toInt(), 48498);
  EXPECT_TRUE(WaitFor([] { return EveryCardMetering(); }));
}

// ---- a settings file that cannot be written when a window closes ----

enum class TWriteFault { ReadOnly, FullFileSystem };
enum class TClosing { TitleBar, ControlWindowBox };
const char* NameOf(TWriteFault fault) { return fault == TWriteFault::ReadOnly ? "ReadOnly" : "FullFileSystem"; }
const char* NameOf(TClosing closing) { return closing == TClosing::TitleBar ? "ByTitleBar" : "ByControlWindow"; }
void PrintTo(TWriteFault fault, std::ostream* out) { *out << NameOf(fault); }
void PrintTo(TClosing closing, std::ostream* out) { *out << NameOf(closing); }

class SettingsFileRefused : public FaultsSurvived,
                            public ::testing::WithParamInterface<std::tuple<TWriteFault, TClosing>> {
 protected:
  TWriteFault Fault() const { return std::get<0>(GetParam()); }
  // Closes the outputs window as the user does, by its title bar or by its box in the control
  // window.
  void CloseOutputs() {
    if (std::get<1>(GetParam()) == TClosing::TitleBar) {
      manager->Request({{"op", "close"}, {"window", "frmWaveLevel"}});
    } else {
      Click("MixControlWnd", "chkAnalogOutputs");
    }
  }
};

// The window's closing save is refused: one error box names the file, the file stays byte for
// byte as it was, no temporary file is left beside it, and the window stays open with its state
// until a later close may write the file.
TEST_P(SettingsFileRefused, WhenAWindowClosesOneBoxNamesTheFileAndTheFileStaysAsItWas) {
  if (Fault() == TWriteFault::FullFileSystem) {
    smallFolder = std::make_unique<SmallWindowsFolder>(host.WindowsDir(), 16u << 20);
    if (!smallFolder->Mounted()) GTEST_SKIP() << "no right to mount a file system";
  }
  ASSERT_NO_FATAL_FAILURE(StartAll(2));
  // A first close writes the window's section; the reopened window is changed and then closed
  // with the file refused.
  SetBox("chkAnalogOutputs", true);
  SetBox("chkAnalogOutputs", false);
  ASSERT_TRUE(fs::exists(SettingsFile()));
  SetBox("chkAnalogOutputs", true);
  // Changes that only the closing save writes: the place and the peak meter.
  manager->Request({{"op", "move"}, {"window", "frmWaveLevel"}, {"left", 140}, {"top", 90}});
  Click("frmWaveLevel", "chkPeakMeter");
  const std::string before = FileBytes(SettingsFile());
  if (Fault() == TWriteFault::ReadOnly) {
    fs::permissions(SettingsFile(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  } else {
    smallFolder->Fill();
  }
  const std::vector<std::string> filesBefore = FolderFiles();

  CloseOutputs();
  const std::optional<QJsonObject> box = manager->WaitForMessageBox("ZELTO Manager");
  ASSERT_TRUE(box.has_value()) << QJsonDocument(manager->Windows()).toJson().toStdString();
  EXPECT_EQ(box->value("text").toString(), "nach Zeltomix.ini kann nicht geschrieben werden");
  EXPECT_EQ(box->value("icon").toString(), "error");
  EXPECT_EQ(Boxes().size(), 1) << QJsonDocument(Boxes()).toJson().toStdString();
  manager->Answer("OK");
  EXPECT_TRUE(Boxes().isEmpty()) << QJsonDocument(Boxes()).toJson().toStdString();
  EXPECT_EQ(FileBytes(SettingsFile()), before);
  EXPECT_EQ(FolderFiles(), filesBefore);  // no temporary file left
  // The refused save keeps the window open with what it holds; once the file may be written
  // again, the next close saves it.
  EXPECT_TRUE(Shown("frmWaveLevel"));
  EXPECT_TRUE(Control("MixControlWnd", "chkAnalogOutputs").value("checked").toBool());
  if (Fault() == TWriteFault::ReadOnly) {
    fs::permissions(SettingsFile(), fs::perms::owner_write, fs::perm_options::add);
  } else {
    fs::remove(host.WindowsDir() / "filler");
  }
  CloseOutputs();
  ASSERT_TRUE(WaitFor([&] { return Window("frmWaveLevel").isEmpty(); }));
  EXPECT_FALSE(Control("MixControlWnd", "chkAnalogOutputs").value("checked").toBool());
  EXPECT_TRUE(Boxes().isEmpty()) << QJsonDocument(Boxes()).toJson().toStdString();
  EXPECT_EQ(win::TIniFile("Zeltomix.ini").ReadString("Analog Outputs", "Left", ""), "140");
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsFileRefused,
                         ::testing::Combine(::testing::Values(TWriteFault::ReadOnly, TWriteFault::FullFileSystem),
                                            ::testing::Values(TClosing::TitleBar, TClosing::ControlWindowBox)),
                         [](const auto& info) {
                           return std::string(NameOf(std::get<0>(info.param))) + NameOf(std::get<1>(info.param));
                         });

// ---- other programs writing the settings file and the registry at the same time ----

// A writer process: after the go on `start`, round after round until `stop` is closed (at most
// kMostRounds), each saving a key of its own section of the settings file and a value of its own
// in a registry key every writer shares. Ends with 0 when every write was taken, within `bound`
// (the alarm ends it otherwise), and tells its number and the number of its rounds on `rounds`.
constexpr int kMostRounds = 100;

pid_t StartWriter(int start, int stop, int rounds, int number, const std::string& name, unsigned bound) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(bound);
  char go;
  if (read(start, &go, 1) != 1) _exit(2);
  int status = 0;
  int round = 0;
  try {
    for (pollfd stopped{stop, POLLIN, 0}; round < kMostRounds && poll(&stopped, 1, 0) == 0; ++round) {
      win::TIniFile ini("Zeltomix.ini");
      ini.WriteInteger(name, "Round" + std::to_string(round), round);
      ini.UpdateFile();
      win::HKEY key = 0;
      const std::string value = name + " " + std::to_string(round);
      const win::DWORD data = static_cast<win::DWORD>(round);
      if (win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                               nullptr, &key, nullptr) != win::ERROR_SUCCESS ||
          win::RegSetValueExA(key, value.c_str(), 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&data),
                              sizeof data) != win::ERROR_SUCCESS) {
        status = 3;
      }
      win::RegCloseKey(key);
    }
  } catch (...) {
    status = 4;
  }
  const int told[] = {number, round};
  if (write(rounds, told, sizeof told) != sizeof told) status = 5;
  _exit(status);
}

int Reap(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The manager saves its outputs window again and again (each close a new place) while two other
// programs save their own sections and registry values: at the end every write of each is there.
TEST_F(FaultsSurvived, TwoOtherProgramsWritingTheSettingsFileAndTheRegistryMeanwhileLoseNothing) {
  ASSERT_NO_FATAL_FAILURE(StartAll(1));
  constexpr int kWindowRounds = 12;
  int start[2], stop[2], rounds[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(rounds), 0);
  const char* names[] = {"Writer A", "Writer B"};
  const pid_t writers[] = {StartWriter(start[0], stop[0], rounds[1], 0, names[0], 60),
                           StartWriter(start[0], stop[0], rounds[1], 1, names[1], 60)};
  for (int fd : {start[0], stop[0], rounds[1]}) close(fd);
  ASSERT_EQ(write(start[1], "go", 2), 2);  // both start at once
  close(start[1]);
  for (int round = 0; round < kWindowRounds; ++round) {
    SetBox("chkAnalogOutputs", true);
    manager->Request({{"op", "move"}, {"window", "frmWaveLevel"}, {"left", 100 + round}, {"top", 80}});
    SetBox("chkAnalogOutputs", false);
    EXPECT_TRUE(Boxes().isEmpty()) << QJsonDocument(Boxes()).toJson().toStdString();
  }
  close(stop[1]);  // the writers end their loops
  int written[2] = {-1, -1};
  for (int w = 0; w < 2; ++w) {
    EXPECT_EQ(Reap(writers[w]), 0) << names[w];
  }
  for (int w = 0; w < 2; ++w) {
    int told[2];
    if (read(rounds[0], told, sizeof told) == sizeof told && told[0] >= 0 && told[0] < 2) written[told[0]] = told[1];
  }
  close(rounds[0]);

  win::TIniFile ini("Zeltomix.ini");
  EXPECT_EQ(ini.ReadInteger("Analog Outputs", "Left", -1), 100 + kWindowRounds - 1);
  win::HKEY key = 0;
  ASSERT_EQ(win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, win::KEY_READ, &key),
            win::ERROR_SUCCESS);
  // Every round of each writer is there: its key and its value.
  for (int w = 0; w < 2; ++w) {
    const char* name = names[w];
    const int count = written[w];
    EXPECT_GT(count, 0) << name;
    EXPECT_EQ(ini.ReadSection(name).size(), static_cast<std::size_t>(std::max(count, 0))) << name;
    for (int round = 0; round < count; ++round) {
      EXPECT_EQ(ini.ReadInteger(name, "Round" + std::to_string(round), -1), round) << name;
      const std::string value = std::string(name) + " " + std::to_string(round);
      win::DWORD data = 0;
      win::DWORD size = sizeof data;
      EXPECT_EQ(win::RegQueryValueExA(key, value.c_str(), nullptr, nullptr, reinterpret_cast<win::BYTE*>(&data), &size),
                win::ERROR_SUCCESS)
          << value;
      EXPECT_EQ(data, static_cast<win::DWORD>(round)) << value;
    }
  }
  win::RegCloseKey(key);
}

}  // namespace
}  // namespace shell
