// The example program, started as its own process, driven through the automation channel as a
// test script would drive the product.
#include <sys/stat.h>

#include <QImage>
#include <QJsonArray>

#include "automation_client.h"
#include "support/temp_host.h"

namespace {

using zelto::test::AutomationClient;
using zelto::test::DemoProcess;

const QString kForm = "frmControlsDemo";

QJsonObject Control(AutomationClient& client, const QString& name) {
  QJsonObject answer = client.Ask({{"op", "controls"}, {"window", kForm}});
  for (const auto& c : answer.value("controls").toArray()) {
    if (c.toObject().value("name").toString() == name) return c.toObject();
  }
  return {};
}

class AutomationEndToEndTest : public zelto::test::HostTest {};

TEST_F(AutomationEndToEndTest, DrivesTheExampleProgram) {
  DemoProcess demo(host.Root());
  AutomationClient client;
  ASSERT_TRUE(client.Connect(demo.Socket()));

  struct stat st {};
  ASSERT_EQ(stat(demo.Socket().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // owner-only from the moment it answers

  QJsonArray windows = client.Ask({{"op", "windows"}}).value("windows").toArray();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows[0].toObject().value("name").toString(), kForm);
  EXPECT_EQ(windows[0].toObject().value("caption").toString(), "Controls demo");
  EXPECT_TRUE(windows[0].toObject().value("visible").toBool());

  // A check box clicked by the user toggles.
  EXPECT_FALSE(Control(client, "chkOption").value("checked").toBool());
  EXPECT_TRUE(client.Ask({{"op", "click"}, {"window", kForm}, {"control", "chkOption"}}).value("ok").toBool());
  EXPECT_TRUE(Control(client, "chkOption").value("checked").toBool());

  // The track bar's change handler moves the progress bar.
  QJsonObject set{{"op", "set"}, {"window", kForm}, {"control", "trkLevel"}, {"property", "position"}, {"value", 80}};
  EXPECT_TRUE(client.Ask(set).value("ok").toBool());
  EXPECT_EQ(Control(client, "trkLevel").value("position").toInt(), 80);
  EXPECT_EQ(Control(client, "pbrLevel").value("position").toInt(), 80);

  // The button opens a message box: the click is answered while the box is up, the box is
  // listed, and answering it lets the handler go on.
  QJsonObject click = client.Ask({{"op", "click"}, {"window", kForm}, {"control", "btnAsk"}});
  EXPECT_TRUE(click.value("ok").toBool());
  EXPECT_TRUE(click.value("modal").toBool());
  QJsonObject box = client.Ask({{"op", "windows"}}).value("windows").toArray().last().toObject();
  EXPECT_EQ(box.value("class").toString(), "MessageBox");
  EXPECT_EQ(box.value("text").toString(), "Do you like the classic look?");
  EXPECT_EQ(box.value("icon").toString(), "question");
  EXPECT_EQ(box.value("buttons").toArray(), (QJsonArray{"Yes", "No"}));
  EXPECT_TRUE(client.Ask({{"op", "answer"}, {"button", "Yes"}}).value("ok").toBool());
  EXPECT_EQ(Control(client, "lblAnswer").value("caption").toString(), "Answer: Yes");

  // The notification icon is there headless, with its tip.
  QJsonObject tray = client.Ask({{"op", "tray"}});
  EXPECT_EQ(tray.value("area").toString(), "headless");
  QJsonArray icons = tray.value("icons").toArray();
  ASSERT_EQ(icons.size(), 1);
  EXPECT_EQ(icons[0].toObject().value("tip").toString(), "Controls demo");

  // Minimised from its system menu, the form comes back on a double click on the icon.
  constexpr int kMinimize = 0xF020;
  EXPECT_TRUE(client.Ask({{"op", "syscommand"}, {"window", kForm}, {"id", kMinimize}}).value("ok").toBool());
  EXPECT_EQ(client.Ask({{"op", "windows"}}).value("windows")[0].toObject().value("windowState").toString(), "minimized");
  EXPECT_TRUE(client.Ask({{"op", "tray"}, {"event", "dblclick"}}).value("ok").toBool());
  EXPECT_EQ(client.Ask({{"op", "windows"}}).value("windows")[0].toObject().value("windowState").toString(), "normal");

  std::filesystem::path png = host.Root() / "demo.png";
  QJsonObject shot = client.Ask({{"op", "screenshot"}, {"window", kForm}, {"path", QString::fromStdString(png)}});
  EXPECT_TRUE(shot.value("ok").toBool());
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 520);
  EXPECT_EQ(image.height(), 372);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);

  // Closing the main form by its title bar ends the program.
  EXPECT_TRUE(client.Ask({{"op", "close"}, {"window", kForm}}).value("ok").toBool());
  EXPECT_EQ(demo.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(demo.Socket()));
}

}  // namespace
