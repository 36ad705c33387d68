// Edits: OnChange for text set by code and typed by the user; key codes of key-up events.
#include <QLineEdit>

#include "forms_fixture.h"

namespace {

using namespace forms;

class EditTest : public zelto::test::FormsTest {
 protected:
  TForm* form = new TForm(nullptr);
  TEdit* edit = Make();
  std::vector<std::string> changes;
  TEdit* Make() {
    auto* e = new TEdit(form);
    e->SetParent(form);
    e->OnChange = [this](TObject* sender) { changes.push_back(static_cast<TEdit*>(sender)->Text()); };
    return e;
  }
  QLineEdit* Line() const { return static_cast<QLineEdit*>(edit->Peer()); }
};

TEST_F(EditTest, SettingTextRunsOnChangeWhenItDiffers) {
  edit->SetText("abc");
  edit->SetText("abc");
  edit->SetText("");
  // Setting "abc" a second time leaves the text unchanged, so it adds no entry; only the real
  // changes "abc" and "" are logged.
  EXPECT_EQ(changes, (std::vector<std::string>{"abc", ""}));
  edit->SetText("K\xC3\xA4lte");
  // The UTF-8 bytes handed to SetText reach the Qt line edit as the same text decoded from UTF-8.
  EXPECT_EQ(Line()->text(), QString::fromUtf8("K\xC3\xA4lte"));
}

TEST_F(EditTest, TypingRunsOnChangeAndMaxLengthLimitsOnlyTyping) {
  edit->SetMaxLength(3);
  edit->SetText("abcd");  // code may set more
  EXPECT_EQ(Line()->text(), "abcd");
  edit->SetText("ab");
  changes.clear();
  forms::host::SimulateKey(edit, 'X');
  forms::host::SimulateKey(edit, 'Y');
  // No Shift is held, so 'X' arrives as "x". The text then has the maximum length of 3, so 'Y' is
  // dropped and OnChange runs only once.
  EXPECT_EQ(edit->Text(), "abx");
  EXPECT_EQ(changes, (std::vector<std::string>{"abx"}));
  EXPECT_TRUE(edit->Modified());
}

TEST_F(EditTest, KeyUpCarriesVirtualKeyCodes) {
  std::vector<WORD> keys;
  edit->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  forms::host::SimulateKey(edit, win::VK_DELETE);
  forms::host::SimulateKey(edit, win::VK_DOWN);
  // 46 and 40 are the Windows virtual-key codes of Delete and Down, passed through unchanged.
  EXPECT_EQ(keys, (std::vector<WORD>{46, 40}));
}

}  // namespace
