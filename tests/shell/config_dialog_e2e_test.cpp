// The card configuration dialog of the real mixer manager on a two-card demo host, driven through
// the automation channel; what it applies is read back from the card service.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <thread>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace shell {
namespace {

using zelto::test::AutomatedProgram;
using zelto::test::WaitFor;
using zelto::test::RunProgram;

class ConfigDialogEndToEnd : public zelto::test::HostTest {
 protected:
  // The same start as the other shell tests: two demo cards, a running card service, and the
  // control window shown once the tray icon exists.
  void SetUp() override {
    ASSERT_EQ(RunProgram("vcard", {"install", "--cards", "2"}), 0);
    service = std::make_unique<zelto::test::RunningCardService>();
    ASSERT_TRUE(service->Started());
    manager = std::make_unique<AutomatedProgram>("zelto95", host.Root());
    ASSERT_TRUE(WaitFor([&] { return !manager->Request({{"op", "tray"}}).value("icons").toArray().isEmpty(); }));
    manager->Request({{"op", "tray"}, {"event", "dblclick"}});
  }
  // Resets the manager first, so that it stops while the card service is still running.
  void TearDown() override {
    manager.reset();
    service.reset();
  }


  // The configuration dialogs that are up, first one first.
  QJsonArray Dialogs() {
    // Keeps only the visible windows named dlgConfig, in the manager's order; each card's dialog
    // has that name, so the count tells how many are open.
    QJsonArray dialogs;
    for (const QJsonValue& window : manager->Windows()) {
      const QJsonObject w = window.toObject();
      if (w.value("name").toString() == "dlgConfig" && w.value("visible").toBool()) dialogs.append(w);
    }
    return dialogs;
  }

  // The window may be given as a name string or as a handle number; the handle is needed once two
  // dialogs share the name dlgConfig.
  QJsonObject Control(const QJsonValue& window, const QString& name) {
    const QJsonArray controls = manager->Request({{"op", "controls"}, {"window", window}}).value("controls").toArray();
    for (const QJsonValue& control : controls) {
      if (control.toObject().value("name").toString() == name) return control.toObject();
    }
    return {};
  }

  void Set(const QJsonValue& window, const QString& control, bool checked) {
    manager->Request({{"op", "set"}, {"window", window}, {"control", control}, {"property", "checked"}, {"value", checked}});
  }
  // Returns the manager's reply; the tests read its modal field to see whether a modal window is
  // up after the click.
  QJsonObject Click(const QJsonValue& window, const QString& control) {
    return manager->Request({{"op", "click"}, {"window", window}, {"control", control}});
  }

  // The card service's configuration: one object of named words per entry, and all 640 bytes.
  QJsonObject Status() {
    // A non-zero exit from vcard is reported as a non-fatal failure; empty output then parses to
    // an empty object.
    std::string json;
    EXPECT_EQ(RunProgram("vcard", {"status", "--json"}, &json), 0);
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  }

  std::unique_ptr<zelto::test::RunningCardService> service;
  std::unique_ptr<AutomatedProgram> manager;
};

TEST_F(ConfigDialogEndToEnd, OKSendsTheChangeToTheCard) {
  const QJsonObject before = Status();
  // Before the change, card 1's RemoveDc word is -1, and the dialog shows its box checked.
  ASSERT_EQ(before.value("config").toArray().at(0).toObject().value("RemoveDc").toInt(), -1);

  Set("MixControlWnd", "chkSettings", true);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().size() == 1; }));
  const QJsonObject dialog = Dialogs().at(0).toObject();
  EXPECT_EQ(dialog.value("caption").toString(), "Zelto Einstellungen Karte #1");
  EXPECT_FALSE(dialog.value("modal").toBool());
  EXPECT_TRUE(Control("dlgConfig", "chkRemoveDc").value("checked").toBool());

  Set("dlgConfig", "chkRemoveDc", false);
  Click("dlgConfig", "btnOk");
  ASSERT_TRUE(WaitFor([&] { return Dialogs().isEmpty(); }));
  // OK closes the dialog and also clears the control window's Settings box; both changes are
  // awaited.
  EXPECT_TRUE(WaitFor([&] { return !Control("MixControlWnd", "chkSettings").value("checked").toBool(); }));

  const QJsonObject after = Status();
  EXPECT_EQ(after.value("config").toArray().at(0).toObject().value("RemoveDc").toInt(), 0);
  // Everything else went back as it came: only the four bytes of the word differ.
  const QString bytesBefore = before.value("configBytes").toString();
  const QString bytesAfter = after.value("configBytes").toString();
  ASSERT_EQ(bytesAfter.size(), 1280);
  EXPECT_EQ(bytesAfter.left(128), bytesBefore.left(128));
  EXPECT_EQ(bytesAfter.mid(136), bytesBefore.mid(136));
}

TEST_F(ConfigDialogEndToEnd, ABusyCardKeepsItsConfigurationAndTheDialogStaysOpen) {
  Set("MixControlWnd", "chkSettings", true);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().size() == 1; }));
  // The card is made busy only after the dialog is up, and the snapshot of the configuration is
  // taken after that.
  ASSERT_EQ(RunProgram("vcard", {"busy", "on"}), 0);
  const QString before = Status().value("configBytes").toString();

  Set("dlgConfig", "chkWriteIsPlayCursor", true);
  // On a busy card, OK leaves a modal error box up instead of closing the dialog.
  EXPECT_TRUE(Click("dlgConfig", "btnOk").value("modal").toBool());
  const auto box = manager->WaitForMessageBox("Fehler");
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->value("text").toString().toStdString(),
            "Die Einstellungen des Zelto Treibers können derzeit nicht geändert werden.\nBeenden Sie erst alle "
            "Anwendungen, welche die Zelto verwenden.");
  manager->Answer("OK");

  // After the error, the dialog stays open with Apply still enabled, and the card's bytes are
  // unchanged; they stay unchanged after Cancel as well.
  EXPECT_EQ(Dialogs().size(), 1);
  EXPECT_TRUE(Control("dlgConfig", "btnApply").value("enabled").toBool());
  EXPECT_EQ(Status().value("configBytes").toString(), before);
  Click("dlgConfig", "btnCancel");
  EXPECT_TRUE(WaitFor([&] { return Dialogs().isEmpty(); }));
  EXPECT_EQ(Status().value("configBytes").toString(), before);
}

TEST_F(ConfigDialogEndToEnd, NextOpensTheSecondCardsDialogOnTop) {
  Set("MixControlWnd", "chkSettings", true);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().size() == 1; }));
  const QJsonObject first = Dialogs().at(0).toObject();

  EXPECT_TRUE(Click("dlgConfig", "btnNext").value("modal").toBool());
  QJsonObject second;
  // Both dialogs are named dlgConfig, so the second card's dialog is the one whose handle differs
  // from the first's.
  for (const QJsonValue& dialog : Dialogs()) {
    if (dialog.toObject().value("handle") != first.value("handle")) second = dialog.toObject();
  }
  ASSERT_FALSE(second.isEmpty());
  EXPECT_EQ(second.value("caption").toString(), "Zelto Einstellungen Karte #2");
  EXPECT_TRUE(second.value("modal").toBool());
  const QJsonObject firstBounds = first.value("bounds").toObject();
  const QJsonObject secondBounds = second.value("bounds").toObject();
  // The second dialog opens 24 pixels right of and 24 pixels below the first.
  EXPECT_EQ(secondBounds.value("left").toInt(), firstBounds.value("left").toInt() + 24);
  EXPECT_EQ(secondBounds.value("top").toInt(), firstBounds.value("top").toInt() + 24);
  // With two cards, card 2 is the last one: its Next button is disabled, and so is its card sync
  // box.
  EXPECT_FALSE(Control(second.value("handle"), "btnNext").value("enabled").toBool());
  EXPECT_FALSE(Control(second.value("handle"), "chkCardSync").value("enabled").toBool());

  // The second dialog is cancelled by its handle; once only one is left, the name dlgConfig
  // reaches the first dialog.
  Click(second.value("handle"), "btnCancel");
  EXPECT_TRUE(WaitFor([&] { return Dialogs().size() == 1; }));
  Click("dlgConfig", "btnCancel");
  EXPECT_TRUE(WaitFor([&] { return Dialogs().isEmpty(); }));
}

}  // namespace
}  // namespace shell
