// Cloning a card container for further cards: what is cloned (named controls, and inside panels
// and group boxes only), what each clone carries, where the clones go, the callback that names or
// drops them, events between controls, and the error for a class that cannot be cloned.
#include <cstdio>
#include <string>
#include <vector>

#include "controls/bilingual.h"
#include "controls/controls_fixture.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/make_control.h"
#include "mixer/form_utils.h"

namespace {

using namespace forms;
using controls::TExtGroupBox;
using controls::TExtLabel;
using controls::TExtRadioButton;
using controls::TExtSpeedButton;
using controls::TLevelMeter;
using controls::TSlider;
using mixer::CloneComponents;
using Log = std::vector<std::string>;

// Width of one card's container: each clone pass shifts its top-level clones right by kCardStep
// times the card number, and CloneCard widens pnCard by the same step.
constexpr int kCardStep = 312;
// A private message that only this form's WndProc logs, as "posted", so a test can see at which
// point CloneComponents handles pending messages.
constexpr win::UINT kLoggedMessage = win::WM_USER + 50;

// A window with one card container as a mixer window describes it for the first card, and a
// clone callback that numbers and names the clones of card `card` as the mixer windows do.
class CardForm : public TForm {
 public:
  // Builds one card with named controls at several depths (direct children, inside panels, inside
  // a nested panel and a group box), plus an unnamed panel and an unnamed list box, so the tests
  // can check which controls get copied.
  explicit CardForm(Log* log) : TForm(nullptr), log_(log) {
    BeginLoading();
    SetBounds(0, 0, 1300, 400);
    pnCard = MakeControl<TPanel>(this, this, "pnCard", 0, 0, kCardStep, 300);
    lbChannel = MakeControl<TExtLabel>(this, pnCard, "lbChannel1", 10, 4, 20, 13);
    lbChannel->SetCaption("1");
    lbChannel->SetCaptionGerman("Kanal");
    lbChannel->SetTag(1);
    lbChannel->SetAlignment(taCenter);
    lbChannel->SetAutoSize(false);

    pnPair = MakeControl<TPanel>(this, pnCard, "pnPair12", 4, 20, 120, 200);
    pnPair->SetBevelOuter(bvLowered);
    pnPair->SetBevelWidth(2);
    pnPair->SetCaption("Paar");
    for (int n : {1, 2}) {
      // Two faders, "Slider1" at x 12 and "Slider2" at x 52, with Number 1 and 2 and positions
      // 1000 and 2000.
      auto* fader = MakeControl<TSlider>(this, pnPair, n == 1 ? "Slider1" : "Slider2", 12 + 40 * (n - 1), 12, 4, 112);
      fader->SetMin(0);
      fader->SetMax(32767);
      fader->SetPosition(1000 * n);
      fader->SetBtnHeight(26);
      fader->SetBtnWidth(18);
      fader->SetMoveRestriction(6);
      fader->SetNumber(n);
      // Logs the fader's Number, so a test can tell that a clone keeps this handler and which
      // Number it carries.
      fader->OnChange = [this](TObject* sender) {
        log_->push_back("change " + std::to_string(static_cast<TSlider*>(sender)->Number()));
      };
      faders.push_back(fader);
    }
    chkLink = MakeControl<TCheckBox>(this, pnPair, "chkLink12", 4, 170, 60, 17);
    chkLink->SetTag(-1);
    chkLink->SetCaption("Link");
    chkLink->SetChecked(true);
    chkLink->OnClick = [this](TObject*) { log_->push_back("link"); };
    // Only the first fader gets the link box; its clone is expected to have no link check at all.
    faders[0]->SetLinkCheck(chkLink);
    meter = MakeControl<TLevelMeter>(this, pnPair, "Meter0", 90, 10, 18, 163);
    meter->SetLumiHeight(5);
    meter->SetNumLumisRed(1);
    meter->SetNumLumisOrange(12);
    meter->SetLevelMaxHold(3000);
    meter->SetTimerInterval(40);
    pnInner = MakeControl<TPanel>(this, pnPair, "pnRoute", 4, 140, 110, 25);
    route = MakeControl<TExtSpeedButton>(this, pnInner, "Route00000000", 2, 2, 40, 20);
    route->SetCaptionGerman("Line");
    route->SetHintGerman("Eingang");
    route->SetGroupIndex(1);
    route->SetAllowAllUp(true);
    route->SetDown(true);
    route->SetFlat(true);
    route->SetMargin(2);
    route->OnClick = [this](TObject*) { log_->push_back("route click"); };
    route->OnDown = [this](TObject*) { log_->push_back("route down"); };
    mute = MakeControl<TSpeedButton>(this, pnInner, "Mute00000000", 44, 2, 40, 20);
    mute->SetGroupIndex(2);
    mute->SetAllowAllUp(true);
    mute->SetVisible(false);
    mute->SetNumGlyphs(2);

    grpSource = MakeControl<TExtGroupBox>(this, pnCard, "grpSource", 130, 20, 170, 100);
    grpSource->SetCaptionGerman("Quelle");
    grpSource->SetCtl3D(false);
    MakeControl<TExtRadioButton>(this, grpSource, "rbLine", 8, 16, 80, 17)->SetChecked(true);
    MakeControl<TRadioButton>(this, grpSource, "rbMic", 8, 36, 80, 17);
    auto* bevel = MakeControl<TBevel>(this, grpSource, "bvLine", 8, 60, 150, 2);
    bevel->SetShape(bsTopLine);
    bevel->SetStyle(bsRaised);
    btnReset = MakeControl<TButton>(this, pnCard, "btnReset", 130, 130, 75, 25);
    btnReset->SetCaption("Reset");
    btnReset->OnClick = [this](TObject*) { log_->push_back("reset"); };

    // An unnamed panel holding a named check box: the tests expect neither to be cloned, because
    // an unnamed container is skipped with all its contents.
    auto* unnamed = MakeControl<TPanel>(this, pnCard, "", 130, 160, 170, 60);
    MakeControl<TCheckBox>(this, unnamed, "chkHidden", 4, 4, 100, 17);
    // Cloning a named list box raises an error, but this one has no name, so it is skipped without
    // one.
    MakeControl<TListBox>(this, pnCard, "", 130, 230, 100, 40);
    EndLoading();
  }

  // The mixer windows' callback: faders get Number + 8 * card and the name "Slider" + Number,
  // meters and channel labels Tag + 8 * card, link boxes chkLink + 2n+7 and 2n+8, speed buttons
  // "Route"/"Mute" + eight hexadecimal digits of the Tag.
  void NameClone(TCustomForm* window, TControl*& clone) {
    // The callback receives the window that was passed to CloneComponents.
    EXPECT_EQ(window, this);
    if (auto* fader = dynamic_cast<TSlider*>(clone)) {
      // For example, card 2's copy of fader 1 gets Number 1 + 16 = 17 and the name "Slider17".
      fader->SetNumber(fader->Number() + 8 * card);
      fader->SetName("Slider" + std::to_string(fader->Number()));
    } else if (dynamic_cast<TLevelMeter*>(clone) != nullptr) {
      clone->SetTag(clone->Tag() + 8 * card);
    } else if (auto* label = dynamic_cast<TLabel*>(clone)) {
      label->SetTag(label->Tag() + 8 * card);
      label->SetCaption(std::to_string(label->Tag()));
    } else if (dynamic_cast<TCheckBox*>(clone) != nullptr) {
      // links counts cloned link boxes across all passes, so the first becomes chkLink910 (2·1+7,
      // 2·1+8), the second chkLink1112 and the third chkLink1314.
      ++links;
      clone->SetName("chkLink" + std::to_string(2 * links + 7) + std::to_string(2 * links + 8));
    } else if (auto* button = dynamic_cast<TSpeedButton*>(clone)) {
      // The speed buttons' Tag is left at 0, so card 1 gives Tag 8 and "Route00000008", and card 3
      // gives Tag 24 and "Route00000018" or "Mute00000018"; GroupIndex 1 picks "Route", any other
      // value picks "Mute".
      clone->SetTag(clone->Tag() + 8 * card);
      char hex[9];
      // Nine bytes hold eight hex digits plus the terminating null.
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(clone->Tag()));
      button->SetName(std::string(button->GroupIndex() == 1 ? "Route" : "Mute") + hex);
    }
  }

  void CloneCard(int b) {
    card = b;
    // Widens the container by one step each pass, so after pass b it spans b + 1 cards and the
    // clones placed at kCardStep · b lie inside it.
    pnCard->SetWidth(pnCard->Width() + kCardStep);
    // Source and destination are the same container, and the clones are offset horizontally only.
    CloneComponents(pnCard, pnCard, kCardStep * b, 0, this,
                    [this](TCustomForm* window, TControl*& clone) { NameClone(window, clone); });
  }

  int Count(const char* className) const {
    int n = 0;
    // Compares exact class names, so a subclass is not counted under its base class's name.
    for (int i = 0; i < ComponentCount(); ++i) n += std::string(Components(i)->ClassName()) == className;
    return n;
  }

  TPanel* pnCard;
  TExtLabel* lbChannel;
  TPanel* pnPair;
  std::vector<TSlider*> faders;
  TCheckBox* chkLink;
  TLevelMeter* meter;
  TPanel* pnInner;
  TExtSpeedButton* route;
  TSpeedButton* mute;
  TExtGroupBox* grpSource;
  TButton* btnReset;
  int card = 0;
  int links = 0;

 protected:
  // Only kLoggedMessage is caught and logged; every other message goes on to TForm.
  void WndProc(TMessage& message) override {
    if (message.Msg != kLoggedMessage) return TForm::WndProc(message);
    log_->push_back("posted");
  }

 private:
  Log* log_;
};

class CloneComponentsTest : public zelto::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The log is cleared after building, so entries made during construction do not reach the
    // tests.
    form = new CardForm(&log);
    log.clear();
  }

  template <typename T>
  T* Find(const std::string& name) const {
    auto* found = dynamic_cast<T*>(form->FindComponent(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  Log log;
  CardForm* form = nullptr;
};

TEST_F(CloneComponentsTest, ThreeFurtherCardsEachGetACopyOfTheFirstCard) {
  const int direct = form->pnCard->ControlCount();
  for (int b = 1; b <= 3; ++b) form->CloneCard(b);

  // Every pass copied the first card only: its clones stand in unnamed containers, which later
  // passes skip.
  EXPECT_EQ(form->Count("TSlider"), 2 * 4);
  EXPECT_EQ(form->Count("TLevelMeter"), 4);
  EXPECT_EQ(form->Count("TPanel"), 4 + 2 * 3);  // card, pair, route, unnamed; pair and route per card
  EXPECT_EQ(form->Count("TCheckBox"), 2 + 3);   // the unnamed panel's box is not cloned
  EXPECT_EQ(form->Count("TListBox"), 1);        // unnamed, so skipped without an error
  // Each pass adds four direct children to the card: the label, the pair panel, the group box and
  // the button.
  EXPECT_EQ(form->pnCard->ControlCount(), direct + 3 * 4);
  for (int b = 1; b <= 3; ++b) {
    for (int n : {1, 2}) {
      auto* fader = Find<TSlider>("Slider" + std::to_string(n + 8 * b));
      ASSERT_NE(fader, nullptr);
      EXPECT_EQ(fader->Number(), n + 8 * b);
      // A nested clone keeps its source's bounds because they are relative to its cloned parent;
      // only the top-level clones are shifted.
      EXPECT_EQ(fader->BoundsRect(), form->faders[n - 1]->BoundsRect());
      TControl* pair = fader->Parent();
      EXPECT_EQ(pair->Parent(), form->pnCard);
      const TRect source = form->pnPair->BoundsRect();
      EXPECT_EQ(pair->BoundsRect(), Bounds(source.Left + kCardStep * b, source.Top, source.Width(), source.Height()));
      // The callback renames only faders, meters, labels, check boxes and speed buttons, so the
      // cloned panels stay unnamed, which is why later passes skip them.
      EXPECT_TRUE(pair->Name().empty());
    }
  }
  for (const char* name : {"chkLink910", "chkLink1112", "chkLink1314", "Route00000008", "Route00000010",
                           "Route00000018", "Mute00000018"}) {
    EXPECT_NE(form->FindComponent(name), nullptr) << name;
  }
  // New controls join at the end of their group: labels after labels, windowed ones at the end.
  std::vector<std::string> labels;
  for (int i = 0; i < form->pnCard->ControlCount(); ++i) {
    if (auto* label = dynamic_cast<TLabel*>(form->pnCard->Controls(i))) labels.push_back(label->Caption());
  }
  // The clone labels take Tag 1 + 8b as their caption, giving 9, 17 and 25 after the original's
  // "Kanal".
  EXPECT_EQ(labels, (std::vector<std::string>{"Kanal", "9", "17", "25"}));
  EXPECT_EQ(form->pnCard->Controls(0), form->lbChannel);
  // The three cloned labels sit at indices 1 to 3, ahead of the windowed pnPair, which moves from
  // index 1 to index 4.
  EXPECT_EQ(form->pnCard->Controls(4), form->pnPair);
}

TEST_F(CloneComponentsTest, ClonesCarryTheirClassesProperties) {
  std::vector<TControl*> clones;
  // This callback only records each clone, so no clone is renamed or dropped.
  CloneComponents(form->pnCard, form->pnCard, kCardStep, 0, form,
                  [&](TCustomForm*, TControl*& clone) { clones.push_back(clone); });
  // Visited in control order, into panels and group boxes as they come; the faders' knobs and
  // the unnamed panel and list box have no names and are skipped.
  std::vector<std::string> classes;
  for (TControl* c : clones) classes.push_back(c->ClassName());
  // Clones of TExtLabel and TExtGroupBox report their base classes, while TExtSpeedButton and
  // TExtRadioButton clones keep their own.
  ASSERT_EQ(classes, (std::vector<std::string>{"TLabel", "TPanel", "TSlider", "TSlider", "TCheckBox", "TLevelMeter",
                                               "TPanel", "TExtSpeedButton", "TSpeedButton", "TGroupBox", "TBevel",
                                               "TExtRadioButton", "TRadioButton", "TButton"}));
  for (TControl* c : clones) {
    EXPECT_TRUE(c->Name().empty());
    EXPECT_EQ(c->Owner(), form);
  }

  auto* label = static_cast<TLabel*>(clones[0]);
  // The clone's caption is the German text "Kanal", not the source's plain caption "1".
  EXPECT_EQ(label->Caption(), "Kanal");
  EXPECT_EQ(label->Tag(), 1);
  EXPECT_EQ(label->Alignment(), taCenter);
  EXPECT_FALSE(label->AutoSize());
  // A direct child of the card is shifted by one card step.
  EXPECT_EQ(label->BoundsRect(), Bounds(10 + kCardStep, 4, 20, 13));

  auto* pair = static_cast<TPanel*>(clones[1]);
  EXPECT_EQ(pair->Caption(), "Paar");
  EXPECT_EQ(pair->BevelOuter(), bvLowered);
  EXPECT_EQ(pair->BevelWidth(), 2);
  EXPECT_EQ(clones[2]->Parent(), pair);

  auto* fader = static_cast<TSlider*>(clones[2]);
  EXPECT_EQ(fader->Max(), 32767);
  EXPECT_EQ(fader->Position(), 1000);
  EXPECT_EQ(fader->BtnHeight(), 26);
  EXPECT_EQ(fader->BtnWidth(), 18);
  EXPECT_EQ(fader->MoveRestriction(), 6);
  EXPECT_EQ(fader->Number(), 1);
  // The link check is not copied, so the clone has none.
  EXPECT_EQ(fader->LinkCheck(), nullptr);
  EXPECT_EQ(fader->BoundsRect(), Bounds(12, 12, 4, 112));
  log.clear();
  fader->SetPosition(5);
  // The change handler is carried over, and it logs Number 1 because this callback did not
  // renumber the fader.
  EXPECT_EQ(log, Log{"change 1"});

  auto* link = static_cast<TCheckBox*>(clones[4]);
  EXPECT_EQ(link->Caption(), "Link");
  EXPECT_TRUE(link->Checked());
  EXPECT_EQ(link->Tag(), -1);
  link->SetChecked(false);
  // Unchecking fires the copied OnClick; the earlier "change 1" stays because the log was not
  // cleared.
  EXPECT_EQ(log, (Log{"change 1", "link"}));

  auto* meter = static_cast<TLevelMeter*>(clones[5]);
  EXPECT_EQ(meter->LumiHeight(), 5);
  EXPECT_EQ(meter->NumLumisRed(), 1);
  EXPECT_EQ(meter->NumLumisOrange(), 12);
  EXPECT_EQ(meter->LevelMaxHold(), 3000);
  EXPECT_EQ(meter->TimerInterval(), 40);
  EXPECT_EQ(meter->LampCount(), 40);

  auto* route = static_cast<TExtSpeedButton*>(clones[7]);
  EXPECT_EQ(route->Parent(), clones[6]);
  EXPECT_EQ(route->Caption(), "Line");
  // The German caption and hint become the plain Caption and Hint, and the clone's German fields
  // are left empty.
  EXPECT_TRUE(route->CaptionGerman().empty());
  EXPECT_EQ(route->Hint(), "Eingang");
  EXPECT_TRUE(route->HintGerman().empty());
  EXPECT_EQ(route->GroupIndex(), 1);
  EXPECT_TRUE(route->Down());
  EXPECT_TRUE(route->AllowAllUp());
  EXPECT_TRUE(route->Flat());
  EXPECT_EQ(route->Margin(), 2);
  log.clear();
  route->SetDown(false);
  route->SetDown(true);
  route->Click();
  // Only the step back to down logs "route down"; Click then fires the copied OnClick.
  EXPECT_EQ(log, (Log{"route down", "route click"}));

  auto* mute = static_cast<TSpeedButton*>(clones[8]);
  EXPECT_FALSE(mute->Visible());
  EXPECT_EQ(mute->NumGlyphs(), 2);
  EXPECT_EQ(mute->GroupIndex(), 2);

  auto* group = static_cast<TGroupBox*>(clones[9]);
  EXPECT_EQ(group->Caption(), "Quelle");
  EXPECT_FALSE(group->Ctl3D());
  auto* bevel = static_cast<TBevel*>(clones[10]);
  EXPECT_EQ(bevel->Shape(), bsTopLine);
  EXPECT_EQ(bevel->Style(), bsRaised);
  EXPECT_EQ(bevel->Parent(), group);
  EXPECT_TRUE(static_cast<TRadioButton*>(clones[11])->Checked());
  EXPECT_FALSE(static_cast<TRadioButton*>(clones[12])->Checked());

  auto* button = static_cast<TButton*>(clones[13]);
  EXPECT_EQ(button->Caption(), "Reset");
  log.clear();
  button->Click();
  EXPECT_EQ(log, Log{"reset"});
}

TEST_F(CloneComponentsTest, DroppedCloneIsNotPlacedAndNothingInsideIsCloned) {
  const int direct = form->pnCard->ControlCount();
  TControl* dropped = nullptr;
  // Setting clone to nullptr drops it: it is not placed in the card, and its contents are not
  // visited.
  CloneComponents(form->pnCard, form->pnCard, kCardStep, 0, form, [&](TCustomForm*, TControl*& clone) {
    if (clone->ClassName() == std::string("TPanel")) {
      dropped = clone;
      clone = nullptr;
    }
  });
  ASSERT_NE(dropped, nullptr);
  // The dropped panel stays owned by the window but has no parent.
  EXPECT_EQ(dropped->Parent(), nullptr);
  EXPECT_EQ(dropped->Owner(), form);
  // Only the two original faders exist, because the pair panel's contents were never cloned.
  EXPECT_EQ(form->Count("TSlider"), 2);
  EXPECT_EQ(form->pnCard->ControlCount(), direct + 3);  // label, group box, button
}

TEST_F(CloneComponentsTest, NamedControlOfAnotherClassEndsCloning) {
  // A named control of a class that CloneComponents cannot copy, placed inside the pair panel so
  // that it is reached after some clones already exist.
  MakeControl<TListBox>(form, form->pnPair, "lstUnknown", 4, 180, 50, 20);
  const int direct = form->pnCard->ControlCount();
  const int owned = form->ComponentCount();
  try {
    form->CloneCard(1);
    FAIL() << "cloned";
  } catch (const EComponentError& error) {
    // The error names the control and is raised as EComponentError with this German text.
    EXPECT_STREQ(error.what(), "CloneComponents: Komponentenklasse von lstUnknown nicht implementiert.");
  }
  // The clones made so far stay with the window, outside the card.
  EXPECT_EQ(form->pnCard->ControlCount(), direct);
  ASSERT_GT(form->ComponentCount(), owned);
  for (int i = owned; i < form->ComponentCount(); ++i) {
    auto* clone = static_cast<TControl*>(form->Components(i));
    // Each leftover clone either has no parent or sits inside a cloned container that itself has
    // no parent.
    EXPECT_TRUE(clone->Parent() == nullptr || clone->Parent()->Parent() == nullptr) << clone->ClassName();
  }
}

TEST_F(CloneComponentsTest, PendingEventsAreHandledBeforeEachControl) {
  // Posted before the call, so the first "posted" entry shows that pending messages are handled
  // before the first control is visited.
  win::PostMessageA(form->Handle(), kLoggedMessage, 0, 0);
  CloneComponents(form->pnCard, form->pnCard, kCardStep, 0, form, [&](TCustomForm*, TControl*& clone) {
    log.push_back(clone->ClassName());
    // A message posted inside the callback for a fader is handled before the next control is
    // visited, so "posted" follows each TSlider.
    if (dynamic_cast<TSlider*>(clone) != nullptr) win::PostMessageA(form->Handle(), kLoggedMessage, 0, 0);
  });
  EXPECT_EQ(log, (Log{"posted", "TLabel", "TPanel", "TSlider", "posted", "TSlider", "posted", "TCheckBox",
                      "TLevelMeter", "TPanel", "TExtSpeedButton", "TSpeedButton", "TGroupBox", "TBevel",
                      "TExtRadioButton", "TRadioButton", "TButton"}));
}

}  // namespace
