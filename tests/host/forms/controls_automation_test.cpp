// The standard controls through the automation channel: what they tell, and a "set" acting as
// the user (running the events that a user's change runs).
#include <QJsonArray>
#include <QJsonDocument>

#include "forms_fixture.h"
#include "host/forms/automation.h"

namespace {

using namespace forms;

// Each test gets a fresh form named Dlg; every request below addresses that window by name, and
// each control logs its clicks.
class ControlsAutomationTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  std::vector<std::string> log;

  void SetUp() override {
    // The base SetUp runs first; the name must be set before any request names the window.
    FormsTest::SetUp();
    form->SetName("Dlg");
  }
  template <typename T>
  T* Add(const std::string& name) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(form);
    c->OnClick = [this, name](TObject*) { log.push_back(name + " click"); };
    return c;
  }
  static QJsonObject Request(const QJsonObject& request) {
    // The request object is sent as compact JSON text, and the answer comes back as a JSON object.
    return forms::host::HandleAutomationRequest(QJsonDocument(request).toJson(QJsonDocument::Compact));
  }
  // Looks the control up by name in the window's control list; a missing name fails the test and
  // answers an empty object, so the value checks after it fail rather than crash.
  QJsonObject Describe(const std::string& name) {
    QJsonObject answer = Request({{"op", "controls"}, {"window", "Dlg"}});
    for (const QJsonValue& c : answer.value("controls").toArray()) {
      if (c.toObject().value("name").toString().toStdString() == name) return c.toObject();
    }
    ADD_FAILURE() << "no control " << name << " in " << QJsonDocument(answer).toJson().toStdString();
    return {};
  }
  QJsonObject Set(const std::string& control, const std::string& property, const QJsonValue& value) {
    return Request({{"op", "set"},
                    {"window", "Dlg"},
                    {"control", QString::fromStdString(control)},
                    {"property", QString::fromStdString(property)},
                    {"value", value}});
  }
};

TEST_F(ControlsAutomationTest, SetActsAsTheUserAndTheStateIsDescribed) {
  Add<TCheckBox>("chkA");
  auto* sb = Add<TSpeedButton>("Route00000001");
  sb->SetGroupIndex(3);
  auto* lst = Add<TListBox>("lstNames");
  lst->SetItems({"eins", "zwei"});
  auto* box = Add<TComboBox>("boxRate");
  // A drop-down list takes only its listed items, so itemIndex 1 makes the text "44100 Hz".
  box->SetStyle(csDropDownList);
  box->SetItems({"22050 Hz", "44100 Hz"});
  box->OnChange = [this](TObject*) { log.push_back("boxRate change"); };
  auto* bar = Add<TTrackBar>("barLatency");
  bar->SetMax(100);
  bar->OnChange = [this](TObject*) { log.push_back("barLatency change"); };
  auto* ed = Add<TEdit>("edName");
  ed->OnChange = [this](TObject*) { log.push_back("edName change"); };
  form->Show();

  EXPECT_TRUE(Set("chkA", "checked", true).value("ok").toBool());
  EXPECT_TRUE(Set("chkA", "checked", true).value("ok").toBool());  // no change: nothing runs
  EXPECT_TRUE(Set("Route00000001", "down", true).value("ok").toBool());
  EXPECT_TRUE(Set("lstNames", "itemIndex", 1).value("ok").toBool());
  EXPECT_TRUE(Set("boxRate", "itemIndex", 1).value("ok").toBool());
  EXPECT_TRUE(Set("barLatency", "position", 40).value("ok").toBool());
  EXPECT_TRUE(Set("edName", "text", "Studio").value("ok").toBool());
  // Expected order: check box, speed button and list box run OnClick; the combo box runs OnClick
  // then OnChange; track bar and edit run only OnChange; the repeated check box set adds nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"chkA click", "Route00000001 click", "lstNames click", "boxRate click",
                                           "boxRate change", "barLatency change", "edName change"}));

  EXPECT_TRUE(Describe("chkA").value("checked").toBool());
  QJsonObject button = Describe("Route00000001");
  EXPECT_TRUE(button.value("down").toBool());
  EXPECT_EQ(button.value("groupIndex").toInt(), 3);
  // Down is set while no press is held, so pressed stays false.
  EXPECT_FALSE(button.value("pressed").toBool());
  QJsonObject list = Describe("lstNames");
  EXPECT_EQ(list.value("itemIndex").toInt(), 1);
  EXPECT_EQ(list.value("items").toArray().size(), 2);
  EXPECT_EQ(Describe("boxRate").value("text").toString(), "44100 Hz");
  QJsonObject track = Describe("barLatency");
  EXPECT_EQ(track.value("position").toInt(), 40);
  EXPECT_EQ(track.value("max").toInt(), 100);
  EXPECT_EQ(Describe("edName").value("text").toString(), "Studio");
}

TEST_F(ControlsAutomationTest, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
  auto* lst = Add<TListBox>("lstNames");
  lst->SetItems({"eins"});
  Add<TCheckBox>("chkA");
  form->Show();
  // Index 5 is beyond the single item, "vielleicht" is no boolean and a check box has no position;
  // each request must answer ok false.
  EXPECT_FALSE(Set("lstNames", "itemIndex", 5).value("ok").toBool());
  EXPECT_FALSE(Set("chkA", "checked", "vielleicht").value("ok").toBool());
  EXPECT_FALSE(Set("chkA", "position", 3).value("ok").toBool());
  // ItemIndex stays at -1 and no handler ran.
  EXPECT_EQ(lst->ItemIndex(), -1);
  EXPECT_TRUE(log.empty());
}

}  // namespace
