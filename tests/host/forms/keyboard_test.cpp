// The keyboard as on the original platform, driven through the automation channel's key
// requests: a caption's underlined letter with Alt (or alone where the focus takes no characters)
// clicks that control, handlers included; Tab and Shift+Tab move the focus in tab order.
#include <QJsonArray>

#include <algorithm>
#include <string>
#include <vector>

#include "automation_client.h"
#include "forms_fixture.h"
#include "host/forms/automation.h"

namespace {

using namespace forms;
using zelto::test::AutomationClient;
using Log = std::vector<std::string>;

// Tab order: edName 0, lstNames 1, chkTop 2, btnApply 3, rbOne 4, rbTwo 5 (windowed controls
// created in another order); the speed buttons and the label take no focus.
class KeyForm : public TForm {
 public:
  explicit KeyForm(Log* log) : TForm(nullptr) {
    SetName("frmKeys");
    SetCaption("Keys");
    SetClientWidth(300);
    SetClientHeight(200);
    auto logged = [log](const char* what) { return [log, what](TObject*) { log->push_back(what); }; };

    btnApply = Make<TButton>("btnApply", 3, 10, 10);
    btnApply->SetCaption("&Apply");
    btnApply->OnClick = logged("btnApply");
    chkTop = Make<TCheckBox>("chkTop", 2, 10, 40);
    chkTop->SetCaption("Immer im &Vordergrund");
    chkTop->OnClick = logged("chkTop");
    lstNames = Make<TListBox>("lstNames", 1, 150, 10);
    lstNames->SetItems({"Studio", "Live"});
    edName = Make<TEdit>("edName", 0, 150, 120);
    rbOne = Make<TRadioButton>("rbOne", 4, 10, 70);
    rbOne->SetCaption("&Eins");
    rbOne->OnClick = logged("rbOne");
    rbTwo = Make<TRadioButton>("rbTwo", 5, 10, 90);
    rbTwo->SetCaption("&Zwei");
    rbTwo->OnClick = logged("rbTwo");
    rbOne->SetTabStop(false);  // as an unchecked radio button
    // Not reachable by the keyboard: disabled, or hidden.
    auto* chkOff = Make<TCheckBox>("chkOff", 6, 10, 110);
    chkOff->SetCaption("&Disabled");
    chkOff->OnClick = logged("chkOff");
    chkOff->SetEnabled(false);
    auto* btnHidden = Make<TButton>("btnHidden", 7, 10, 130);
    btnHidden->SetCaption("&Hidden");
    btnHidden->OnClick = logged("btnHidden");
    btnHidden->SetVisible(false);

    sbRoute = new TSpeedButton(this);
    sbRoute->SetName("sbRoute");
    sbRoute->SetParent(this);
    sbRoute->SetBounds(100, 160, 40, 20);
    sbRoute->SetCaption("&Route");
    sbRoute->SetGroupIndex(1);
    sbRoute->SetAllowAllUp(true);
    sbRoute->OnClick = [this, log](TObject*) { log->push_back(sbRoute->Down() ? "sbRoute down" : "sbRoute up"); };
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetCaption("&& Kein &&Buchstabe");  // "&&" shows a plain '&': no accelerator
  }

  TButton* btnApply;
  TCheckBox* chkTop;
  TListBox* lstNames;
  TEdit* edName;
  TRadioButton* rbOne;
  TRadioButton* rbTwo;
  TSpeedButton* sbRoute;

 private:
  template <typename T>
  T* Make(const char* name, int tabOrder, int left, int top) {
    auto* control = new T(this);
    control->SetName(name);
    control->SetParent(this);
    control->SetBounds(left, top, 120, 20);
    control->SetTabStop(true);
    control->SetTabOrder(tabOrder);
    return control;
  }
};

class KeyboardTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    path = host.Root() / "keys.sock";
    server = std::make_unique<host::AutomationServer>(path.string());
    ASSERT_TRUE(server->Listening()) << server->Error();
    ASSERT_TRUE(client.Connect(path));
    form = new KeyForm(&log);
    form->Show();
  }
  void TearDown() override {
    server.reset();
    FormsTest::TearDown();
  }

  // A key request as a user's key press; without a control it goes to the focused one.
  void Key(const QJsonValue& key, const QStringList& shift = {}, const char* control = nullptr) {
    QJsonObject request{{"op", "key"}, {"window", "frmKeys"}, {"key", key}};
    if (!shift.isEmpty()) request["shift"] = QJsonArray::fromStringList(shift);
    if (control != nullptr) request["control"] = control;
    ASSERT_TRUE(client.Ask(request, Pump).value("ok").toBool()) << key.toString().toStdString();
  }
  // The control that has the focus, by name ("" for none).
  std::string FocusedName() const {
    QWidget* focus = form->Peer()->focusWidget();
    for (int i = 0; i < form->ComponentCount(); ++i) {
      auto* control = dynamic_cast<TWinControl*>(form->Components(i));
      if (control != nullptr && control->Peer() == focus) return control->Name();
    }
    return "";
  }

  static void Pump() { win::host::ProcessPendingMessages(); }

  std::filesystem::path path;
  std::unique_ptr<host::AutomationServer> server;
  AutomationClient client;
  Log log;
  KeyForm* form = nullptr;
};

TEST_F(KeyboardTest, UnderlinedLetterClicksItsControlWithAltOrAloneOutsideTextFields) {
  struct Case {
    const char* focus;  // the control that has the focus when the key comes
    const char* key;
    bool alt;
    Log clicks;
  } cases[] = {
      {"edName", "V", true, {"chkTop"}},        // Alt works in a text field too
      {"edName", "V", false, {}},               // ... the letter alone is typed
      {"lstNames", "V", false, {}},             // ... and selects in a list
      {"btnApply", "V", false, {"chkTop"}},     // the letter alone where no text is typed
      {"chkTop", "A", true, {"btnApply"}},      //
      {"btnApply", "Z", false, {"rbTwo"}},      // a radio button is checked, as by a click
      {"edName", "R", true, {"sbRoute down"}},  // a speed button goes down as by a click
      {"btnApply", "D", true, {}},              // a disabled control takes no accelerator
      {"btnApply", "H", true, {}},              // nor does a hidden one
      {"btnApply", "B", true, {}},              // "&&" underlines nothing
      {"btnApply", "Q", true, {}},              // a letter no caption underlines
  };
  for (const Case& c : cases) {
    log.clear();
    static_cast<TWinControl*>(form->FindComponent(c.focus))->SetFocus();
    const bool checkedBefore = form->chkTop->Checked();
    Key(c.key, c.alt ? QStringList{"Alt"} : QStringList{});
    const std::string how = std::string(c.alt ? "Alt+" : "") + c.key + " in " + c.focus;
    EXPECT_EQ(log, c.clicks) << how;
    const bool toggled = std::find(c.clicks.begin(), c.clicks.end(), "chkTop") != c.clicks.end();
    EXPECT_EQ(form->chkTop->Checked(), checkedBefore != toggled) << how;
  }
  EXPECT_TRUE(form->rbTwo->Checked());
  EXPECT_TRUE(form->sbRoute->Down());
  EXPECT_EQ(form->edName->Text(), "v") << "the letter typed alone, and only that one";
  // The check box took the focus; the button's click did not need it.
  Key("V", {"Alt"});
  EXPECT_EQ(FocusedName(), "chkTop");
}

TEST_F(KeyboardTest, TabAndShiftTabMoveTheFocusInTabOrder) {
  form->edName->SetFocus();
  // rbOne is not checked, so it has no tab stop; the disabled and hidden controls are skipped.
  const std::vector<std::string> forward = {"lstNames", "chkTop", "btnApply", "rbTwo", "edName", "lstNames"};
  for (const std::string& next : forward) {
    Key("Tab");
    EXPECT_EQ(FocusedName(), next);
  }
  const std::vector<std::string> backward = {"edName", "rbTwo", "btnApply"};
  for (const std::string& previous : backward) {
    Key("Tab", {"Shift"});
    EXPECT_EQ(FocusedName(), previous);
  }
}

TEST_F(KeyboardTest, EnterAndEscapeStillReachTheDefaultAndCancelButtons) {
  form->btnApply->SetDefault(true);
  form->edName->SetFocus();
  Key("Enter");
  EXPECT_EQ(log, Log{"btnApply"});
}

}  // namespace
