// Every window of the mixer manager with four cards, walked as a screen reader walks it through
// Qt's accessibility: each object has a role, each one but the plain containers a name that a
// person understands (never a component's name), each fader its position, range and scale text,
// each meter the level its lamps show; message boxes read their text.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMessageBox>
#include <QRegularExpression>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "config/dlg_config.h"
#include "controls/accessible_controls.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/accessible_peer.h"
#include "host/forms/host.h"
#include "mixer/fader_scales.h"
#include "mixer/mixer_window.h"
#include "settings/mix_settings.h"
#include "shell/about_box.h"
#include "shell/mix_control_wnd.h"
#include "shell/program_windows.h"
#include "shell_fixture.h"

namespace shell {
namespace {

// Fixture with four cards and every mixer window open, so that the walks below reach one window of
// each kind filled for four cards.
class AccessibilityTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    // The cards are added before InstallDrivers so that the installed drivers see all four.
    for (int c = 0; c < 4; ++c) AddCard(c);
    InstallDrivers();
    MixControlWnd = new TMixControlWnd(nullptr);
    MixControlWnd->Show();
    // Checking a window box opens that box's window, so all six boxes checked leave each window
    // among the top-level forms when a test runs.
    for (forms::TCheckBox* box : {static_cast<forms::TCheckBox*>(MixControlWnd->chkAnalogInputs),
                                  static_cast<forms::TCheckBox*>(MixControlWnd->chkAnalogMonitors),
                                  static_cast<forms::TCheckBox*>(MixControlWnd->chkAnalogOutputs),
                                  static_cast<forms::TCheckBox*>(MixControlWnd->chkDigitalInputs),
                                  static_cast<forms::TCheckBox*>(MixControlWnd->chkDigitalOutputs),
                                  static_cast<forms::TCheckBox*>(MixControlWnd->chkSettings)}) {
      box->SetChecked(true);
    }
    aboutBox = new TAboutBox(nullptr);
    settingsDialog = new settings::TfrmMixSettings(nullptr);
  }
  // Windows are freed before pending messages are handled, so anything their destruction queued
  // runs before the base fixture tears the host down.
  void TearDown() override {
    aboutBox->Free();
    settingsDialog->Free();
    DestroyControlWindow();
    win::host::ProcessPendingMessages();
    test::ShellTest::TearDown();
  }

  // Walks an object and what it holds; `problems` gets a line for every fault found.
  void Walk(QAccessibleInterface* iface, const std::set<std::string>& componentNames, const std::string& path) {
    // Each object is checked in turn: its role, then its name unless it is a plain container,
    // scroll bar or tab list, then its children if it is one of the library's containers.
    const QAccessible::Role role = iface->role();
    const std::string name = iface->text(QAccessible::Name).trimmed().toStdString();
    // An unnamed object is shown by its role number, e.g. "frmMon > (20)", so a problem line still
    // points at it.
    const std::string where = path + " > " + (name.empty() ? "(" + std::to_string(role) + ")" : name);
    ++walked;
    if (role == QAccessible::NoRole) problems.push_back(where + ": no role");
    // A plain container (filler) only holds the controls in it and needs no name; a scroll bar is
    // read by its orientation, a tab list by its tabs.
    if (role != QAccessible::Client && role != QAccessible::ScrollBar && role != QAccessible::PageTabList) {
      // Catches names that look like component names even when no component has them: a known
      // prefix then a capital ("chkLink12", "lbTitle"), or a letter ending in six or more hex
      // digits ("Mute00000001" ends "e00000001").
      static const QRegularExpression componentLike("^(chk|btn|lb|pn|grp|box|ed|lst|bar|scr)[A-Z]|[A-Za-z][0-9A-F]{6,}$");
      // Both sides are compared in lower case, so "Slider1" and "slider1" count as the same
      // component name.
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name.empty()) problems.push_back(where + ": no name");
      if (componentNames.count(lower) != 0 || componentLike.match(QString::fromStdString(name)).hasMatch()) {
        problems.push_back(where + ": a component's name");
      }
    }
    // The library's containers are walked inside; Qt's native controls (a combo box's drop-down
    // list) are leaves here.
    const bool container = role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::Client ||
                           role == QAccessible::Grouping;
    // Only library containers are walked into; a widget with no library control behind it ends the
    // walk here, as does an interface with no object.
    if (!container || iface->object() == nullptr || forms::host::ControlOfPeer(qobject_cast<const QWidget*>(iface->object())) == nullptr) return;
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (child == nullptr) {
        problems.push_back(where + ": child " + std::to_string(i) + " missing");
        continue;
      }
      // Each child must point back to the object it was reached from, so a reader moving up the
      // tree comes back the same way.
      if (child->parent() == nullptr || child->parent()->object() != iface->object()) {
        problems.push_back(where + ": child " + std::to_string(i) + " has another parent");
      }
      Walk(child, componentNames, where);
    }
  }

  // Peer() is the Qt widget that stands for the control.
  static QAccessibleInterface* Iface(forms::TControl* control) {
    return QAccessible::queryAccessibleInterface(control->Peer());
  }

  TAboutBox* aboutBox = nullptr;
  settings::TfrmMixSettings* settingsDialog = nullptr;
  std::vector<std::string> problems;
  int walked = 0;
};

TEST_F(AccessibilityTest, EveryWindowOfFourCardsHasRolesAndUnderstandableNames) {
  const std::vector<forms::TCustomForm*> forms = forms::host::TopLevelForms();
  std::set<std::string> captions;
  for (forms::TCustomForm* form : forms) {
    std::set<std::string> componentNames;
    for (int i = 0; i < form->ComponentCount(); ++i) {
      std::string lower = form->Components(i)->Name();
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // An empty name is left out of the set; otherwise every unnamed object would also be
      // reported as having a component's name.
      if (!lower.empty()) componentNames.insert(lower);
    }
    QAccessibleInterface* iface = Iface(form);
    ASSERT_NE(iface, nullptr) << form->Name();
    EXPECT_TRUE(iface->role() == QAccessible::Window || iface->role() == QAccessible::Dialog) << form->Name();
    captions.insert(iface->text(QAccessible::Name).toStdString());
    Walk(iface, componentNames, form->Name());
  }
  // Each of these captions must be read exactly once across all top-level forms; a missing or
  // doubled window fails.
  for (const char* caption : {"Zelto", "Analog Inputs", "Analog Input Monitors", "Analog Outputs", "Digital Input",
                              "Digital Output"}) {
    EXPECT_EQ(captions.count(caption), 1u) << caption;
  }
  EXPECT_GT(walked, 1000);  // four cards of controls were reached
  // Problems are reported one failure each, after the whole walk, so a single run lists every
  // fault.
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

TEST_F(AccessibilityTest, EveryFaderAndMeterOfFourCardsTellsItsValue) {
  const struct {
    mixer::TMixerWindow* window;
    const controls::TFaderScale* scale;
  } windows[] = {{frmAnalogInp, &mixer::InputGainScale()},
                 {frmMon, &mixer::MonitorLevelScale()},
                 {frmWaveLevel, &mixer::OutputLevelScale()},
                 {frmDigInp, nullptr},
                 {frmDigOut, nullptr}};
  int faders = 0, meters = 0;
  for (const auto& w : windows) {
    ASSERT_NE(w.window, nullptr);
    for (int i = 0; i < w.window->ComponentCount(); ++i) {
      if (auto* fader = dynamic_cast<controls::TSlider*>(w.window->Components(i))) {
        ++faders;
        // Positions are spread over 0..Max by the fader's number, e.g. number 3 with Max 1000
        // gives 2991 % 1001 = 989.
        fader->SetPosition((fader->Number() * 997) % (fader->Max() + 1));
        QAccessibleValueInterface* value = Iface(fader)->valueInterface();
        ASSERT_NE(value, nullptr) << fader->Name();
        EXPECT_EQ(value->currentValue().toInt(), fader->Position()) << fader->Name();
        EXPECT_EQ(value->minimumValue().toInt(), fader->Min());
        EXPECT_EQ(value->maximumValue().toInt(), fader->Max());
        // The spoken value is the window's fader scale text for the same position.
        EXPECT_EQ(Iface(fader)->text(QAccessible::Value).toStdString(), w.scale->Text(fader->Position()))
            << fader->Name();
      }
      if (auto* meter = dynamic_cast<controls::TLevelMeter*>(w.window->Components(i))) {
        ++meters;
        QAccessibleInterface* iface = Iface(meter);
        ASSERT_NE(iface->valueInterface(), nullptr) << meter->Name();
        EXPECT_EQ(iface->childCount(), 0);
        // Full scale is the reference: it reads 0 and "0 dB".
        meter->SetLevel(meter->LevelMax());
        EXPECT_EQ(iface->valueInterface()->currentValue().toDouble(), 0);
        EXPECT_EQ(iface->text(QAccessible::Value), "0 dB");
        // A level of 1/10 of full scale (-20 dB) shows on the lamp nearest to it.
        meter->SetOn(false);
        for (int t = 0; t < 200; ++t) meter->Perform(controls::WM_METER_TICK, 0, 0);
        meter->SetLevel(meter->LevelMax() / 10);
        // One tenth of full scale is 20·log10(0.1) = -20 dB; the 1.5 dB margin allows for the
        // value coming from the nearest lamp, not the exact level.
        EXPECT_NEAR(iface->valueInterface()->currentValue().toDouble(), -20, 1.5) << meter->Name();
      }
    }
  }
  // Thirty-two faders in each of the three windows given a scale.
  EXPECT_EQ(faders, 3 * 32);
  EXPECT_EQ(meters, 2 * 32 + 2 * 8);
}

// A plain Qt message box reads its title as its name and its text as its description, with the
// alert role.
TEST_F(AccessibilityTest, AMessageBoxReadsItsText) {
  QMessageBox box(QMessageBox::Critical, "Zelto Fehler", "Zelto Treiber konnte nicht geöffnet werden.");
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
  EXPECT_EQ(iface->text(QAccessible::Name), "Zelto Fehler");
  EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8("Zelto Treiber konnte nicht geöffnet werden."));
}

}  // namespace
}  // namespace shell
