// System menus: standard entries, appended and modified entries, check marks, and WM_SYSCOMMAND
// that reaches the form after the standard handling.
#include "forms_fixture.h"

namespace {

using namespace forms;

constexpr win::UINT kCmdSave = 1;
// 0x210 is 528 in decimal, the id the Describe output shows for this entry.
constexpr win::UINT kCmdPanel = 0x210;

// The form logs each WM_SYSCOMMAND after the base form has handled it, together with its
// visibility at that moment. A close therefore logs the form as hidden.
class MenuForm : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::string> log;

 protected:
  void WndProc(TMessage& m) override {
    TForm::WndProc(m);  // the standard handling first
    if (m.Msg == win::WM_SYSCOMMAND) {
      log.push_back("command " + std::to_string(m.WParam) + (Visible() ? " visible" : " hidden"));
    }
  }
};

// Describe turns the system menu into one string per entry: "-" for a separator, otherwise "id
// text", with " [x]" if checked and " (grey)" if greyed.
std::vector<std::string> Describe(win::HWND h) {
  std::vector<std::string> out;
  for (const auto& e : win::host::SystemMenuEntries(h)) {
    if (e.separator) {
      out.push_back("-");
    } else {
      // The appended texts begin with a space, which gives the double space after their ids.
      out.push_back(std::to_string(e.id) + " " + e.text + (e.checked ? " [x]" : "") + (e.grayed ? " (grey)" : ""));
    }
  }
  return out;
}

class SysMenuTest : public zelto::test::FormsTest {};

TEST_F(SysMenuTest, StandardEntriesThenAppendedOnesWithCheckMarks) {
  auto* f = new MenuForm(nullptr);
  // With a single border, the expected list shows Restore and Size greyed.
  f->SetBorderStyle(bsSingle);
  win::HMENU menu = win::GetSystemMenu(f->Handle(), win::FALSE);
  ASSERT_NE(menu, 0u);
  // Each append returns true when it succeeds.
  EXPECT_TRUE(win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(win::AppendMenuA(menu, win::MF_STRING | win::MF_CHECKED, kCmdPanel, " Fenstersteuerung anzeigen"));
  EXPECT_TRUE(win::AppendMenuA(menu, win::MF_STRING, kCmdSave, " Einstellungen sp&eichern ..."));
  EXPECT_EQ(Describe(f->Handle()),
            (std::vector<std::string>{"61728 &Restore (grey)", "61456 &Move", "61440 &Size (grey)", "61472 Mi&nimize",
                                      "61488 Ma&ximize", "-", "61536 &Close\tAlt+F4", "-",
                                      "528  Fenstersteuerung anzeigen [x]", "1  Einstellungen sp&eichern ..."}));

  // CheckMenuItem returns the state before the call. The first call therefore returns MF_CHECKED,
  // and the repeat returns MF_UNCHECKED.
  EXPECT_EQ(win::CheckMenuItem(menu, kCmdPanel, win::MF_BYCOMMAND | win::MF_UNCHECKED), win::MF_CHECKED);
  EXPECT_EQ(win::CheckMenuItem(menu, kCmdPanel, win::MF_BYCOMMAND | win::MF_UNCHECKED), win::MF_UNCHECKED);
  // For an id that is not in the menu, it returns all bits set.
  EXPECT_EQ(win::CheckMenuItem(menu, 999, win::MF_BYCOMMAND | win::MF_CHECKED), 0xFFFFFFFFu);
  // ModifyMenuA replaces the text and sets the check mark in one call. An unknown id makes it
  // fail.
  EXPECT_TRUE(win::ModifyMenuA(menu, kCmdSave, win::MF_BYCOMMAND | win::MF_STRING | win::MF_CHECKED, kCmdSave, " Peak"));
  EXPECT_FALSE(win::ModifyMenuA(menu, 999, win::MF_BYCOMMAND | win::MF_STRING, 5, "x"));
  auto entries = Describe(f->Handle());
  // The check mark was cleared by the CheckMenuItem calls above.
  EXPECT_EQ(entries[8], "528  Fenstersteuerung anzeigen");
  EXPECT_EQ(entries[9], "1  Peak [x]");
  // There are 7 standard entries plus the separator and the two appended entries, 10 in all.
  EXPECT_EQ(win::GetMenuItemCount(menu), 10);

  // Reverting puts back the standard entries only.
  EXPECT_EQ(win::GetSystemMenu(f->Handle(), win::TRUE), 0u);
  // The same handle now holds only the 7 standard entries.
  EXPECT_EQ(win::GetMenuItemCount(menu), 7);
  // A handle that names no window gives no menu.
  EXPECT_EQ(win::GetSystemMenu(0x7FFFFFF0, win::FALSE), 0u);
}

TEST_F(SysMenuTest, ChosenEntriesSendSysCommandAfterTheStandardHandling) {
  auto* keep = new TForm(nullptr);  // the main form
  auto* f = new MenuForm(nullptr);
  win::HMENU menu = win::GetSystemMenu(f->Handle(), win::FALSE);
  win::AppendMenuA(menu, win::MF_STRING, kCmdSave, "Save");
  f->Show();
  // A custom command is accepted and reaches the form's WndProc.
  EXPECT_TRUE(forms::host::ChooseSystemMenuEntry(f, kCmdSave));
  EXPECT_TRUE(forms::host::ChooseSystemMenuEntry(f, win::SC_MINIMIZE));
  EXPECT_EQ(f->WindowState(), wsMinimized);
  EXPECT_TRUE(forms::host::ChooseSystemMenuEntry(f, win::SC_RESTORE));
  EXPECT_EQ(f->WindowState(), wsNormal);
  // The form is already normal, so Restore is greyed and choosing it fails.
  EXPECT_FALSE(forms::host::ChooseSystemMenuEntry(f, win::SC_RESTORE));  // greyed now
  // An unknown id fails, and the form logs nothing for it.
  EXPECT_FALSE(forms::host::ChooseSystemMenuEntry(f, 4711));
  EXPECT_TRUE(forms::host::ChooseSystemMenuEntry(f, win::SC_CLOSE));
  // Only the four accepted choices are logged. Minimize and Restore appear as 61472 and 61728, and
  // Close appears as 61536 with the form already hidden.
  EXPECT_EQ(f->log, (std::vector<std::string>{"command 1 visible", "command 61472 visible", "command 61728 visible",
                                              "command 61536 hidden"}));
  keep->Free();
}

}  // namespace
