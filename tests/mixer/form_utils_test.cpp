// The system-menu extras of a window (order of the check-box entries, the panel and info entries,
// their commands, keeping them up to date), keeping a window on top, and closing and destroying a
// window through its reference.
#include "mixer/form_utils.h"

#include <QWidget>
#include <algorithm>

#include "controls/bilingual.h"
#include "controls/controls_fixture.h"
#include "host/win/gui/sysmenu.h"

namespace {

using namespace forms;
using mixer::AddSystemMenuExtras;
using mixer::SystemMenuCommand;
using mixer::SystemMenuComponent;
using mixer::UpdateSystemMenuItem;
using win::host::MenuEntry;

// Matched verbatim, leading space included; the entry stands for the check-box panel and carries a
// check mark while the panel is visible.
constexpr const char* kPanelEntry = " Fenstersteuerung anzeigen";

// Each test adds its check boxes to pnChecks first and calls Add last, so the extras are built
// from the boxes present at that moment; Add also counts the standard entries that precede them.
class SystemMenuTest : public zelto::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = PlainForm();
    pnChecks = new TPanel(form);
    pnChecks->SetParent(form);
    pnChecks->SetBounds(0, 200, 400, 60);
    // The info form has no owner and only serves as the component behind the Info entry.
    info = new TForm(nullptr);
  }

  // The box is owned by the form but placed on pnChecks; its left and top decide where its menu
  // entry goes.
  controls::TExtCheckBox* Check(const std::string& caption, int left, int top, bool checked = false) {
    auto* box = new controls::TExtCheckBox(form);
    box->SetParent(pnChecks);
    box->SetBounds(left, top, 90, 17);
    box->SetCaptionGerman(caption);
    box->SetChecked(checked);
    return box;
  }

  // The entries after the standard ones, as "text" (with "*" for a check mark) or "-".
  std::vector<std::string> Extras() const {
    std::vector<std::string> out;
    const auto entries = win::host::SystemMenuEntries(form->Handle());
    // Starting at the count taken in Add skips the standard entries.
    for (std::size_t i = standard; i < entries.size(); ++i) {
      out.push_back(entries[i].separator ? "-" : entries[i].text + (entries[i].checked ? "*" : ""));
    }
    return out;
  }
  // The command of the entry with that text, 0 when there is none.
  win::UINT CommandOf(const std::string& text) const {
    for (const MenuEntry& e : win::host::SystemMenuEntries(form->Handle())) {
      // The first entry with exactly that text wins.
      if (e.text == text) return e.id;
    }
    return 0;
  }

  void Add(bool extraSeparator = false) {
    // Counted before the extras are added; counting afterwards would start past the end and make
    // Extras return nothing.
    standard = win::host::SystemMenuEntries(form->Handle()).size();
    menu = AddSystemMenuExtras(pnChecks, info, extraSeparator);
  }

  TForm* form = nullptr;
  TPanel* pnChecks = nullptr;
  TForm* info = nullptr;
  std::size_t standard = 0;
  win::HMENU menu = 0;
};

// Entries go by left, then top: both boxes at left 8 (tops 8 and 25) come before left 108 and left
// 200, and the radio button is no check box, so it gets no entry.
TEST_F(SystemMenuTest, CheckBoxesComeByLeftThenTop) {
  Check("rechts oben", 108, 8);
  Check("links unten", 8, 25, true);
  Check("links oben", 8, 8);
  Check("am Ursprung", 0, 0, true);  // key 0: no entry
  Check("doppelt 1", 200, 8);
  Check("doppelt 2", 200, 8);  // the same key as the one before: no entry
  auto* radio = new TRadioButton(form);
  radio->SetParent(pnChecks);
  radio->SetBounds(300, 8, 90, 17);
  radio->SetCaption("kein Kasten");
  Add();
  // The returned handle is the form's own current system menu.
  EXPECT_EQ(menu, win::GetSystemMenu(form->Handle(), win::FALSE));
  EXPECT_EQ(Extras(), (std::vector<std::string>{"-", "links oben", "links unten*", "rechts oben", "doppelt 1", "-",
                                                std::string(kPanelEntry) + "*", "-", " Info..."}));
}

// The extra separator doubles the one before the panel entry, and the hidden panel leaves that
// entry without a check mark.
TEST_F(SystemMenuTest, ExtraSeparatorAndHiddenPanel) {
  Check("eins", 8, 8);
  pnChecks->SetVisible(false);
  Add(true);
  EXPECT_EQ(Extras(), (std::vector<std::string>{"-", "eins", "-", "-", kPanelEntry, "-", " Info..."}));
}

TEST_F(SystemMenuTest, EveryEntryHasACommandThatStandsForItsComponent) {
  auto* first = Check("eins", 8, 8);
  auto* second = Check("zwei", 8, 25);
  Add();
  std::vector<std::pair<std::string, TComponent*>> entries = {
      {"eins", first}, {"zwei", second}, {kPanelEntry, pnChecks}, {" Info...", info}};
  std::vector<win::UINT> seen;
  for (const auto& [text, component] : entries) {
    const win::UINT command = CommandOf(text);
    EXPECT_EQ(command, SystemMenuCommand(component)) << text;
    EXPECT_EQ(SystemMenuComponent(command), component) << text;
    EXPECT_GT(command, 2u) << "commands 1 and 2 belong to the settings entries";
    // SC_SIZE is the lowest standard system command, so the extras stay apart from the window's
    // own commands.
    EXPECT_LT(command, win::SC_SIZE);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), command), 0) << text;
    seen.push_back(command);
  }
  // A destroyed component's command stands for nothing any more.
  const win::UINT command = SystemMenuCommand(second);
  // The command is fetched before the box is freed; afterwards the lookup yields null rather than
  // the destroyed box.
  second->Free();
  EXPECT_EQ(SystemMenuComponent(command), nullptr);
}

// The menu does not follow the controls by itself: caption, check state and panel visibility show
// up only after UpdateSystemMenuItem is called for that control.
TEST_F(SystemMenuTest, UpdateBringsTheEntryUpToDate) {
  auto* box = Check("eins", 8, 8);
  Add();
  box->SetCaption("neu");
  box->SetChecked(true);
  UpdateSystemMenuItem(box);
  pnChecks->SetVisible(false);
  UpdateSystemMenuItem(pnChecks);
  EXPECT_EQ(Extras(), (std::vector<std::string>{"-", "neu*", "-", kPanelEntry, "-", " Info..."}));

  box->SetChecked(false);
  pnChecks->SetVisible(true);
  UpdateSystemMenuItem(box);
  UpdateSystemMenuItem(pnChecks);
  EXPECT_EQ(Extras(), (std::vector<std::string>{"-", "neu", "-", std::string(kPanelEntry) + "*", "-", " Info..."}));

  // Nothing for a missing control or for one without an entry.
  const auto before = Extras();
  UpdateSystemMenuItem(nullptr);
  // At 0, 0 the box has key 0 and so no entry, which the update must leave alone.
  auto* other = Check("ohne Eintrag", 0, 0, true);
  UpdateSystemMenuItem(other);
  EXPECT_EQ(Extras(), before);
}

TEST_F(SystemMenuTest, StayOnTopNeitherMovesNorActivates) {
  form->SetBounds(30, 40, 300, 200);
  // Only the window flag changes: the bounds stay and the hidden form is not shown.
  mixer::SetStayOnTop(form, true);
  EXPECT_TRUE(form->Peer()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->BoundsRect(), Bounds(30, 40, 300, 200));
  EXPECT_FALSE(form->Visible());
  mixer::SetStayOnTop(form, false);
  EXPECT_FALSE(form->Peer()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(SystemMenuTest, CloseAndFreeWindowClosesDestroysAndClears) {
  std::vector<std::string> log;
  TForm* window = PlainForm();
  window->OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
  // The lambda sees window by reference, so the log shows that the reference is cleared before
  // OnDestroy runs.
  window->OnDestroy = [&](TObject*) { log.push_back(window == nullptr ? "destroy, cleared" : "destroy"); };
  window->Show();
  mixer::CloseAndFreeWindow(window);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"close", "destroy, cleared"}));

  mixer::CloseAndFreeWindow(window);  // an empty reference: nothing
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
