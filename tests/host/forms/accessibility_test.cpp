// The form library's controls as assistive technology gets them through Qt's accessibility: a form
// is a window named by its caption, captions read as shown, decoration is left out, a plain
// container needs no name, a speed button with a group index is a toggle with the press action,
// a name given by the program wins, and what was given goes with the control.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include "forms_fixture.h"
#include "host/forms/accessibility.h"
#include "host/forms/make_control.h"

namespace {

using namespace forms;

class AccessibilityTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = new TForm(nullptr);
    form->SetCaption("Analog Outputs");
    form->SetBounds(0, 0, 300, 200);
    panel = MakeControl<TPanel>(form, form, "pnSliders", 0, 0, 200, 150);
  }
  static QAccessibleInterface* Iface(TControl* control) { return QAccessible::queryAccessibleInterface(control->Peer()); }
  static std::vector<QObject*> Children(TControl* control) {
    std::vector<QObject*> out;
    QAccessibleInterface* iface = Iface(control);
    for (int i = 0; i < iface->childCount(); ++i) out.push_back(iface->child(i)->object());
    return out;
  }

  TForm* form = nullptr;
  TPanel* panel = nullptr;
};

TEST_F(AccessibilityTest, AFormIsAWindowNamedByItsCaption) {
  QAccessibleInterface* iface = Iface(form);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Window);
  EXPECT_EQ(iface->text(QAccessible::Name), "Analog Outputs");
  EXPECT_EQ(iface->parent()->role(), QAccessible::Application);
  // A plain container holds its controls and needs no name; one that shows a caption is a group.
  EXPECT_EQ(Iface(panel)->role(), QAccessible::Client);
  EXPECT_TRUE(Iface(panel)->text(QAccessible::Name).isEmpty());
  panel->SetCaption("Fader");
  EXPECT_EQ(Iface(panel)->role(), QAccessible::Grouping);
  EXPECT_EQ(Iface(panel)->text(QAccessible::Name), "Fader");
}

TEST_F(AccessibilityTest, CaptionsReadAsShownAndDecorationIsLeftOut) {
  const struct {
    const char* caption;
    const char* font;
    const char* name;  // null: not listed
  } cases[] = {
      {" &Peak Meter", "MS Sans Serif", "Peak Meter"}, {"Fehler && Warnung", "MS Sans Serif", "Fehler & Warnung"},
      {"-10", "Arial", "-10"},                          {"\xA5", "Symbol", nullptr},  // the infinity sign alone
      {"--", "Arial", nullptr},                         {"\xEB", "Symbol", nullptr},  // a bracket glyph
      {"a\xA5", "Symbol", "\u03B1\u221E"},               {"", "Arial", nullptr},
  };
  std::vector<TLabel*> labels;
  for (const auto& c : cases) {
    auto* label = MakeControl<TLabel>(form, panel, "Label" + std::to_string(labels.size()), 0, 0, 40, 13);
    label->Font()->SetName(c.font);
    label->SetCaption(c.caption);
    labels.push_back(label);
  }
  const std::vector<QObject*> listed = Children(panel);
  for (size_t i = 0; i < labels.size(); ++i) {
    const bool isListed = std::find(listed.begin(), listed.end(), labels[i]->Peer()) != listed.end();
    EXPECT_EQ(isListed, cases[i].name != nullptr) << cases[i].caption;
    if (cases[i].name == nullptr) continue;
    EXPECT_EQ(Iface(labels[i])->role(), QAccessible::StaticText);
    EXPECT_EQ(Iface(labels[i])->text(QAccessible::Name), QString::fromUtf8(cases[i].name));
  }
  // Bevels and shapes are drawing, not objects.
  auto* bevel = MakeControl<TBevel>(form, panel, "Bevel1", 0, 0, 40, 2);
  auto* shape = MakeControl<TShape>(form, panel, "Shape1", 0, 0, 40, 2);
  const std::vector<QObject*> after = Children(panel);
  EXPECT_EQ(std::count(after.begin(), after.end(), bevel->Peer()), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), shape->Peer()), 0);
}

TEST_F(AccessibilityTest, ASpeedButtonWithAGroupIsAToggleWithThePressAction) {
  auto* toggle = MakeControl<TSpeedButton>(form, panel, "SpeedButton1", 0, 0, 20, 16);
  toggle->SetCaption("M");
  toggle->SetGroupIndex(1);
  toggle->SetAllowAllUp(true);
  auto* plain = MakeControl<TSpeedButton>(form, panel, "SpeedButton2", 30, 0, 20, 16);
  plain->SetCaption("&Info");
  int clicks = 0;
  toggle->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  QAccessibleInterface* iface = Iface(toggle);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_TRUE(iface->state().checkable);
  EXPECT_FALSE(iface->state().checked);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(toggle->Down());
  EXPECT_EQ(clicks, 1);  // the click's own handler, as a hand's click runs it
  EXPECT_TRUE(iface->state().checked);
  EXPECT_TRUE(iface->state().pressed);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(toggle->Down());
  // A disabled button takes no press, as it takes no click.
  toggle->SetEnabled(false);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(toggle->Down());
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(iface->state().disabled);
  EXPECT_FALSE(Iface(plain)->state().checkable);
  EXPECT_EQ(Iface(plain)->text(QAccessible::Name), "Info");
}

TEST_F(AccessibilityTest, AGivenNameWinsAndGoesWithTheControl) {
  auto* box = MakeControl<TCheckBox>(form, panel, "chkLink12", 0, 0, 15, 17);
  box->SetCaption("chkLink12");  // hidden behind the box's edge
  auto* mute = MakeControl<TSpeedButton>(form, panel, "btnMuteOut1", 0, 0, 20, 16);
  mute->SetCaption("M");
  host::SetAccessibleName(box, "Link outputs 1 and 2");
  host::SetAccessibleName(mute, "Output 1 mute");
  EXPECT_EQ(Iface(box)->text(QAccessible::Name), "Link outputs 1 and 2");  // Qt's own check box
  EXPECT_EQ(Iface(box)->role(), QAccessible::CheckBox);
  EXPECT_EQ(Iface(mute)->text(QAccessible::Name), "Output 1 mute");
  host::SetAccessibleHidden(mute, true);
  const std::vector<QObject*> listed = Children(panel);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), mute->Peer()), 0);
  const TControl* gone = mute;
  mute->Free();
  EXPECT_EQ(host::AccessibleName(gone), "");
}

}  // namespace
