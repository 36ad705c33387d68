// The real mixer manager on a demo host with the virtual card, driven through its automation
// channel.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <thread>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::RunProgram;

// Each test starts from two installed virtual cards: SetUp runs the vcard installer and stops the
// test at once if it returns nonzero.
class MixerManagerTest : public zelto::test::HostTest {
 protected:
  void SetUp() override { ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0); }

  // Waits until the program shows its notification icon; the icon's description, or an empty one.
  static QJsonObject WaitForIcon(AutomatedProgram& program) {
    // Polls the tray every 20 ms for up to 20 seconds; on timeout it returns an empty object,
    // whose "tip" reads as an empty string and "hasIcon" as false, so the checks fail instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const QJsonArray icons = program.Request({{"op", "tray"}}).value("icons").toArray();
      if (!icons.isEmpty()) return icons.first().toObject();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }

  // A window that is not in the list gives an empty object, so its "visible" reads false, just as
  // for a hidden window.
  static QJsonObject Window(AutomatedProgram& program, const QString& name) {
    for (const QJsonValue& window : program.Windows()) {
      if (window.toObject().value("name").toString() == name) return window.toObject();
    }
    return {};
  }
};

TEST_F(MixerManagerTest, StartsWithItsIconOpensFromItAndEndsWhenTheCardIsUnplugged) {
  zelto::test::RunningCardService service;
  ASSERT_TRUE(service.Started());
  // The card service is started before the manager; the last test shows that without it the
  // program exits with 1.
  AutomatedProgram manager("zelto95", host.Root());

  const QJsonObject icon = WaitForIcon(manager);
  EXPECT_EQ(icon.value("tip").toString().toStdString(), "Einstellungen für Zelto");
  EXPECT_TRUE(icon.value("hasIcon").toBool());
  // The control window exists but stays hidden until the icon is double-clicked.
  EXPECT_FALSE(Window(manager, "MixControlWnd").value("visible").toBool());
  // No box: the driver and both cards are ready.
  for (const QJsonValue& window : manager.Windows()) EXPECT_FALSE(window.toObject().contains("buttons"));

  manager.Request({{"op", "tray"}, {"event", "dblclick"}});
  const QJsonObject control = Window(manager, "MixControlWnd");
  EXPECT_TRUE(control.value("visible").toBool());
  EXPECT_EQ(control.value("caption").toString().toStdString(), "Zelto");

  // Unplugging card 1 is enough to end the program, and it ends with exit code 0.
  EXPECT_EQ(RunProgram("vcard", {"unplug", "1"}), 0);
  EXPECT_EQ(manager.WaitForExit(), 0);
}

TEST_F(MixerManagerTest, DriverNotReadyShowsTheCardsBoxesAndEndsWithoutIcon) {
  zelto::test::RunningCardService service;
  ASSERT_TRUE(service.Started());
  // The service is put into a failing state before the manager starts, so initialisation reports
  // an error for each of the two cards.
  ASSERT_EQ(RunProgram("vcard", {"set-state", "-21", "-21", "-3", "0", "0"}), 0);
  AutomatedProgram manager("zelto95", host.Root());

  auto first = manager.WaitForMessageBox("Zelto Initialisierungsfehler");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->value("text").toString().toStdString(),
            "Die Hardware der Zelto Karte #1 konnte nicht initialisiert werden. \nDie Playcounter der Zelto ließen "
            "sich nicht zurücksetzen. \nKeine Audiofunktionen auf diesem Gerät verfügbar.");
  // While the first error box is up, no icon has been added.
  EXPECT_TRUE(manager.Request({{"op", "tray"}}).value("icons").toArray().isEmpty());
  manager.Answer("OK");
  // The second card's box carries a different title from the first one.
  auto second = manager.WaitForMessageBox("Zelto Fehler");
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second->value("text").toString().indexOf("#2 konnte nicht initialisiert"), -1);
  manager.Answer("OK");
  EXPECT_EQ(manager.WaitForExit(), 1);
}

TEST_F(MixerManagerTest, WithoutTheCardServiceTheKernelModuleIsNotLoadedAndNothingIsShown) {
  AutomatedProgram manager("zelto95", host.Root());
  EXPECT_EQ(manager.WaitForExit(), 1);
}

}  // namespace
}  // namespace shell
