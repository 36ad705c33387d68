// The configuration dialog: what it shows of an entry, how its controls write the edit copy and
// lock each other, and what Apply, OK, Cancel, ">>" and "Info" send to the driver or show.
#include "config/dlg_config.h"

#include <gtest/gtest.h>

#include "config_fixture.h"
#include "host/forms/host.h"
#include "mixer/program_links.h"

namespace config {
namespace {

using F = TConfigField;

class ConfigDialog : public test::ConfigDialogTest {
 protected:
  // Changes the given words of one card in both the fixture's record and the driver's file, so the
  // dialog and the driver start from the same entry.
  void SetEntry(int card, std::initializer_list<std::pair<F, std::int32_t>> values) {
    TCardEntry entry = record.Entry(card);
    for (const auto& [field, value] : values) entry.SetValue(field, value);
    record.SetEntry(card, entry);
    SetDriverRecord(record);
  }
};

TEST_F(ConfigDialog, CaptionNextButtonAndCardSyncFollowTheCardsPlace) {
  struct Case {
    int count;
    int index;
    const char* caption;
    bool nextEnabled;
    bool cardSyncEnabled;
    std::int32_t cardSync;  // in the edit copy; the driver said -1
  } cases[] = {
      {1, 0, "Zelto Einstellungen Karte #1", false, false, 0},
      {2, 0, "Zelto Einstellungen Karte #1", true, true, -1},
      {2, 1, "Zelto Einstellungen Karte #2", false, false, 0},
      {4, 2, "Zelto Einstellungen Karte #3", true, true, -1},
  };
  // Only a card with a next one enables ">>" and the card-sync box. On the last card the edit copy
  // holds CardSync 0 although the driver said -1, and that change still leaves Apply disabled.
  for (const Case& c : cases) {
    SetEntry(c.index, {{F::CardSync, -1}});
    TdlgConfig* dialog = Open(c.count, c.index);
    SCOPED_TRACE(c.caption + std::string(" of ") + std::to_string(c.count));
    // The caption numbers cards from 1, so index 2 shows "#3".
    EXPECT_EQ(dialog->Caption(), c.caption);
    EXPECT_EQ(dialog->btnNext->Enabled(), c.nextEnabled);
    EXPECT_EQ(dialog->chkCardSync->Enabled(), c.cardSyncEnabled);
    EXPECT_EQ(dialog->chkCardSync->Checked(), c.cardSync != 0);
    EXPECT_EQ(dialog->EditCopy().Value(F::CardSync), c.cardSync);
    EXPECT_FALSE(dialog->btnApply->Enabled());
    dialog->Free();
  }
}

TEST_F(ConfigDialog, OpensWithNothingPendingAndKeepsEveryWordItDoesNotShow) {
  // Words the controls cannot show, flags written as other non-zero values, reserved bytes.
  SetEntry(0, {{F::RemovalFlag, -1},
               {F::MsgRate, 5},
               {F::RemoveDc, 1},
               {F::RestrictedRate, 96000},
               {F::RestrictedRes, 3},
               {F::RestrictedDevIndex, 9}});
  TdlgConfig* dialog = Open(2, 0);
  EXPECT_FALSE(dialog->btnApply->Enabled());
  // The edit copy must equal the driver's entry word for word, including flag values 5 and 1 and
  // restricted values no list shows, so opening alone changes nothing.
  EXPECT_EQ(dialog->EditCopy(), record.Entry(0));

  // Flags read as non-zero: RemoveDc 1 checks its box, and MsgRate 5 leaves the inverted
  // no-rate-message box unchecked.
  EXPECT_TRUE(dialog->chkRemoveDc->Checked());
  EXPECT_FALSE(dialog->chkNoMsgRate->Checked());
  // RestrictedRate 96000 is non-zero, so restriction is on even though no rate item matches it,
  // hence ItemIndex -1.
  EXPECT_TRUE(dialog->chkRestricted->Checked());
  EXPECT_EQ(dialog->boxRestrictedRate->ItemIndex(), -1);
  EXPECT_EQ(dialog->boxRestrictedRes->ItemIndex(), -1);
  EXPECT_EQ(dialog->boxDevices->ItemIndex(), -1);
}

TEST_F(ConfigDialog, ShowsTheRestrictedFormatAndDevice) {
  struct Case {
    std::int32_t rate, resolution, device, restrictedDev;
    int rateItem, resolutionItem, deviceItem;
    bool formatEnabled, devicesEnabled;
  } cases[] = {
      {44100, 2, 0, -1, 1, 1, 1, true, true},
      {22050, 1, 4, 0, 0, 0, 5, true, false},
      {0, 0, -1, 0, 1, 1, 0, false, false},       // unrestricted: 44100 Hz and 16 bit offered
      {48000, 7, 5, -1, 2, -1, -1, true, true},   // values the lists cannot show select nothing
      {12345, 1, -2, 0, -1, 0, -1, true, false},
  };
  // Traced from the rows: the rate list holds 22050, 44100 and 48000 as items 0 to 2, and
  // resolutions 1 and 2 are items 0 and 1. Device list item k shows RestrictedDevIndex k-1, so -1
  // is item 0 and 4 is item 5. Values with no item, such as rate 12345, resolution 7 or device 5,
  // select -1. In these rows the device list is enabled only when RestrictedDev is non-zero.
  for (const Case& c : cases) {
    SetEntry(0, {{F::RestrictedRate, c.rate},
                 {F::RestrictedRes, c.resolution},
                 {F::RestrictedDevIndex, c.device},
                 {F::RestrictedDev, c.restrictedDev}});
    TdlgConfig* dialog = Open(1, 0);
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.resolution) + " " + std::to_string(c.device));
    EXPECT_EQ(dialog->chkRestricted->Checked(), c.rate != 0);
    EXPECT_EQ(dialog->boxRestrictedRate->ItemIndex(), c.rateItem);
    EXPECT_EQ(dialog->boxRestrictedRes->ItemIndex(), c.resolutionItem);
    EXPECT_EQ(dialog->boxRestrictedRate->Enabled(), c.formatEnabled);
    EXPECT_EQ(dialog->boxRestrictedRes->Enabled(), c.formatEnabled);
    EXPECT_EQ(dialog->lbstereo->Enabled(), c.formatEnabled);
    EXPECT_EQ(dialog->chkRestrictedDev->Checked(), c.restrictedDev != 0);
    EXPECT_EQ(dialog->boxDevices->Enabled(), c.devicesEnabled);
    EXPECT_EQ(dialog->boxDevices->ItemIndex(), c.deviceItem);
    EXPECT_EQ(dialog->boxDevices->Items()->Strings(0), "Kein Gerät verfügbar");
    // Showing these values leaves the edit copy untouched, even where nothing can be selected.
    EXPECT_EQ(dialog->EditCopy(), record.Entry(0));
    EXPECT_FALSE(dialog->btnApply->Enabled());
    dialog->Free();
  }
}

TEST_F(ConfigDialog, UserChoicesWriteTheRestrictedFormatAndDevice) {
  SetEntry(0, {{F::RestrictedRate, 12345}, {F::RestrictedRes, 3}});
  TdlgConfig* dialog = Open(1, 0);
  struct Step {
    forms::TControl* control;
    const char* property;
    const char* value;
    std::int32_t rate, resolution, restrictedDev, device;
  } steps[] = {
      {dialog->boxRestrictedRate, "itemIndex", "2", 48000, 3, 0, -1},
      {dialog->chkRestricted, "checked", "false", 0, 0, 0, -1},
      {dialog->chkRestricted, "checked", "true", 48000, 0, 0, -1},  // no resolution selected: stays
      {dialog->boxRestrictedRes, "itemIndex", "0", 48000, 1, 0, -1},
      {dialog->chkRestrictedDev, "checked", "true", 48000, 1, -1, -1},
      {dialog->boxDevices, "itemIndex", "5", 48000, 1, -1, 4},
      {dialog->boxDevices, "itemIndex", "0", 48000, 1, -1, -1},
  };
  // Traced: choosing rate item 2 writes 48000 and keeps resolution 3. Unchecking restriction
  // zeroes both words. Checking it again restores 48000 from the rate item that is still selected,
  // but writes resolution 0 because no resolution item is selected. Device item 5 writes index 4
  // and item 0 writes -1. Every step must enable Apply.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.control->Name() + " " + s.property + " " + s.value);
    UserSets(s.control, s.property, s.value);
    EXPECT_EQ(dialog->EditCopy().Value(F::RestrictedRate), s.rate);
    EXPECT_EQ(dialog->EditCopy().Value(F::RestrictedRes), s.resolution);
    EXPECT_EQ(dialog->EditCopy().Value(F::RestrictedDev), s.restrictedDev);
    EXPECT_EQ(dialog->EditCopy().Value(F::RestrictedDevIndex), s.device);
    EXPECT_TRUE(dialog->btnApply->Enabled());
  }
  // Once chkRestrictedDev is checked, the device list stays enabled through the later selections.
  EXPECT_TRUE(dialog->boxDevices->Enabled());
}

// Checked and enabled state of the four synchronisation boxes, and the flags in the edit copy.
struct SyncState {
  bool card, cardEnabled, play, playEnabled, rec, recEnabled, group, groupEnabled;
};

void ExpectSync(const TdlgConfig* dialog, const SyncState& s) {
  EXPECT_EQ(dialog->chkCardSync->Checked(), s.card);
  EXPECT_EQ(dialog->chkCardSync->Enabled(), s.cardEnabled);
  EXPECT_EQ(dialog->chkPlaySync->Checked(), s.play);
  EXPECT_EQ(dialog->chkPlaySync->Enabled(), s.playEnabled);
  EXPECT_EQ(dialog->chkRecSync->Checked(), s.rec);
  EXPECT_EQ(dialog->chkRecSync->Enabled(), s.recEnabled);
  EXPECT_EQ(dialog->chkGroupSync->Checked(), s.group);
  EXPECT_EQ(dialog->chkGroupSync->Enabled(), s.groupEnabled);
  const TCardEntry& edit = dialog->EditCopy();
  // Flags in the edit copy must be exactly -1 or 0, not merely non-zero.
  EXPECT_EQ(edit.Value(F::CardSync), s.card ? -1 : 0);
  EXPECT_EQ(edit.Value(F::PlaySync), s.play ? -1 : 0);
  EXPECT_EQ(edit.Value(F::RecSync), s.rec ? -1 : 0);
  EXPECT_EQ(edit.Value(F::GroupSync), s.group ? -1 : 0);
}

TEST_F(ConfigDialog, SynchronisationBoxesLockEachOther) {
  TdlgConfig* dialog = Open(2, 0);
  ExpectSync(dialog, {false, false, false, true, false, true, false, false});
  struct Step {
    forms::TCheckBox* box;
    bool checked;
    SyncState after;
  } steps[] = {
      {dialog->chkPlaySync, true, {false, true, true, true, false, true, false, false}},
      {dialog->chkRecSync, true, {false, true, true, true, true, true, false, true}},
      {dialog->chkGroupSync, true, {false, true, true, true, true, true, true, true}},
      {dialog->chkCardSync, true, {true, true, true, false, true, false, true, true}},
      {dialog->chkCardSync, false, {false, true, true, true, true, true, true, true}},
      {dialog->chkRecSync, false, {false, false, true, true, false, true, false, false}},
      {dialog->chkRecSync, true, {false, true, true, true, true, true, false, true}},
      {dialog->chkCardSync, true, {true, true, true, false, true, false, false, true}},
  };
  // The rows show the locking rules. Group sync is enabled only while play and rec sync are both
  // checked, and unchecking either of them also clears group sync. Checking card sync disables
  // play and rec sync while they stay checked, and unchecking it enables them again.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.box->Name() + (s.checked ? " checked" : " unchecked"));
    UserSets(s.box, "checked", s.checked ? "true" : "false");
    ExpectSync(dialog, s.after);
  }
}

TEST_F(ConfigDialog, CardSyncFromTheDriverTakesBothDirectionsAlong) {
  SetEntry(0, {{F::CardSync, -1}, {F::GroupSync, -1}});
  TdlgConfig* dialog = Open(2, 0);
  // The driver gave PlaySync and RecSync 0, but with CardSync -1 the dialog opens with both
  // checked and writes -1 for them into the edit copy.
  ExpectSync(dialog, {true, true, true, false, true, false, true, true});
  dialog->Free();

  // The last card offers no synchronisation with a next one, whatever the boxes do.
  TdlgConfig* last = Open(2, 1);
  UserSets(last->chkPlaySync, "checked", "true");
  UserSets(last->chkRecSync, "checked", "true");
  // Play and rec checked enable group sync here too, but card sync stays off and disabled because
  // there is no next card.
  ExpectSync(last, {false, false, true, true, true, true, false, true});
}

TEST_F(ConfigDialog, AutomaticLatencyWritesZeroAndTheBarKeepsItsPlace) {
  SetEntry(0, {{F::Latency, 30}});
  TdlgConfig* dialog = Open(1, 0);
  // Latency 0 means automatic, so 30 opens with manual selected.
  EXPECT_TRUE(dialog->btnManLatency->Checked());
  EXPECT_EQ(dialog->barLatency->Position(), 30);
  EXPECT_EQ(dialog->lbMs->Caption(), "30");
  struct Step {
    forms::TControl* control;
    const char* property;
    const char* value;
    std::int32_t latency;
    bool barEnabled;
  } steps[] = {
      {dialog->btnAutoLatency, "checked", "true", 0, false},
      {dialog->btnManLatency, "checked", "true", 30, true},
      {dialog->barLatency, "position", "55", 55, true},
      {dialog->btnAutoLatency, "checked", "true", 0, false},
  };
  // Choosing automatic writes 0 but leaves the bar where it is, so switching back to manual
  // restores 30 without the user moving the bar. The bar and both labels are enabled only in
  // manual mode.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.control->Name());
    UserSets(s.control, s.property, s.value);
    EXPECT_EQ(dialog->EditCopy().Value(F::Latency), s.latency);
    EXPECT_EQ(dialog->barLatency->Enabled(), s.barEnabled);
    EXPECT_EQ(dialog->lb100ms->Enabled(), s.barEnabled);
    EXPECT_EQ(dialog->lbMs->Enabled(), s.barEnabled);
  }
  // The last automatic step kept the bar at 55 from the manual move, although the edit copy holds
  // 0.
  EXPECT_EQ(dialog->barLatency->Position(), 55);
  EXPECT_EQ(dialog->lbMs->Caption(), "55");
}

// A latency the bar cannot show stands at the bar's end, and that is what the next Apply sends.
TEST_F(ConfigDialog, ALatencyOutsideTheBarTakesTheBarsPosition) {
  const struct {
    std::int32_t driver;
    std::int32_t shown;
  } cases[] = {{250, 100}, {101, 100}, {-5, 1}, {100, 100}, {1, 1}};
  // The bar runs from 1 to 100: 250 and 101 become 100 and -5 becomes 1. The edit copy takes the
  // clamped value at open without enabling Apply.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    SetEntry(0, {{F::Latency, c.driver}});
    TdlgConfig* dialog = Open(1, 0);
    EXPECT_TRUE(dialog->btnManLatency->Checked());
    EXPECT_EQ(dialog->barLatency->Position(), c.shown);
    EXPECT_EQ(dialog->lbMs->Caption(), std::to_string(c.shown));
    EXPECT_EQ(dialog->EditCopy().Value(F::Latency), c.shown);
    EXPECT_FALSE(dialog->btnApply->Enabled());
    // Flipping DC removal is just a change that makes Apply send, so the clamped latency reaches
    // the driver along with it.
    UserSets(dialog->chkRemoveDc, "checked", dialog->chkRemoveDc->Checked() ? "false" : "true");
    dialog->btnApply->Click();
    EXPECT_EQ(DriverRecord().Entry(0).Value(F::Latency), c.shown);
    dialog->Free();
  }
}

TEST_F(ConfigDialog, ApplySendsTheWholeRecordWithTheOtherCardsAsTheyStand) {
  TdlgConfig* dialog = Open(2, 0);
  UserSets(dialog->chkRemoveDc, "checked", "false");
  dialog->btnApply->Click();

  TConfigRecord expected = record;
  TCardEntry entry = expected.Entry(0);
  entry.SetFlag(F::RemoveDc, false);
  expected.SetEntry(0, entry);
  const auto commands = Commands();
  // Apply first asks reconfigurable with a four-byte zero block, then sends setconfig with the
  // whole record, with card 1's entry taken from the record as it stands.
  ASSERT_EQ(CommandWords(), (std::vector<std::string>{"reconfigurable", "setconfig"}));
  EXPECT_EQ(commands[0].block, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(commands[1].block, std::vector<std::uint8_t>(expected.bytes.begin(), expected.bytes.end()));
  EXPECT_EQ(DriverRecord(), expected);
  // After the driver accepts the change, the fixture's record equals what was sent.
  EXPECT_EQ(record, expected);
  EXPECT_FALSE(dialog->btnApply->Enabled());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigDialog, TheRestartNoticeComesOnlyWhenTheRestrictedDeviceChanges) {
  SetEntry(0, {{F::RestrictedDev, -1}, {F::RestrictedDevIndex, 0}});
  TdlgConfig* dialog = Open(1, 0);
  struct Step {
    forms::TControl* control;
    const char* property;
    const char* value;
    bool notice;
  } steps[] = {
      {dialog->boxDevices, "itemIndex", "5", true},  // "Analog Playback 1-2" to "Digital Playback"
      {dialog->chkRemoveDc, "checked", "false", false},
      {dialog->chkRestrictedDev, "checked", "false", true},
      {dialog->chkRestrictedDev, "checked", "true", true},
  };
  // Only a change to the restricted device or its check box brings the restart notice; a
  // DC-removal change sends the same two commands without one.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.control->Name() + " " + s.value);
    boxes.clear();
    commandsAtBox.clear();
    const std::size_t before = Commands().size();
    UserSets(s.control, s.property, s.value);
    dialog->btnApply->Click();
    // Every Apply, with or without a notice, logs reconfigurable and then setconfig.
    ASSERT_EQ(Commands().size(), before + 2);
    ASSERT_EQ(boxes.size(), s.notice ? 1u : 0u);
    if (!s.notice) continue;
    EXPECT_EQ(boxes[0].caption, "Zelto Info");
    EXPECT_EQ(boxes[0].text,
              "Sie müssen Windows neu starten, damit die Änderungen zu den verfügbaren DirectSound-Geräten übernommen "
              "werden.");
    EXPECT_EQ(boxes[0].icon, win::MB_ICONINFORMATION);
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(boxes[0].owner, dialog->Handle());
    EXPECT_EQ(commandsAtBox[0], before + 1);  // after reconfigurable, before setconfig
  }
  // The driver ends with index 4 from the first step's item 5, and with the flag back on after the
  // last two steps.
  EXPECT_EQ(DriverRecord().Entry(0).Value(F::RestrictedDevIndex), 4);
  EXPECT_TRUE(DriverRecord().Entry(0).Flag(F::RestrictedDev));
}

TEST_F(ConfigDialog, ADriverThatCannotBeReconfiguredNowKeepsItsConfigurationAndTheChangeStaysPending) {
  struct Case {
    const char* how;
    int reconfigurable;
    const char* refused;  // the command whose runner fails
    std::vector<std::string> commands;
  } cases[] = {
      {"answers 0", 0, "", {"reconfigurable"}},
      {"reconfigurable fails", 1, "reconfigurable", {"reconfigurable"}},
      {"setconfig fails", 1, "setconfig", {"reconfigurable", "setconfig"}},
  };
  // Traced: in the first case reconfigurable answers 0 and setconfig is never sent; in the second,
  // reconfigurable's run fails; in the third, setconfig's run fails after reconfigurable
  // succeeded. Each case shows one error box and leaves both the driver's file and the fixture's
  // record unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Removing the log makes CommandWords cover only this case.
    std::filesystem::remove(logFile);
    boxes.clear();
    AnswerReconfigurable(c.reconfigurable);
    // An empty value refuses no command, so in the first case only the 0 answer blocks the change.
    env.Set("FAKE_DRIVER_REFUSE", c.refused);
    const TConfigRecord before = record;

    TdlgConfig* dialog = Open(2, 1);
    dialog->Show();
    UserSets(dialog->chkWriteIsPlayCursor, "checked", "true");
    dialog->btnApply->Click();
    EXPECT_EQ(CommandWords(), c.commands);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fehler");
    EXPECT_EQ(boxes[0].text,
              "Die Einstellungen des Zelto Treibers können derzeit nicht geändert werden.\nBeenden Sie erst alle "
              "Anwendungen, welche die Zelto verwenden.");
    EXPECT_EQ(boxes[0].icon, win::MB_ICONERROR);
    EXPECT_EQ(boxes[0].owner, dialog->Handle());
    // Apply stays enabled, so the change can be sent again.
    EXPECT_TRUE(dialog->btnApply->Enabled());
    EXPECT_EQ(DriverRecord(), before);
    // The record keeps what the driver has, so another dialog's Apply does not send this change.
    EXPECT_EQ(record, before);

    // OK tries again and stays open when that fails too; Cancel then drops the change.
    dialog->btnOk->Click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(dialog->Visible());
    dialog->btnCancel->Click();
    EXPECT_FALSE(dialog->Visible());
    // OK repeated exactly the same commands, so the log holds each sequence twice.
    EXPECT_EQ(CommandWords().size(), 2 * c.commands.size());
    dialog->Free();
  }
}

TEST_F(ConfigDialog, ClosingAppliesOnlyAfterOKAndTellsTheControlWindow) {
  struct Case {
    const char* how;
    bool change;
    std::function<void(TdlgConfig*)> close;
    std::vector<std::string> commands;
  } cases[] = {
      {"OK without change", false, [](TdlgConfig* d) { d->btnOk->Click(); }, {}},
      {"OK after a change", true, [](TdlgConfig* d) { d->btnOk->Click(); }, {"reconfigurable", "setconfig"}},
      {"Cancel after a change", true, [](TdlgConfig* d) { d->btnCancel->Click(); }, {}},
      {"title bar after a change", true, [](TdlgConfig* d) { forms::host::SimulateClose(d); }, {}},
      {"Escape after a change", true, [](TdlgConfig* d) { forms::host::SimulateKey(d, win::VK_ESCAPE); }, {}},
  };
  // Only OK with a pending change sends anything. Every way of closing, including Cancel, the
  // title bar and Escape, gives the owner one WM_MIXER_CLOSED notice carrying the dialog's handle.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(logFile);
    controlWindow->closed.clear();
    TdlgConfig* dialog = Open(1, 0);
    dialog->Show();
    if (c.change) UserSets(dialog->chkNoMsgRate, "checked", "true");
    c.close(dialog);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(CommandWords(), c.commands);
    // The queue is pumped first, so a notice delivered through the message queue has arrived
    // before the check.
    forms::Application()->ProcessMessages();
    EXPECT_EQ(controlWindow->closed, std::vector<win::LPARAM>{static_cast<win::LPARAM>(dialog->Handle())});
    dialog->Free();
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigDialog, NextOpensTheNextCardModallyBelowAndRightWithTheRecordAsLastApplied) {
  TdlgConfig* first = Open(2, 0);
  first->Show();
  // This change stays only in the first dialog's edit copy; opening the next card does not apply
  // it.
  UserSets(first->chkRemoveDc, "checked", "false");  // pending here, not applied

  const int components = first->ComponentCount();
  TdlgConfig* second = nullptr;
  // The second dialog runs modally inside btnNext->Click, so checks on it must run from a posted
  // step inside that loop. It is found as the first dialog's last owned component.
  stepper->Post([&] {
    second = dynamic_cast<TdlgConfig*>(first->Components(first->ComponentCount() - 1));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Modal());
    EXPECT_EQ(second->Caption(), "Zelto Einstellungen Karte #2");
    // The next dialog opens 24 to the right of and 24 below the one that opened it.
    EXPECT_EQ(second->Left(), first->Left() + 24);
    EXPECT_EQ(second->Top(), first->Top() + 24);
    UserSets(second->chkWriteIsPlayCursor, "checked", "true");
    // OK on the second dialog sends the record as last applied, with its own entry changed, so the
    // first dialog's unapplied RemoveDc change stays out of it.
    second->btnOk->Click();
  });
  // The second step ends any modal form still open with mrAbort, so the test fails instead of
  // hanging.
  stepper->Post([] {  // should a dialog still be up, end it so the test fails instead of hanging
    for (forms::TCustomForm* form : forms::host::TopLevelForms()) {
      if (form->Modal()) form->SetModalResult(forms::mrAbort);
    }
  });
  first->btnNext->Click();
  forms::Application()->ProcessMessages();

  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->ComponentCount(), components);  // the second dialog is gone
  ASSERT_EQ(CommandWords(), (std::vector<std::string>{"reconfigurable", "setconfig"}));
  const TConfigRecord sent = DriverRecord();
  // The driver still has RemoveDc set for card 0, while the first dialog keeps its own false value
  // pending with Apply enabled.
  EXPECT_TRUE(sent.Entry(0).Flag(F::RemoveDc));
  EXPECT_TRUE(sent.Entry(1).Flag(F::WriteIsPlayCursor));
  EXPECT_TRUE(first->btnApply->Enabled());
  EXPECT_FALSE(first->EditCopy().Flag(F::RemoveDc));
}

TEST_F(ConfigDialog, InfoShowsTheAboutBoxModally) {
  auto* about = new forms::TForm(nullptr);
  // InfoBox is replaced by a factory that returns a form the test owns, and it is reset to nullptr
  // before that form is freed below.
  mixer::InfoBox = [about] { return about; };
  TdlgConfig* dialog = Open(1, 0);
  bool wasModal = false;
  // The step runs inside the about box's modal loop and ends it with mrOk, which lets Click
  // return.
  stepper->Post([&] {
    wasModal = about->Modal();
    about->SetModalResult(forms::mrOk);
  });
  dialog->btnInfo->Click();
  mixer::InfoBox = nullptr;
  EXPECT_TRUE(wasModal);
  // Setting the modal result closed the about box, so it is hidden by the time Click returns.
  EXPECT_FALSE(about->Visible());
  about->Free();
}

}  // namespace
}  // namespace config
