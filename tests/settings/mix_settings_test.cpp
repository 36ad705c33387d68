// The named settings dialog: which names it lists for a window, what it answers for each way of
// closing it, the keys of its list and edit, and erasing names (confirmation, sections erased,
// selection afterwards, a write the file refuses). Everything goes through a real settings file
// in the host's Windows directory, with the dialog shown modally as its callers show it.
#include "settings/mix_settings.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls/controls_fixture.h"
#include "host/forms/host.h"
#include "host/win/profile.h"
#include "support/file_replacements.h"
#include "support/message_stepper.h"

namespace {

using settings::ChooseSettingsName;
using settings::TfrmMixSettings;
using Names = std::vector<std::string>;

constexpr const char* kFile = "Zeltomix.ini";

class MixSettingsTest : public zelto::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    win::host::SetMessageBoxHook([this](const win::host::MessageBoxInfo& box) -> std::optional<int> {
      boxes.push_back(box);
      return box.caption == "Löschen bestätigen" ? answer : win::IDOK;
    });
    asking = PlainForm();
    asking->SetCaption("Analog Inputs");
    stepper = new zelto::test::TStepper();
  }

  std::filesystem::path FilePath() const { return host.WindowsDir() / kFile; }
  // One key per section, so that every section exists in the file.
  void WriteSections(const Names& sections) const {
    std::filesystem::create_directories(host.WindowsDir());
    std::ofstream out(FilePath(), std::ios::binary);
    for (const std::string& section : sections) out << "[" << section << "]\r\nchkLink12=1\r\n";
  }
  Names Sections() const { return win::TIniFile(kFile).ReadSections(); }

  // Shows a fresh dialog for `asking`, runs `act` inside its modal loop and answers the chosen
  // name. `act` sees the dialog as it stands after showing. Should `act` leave the dialog open,
  // a second step cancels it, so the test fails instead of hanging.
  std::string Choose(const std::function<void(TfrmMixSettings*)>& act) {
    auto* dialog = new TfrmMixSettings(asking);
    dialog->lbDescription->SetCaption("Alle Einstellungen für \"Analog Inputs\" laden aus ...");
    dialog->CoveredCaptions = covered;
    stepper->Post([&] {
      EXPECT_TRUE(dialog->Modal());
      act(dialog);
    });
    stepper->Post([&] {
      if (dialog->Modal()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->SetModalResult(forms::mrAbort);
      }
    });
    const std::string name = ChooseSettingsName(dialog, asking, kFile);
    forms::Application()->ProcessMessages();  // the fallback step, if still queued
    dialog->Free();
    return name;
  }

  // A user's double click on a row: press, release, double click, release on the list's viewport.
  static void DoubleClickItem(forms::TListBox* list, int row) {
    auto* widget = static_cast<QListWidget*>(list->Peer());
    const QPoint at = widget->visualItemRect(widget->item(row)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(type, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QCoreApplication::sendEvent(widget->viewport(), &event);
    }
  }

  static Names Items(const TfrmMixSettings* dialog) { return dialog->lstNames->Items()->ToVector(); }

  int answer = win::IDYES;
  forms::TForm* asking = nullptr;
  Names covered;  // the dialog's CoveredCaptions
  zelto::test::TStepper* stepper = nullptr;
};

TEST_F(MixSettingsTest, ListsTheNamesOfTheAskingWindowsSectionsSorted) {
  struct Case {
    const char* caption;
    Names sections;
    Names items;
  } cases[] = {
      {"Analog Inputs", {"Analog Inputs", "Analog Inputs Studio", "Analog Input Monitors Studio"}, {"Studio"}},
      // The caption and the one character after it, whatever it is, are taken off.
      {"Analog Inputs", {"Analog InputsXLive", "Analog Inputs  two blanks"}, {" two blanks", "Live"}},
      // The caption alone or with one character more leaves no name; the caption must match in case.
      {"Analog Inputs", {"Analog Inputs ", "analog inputs Lower", "Zelto Studio"}, {}},
      // Sorted without regard to case, not in file order.
      {"Zelto", {"Zelto zulu", "Analog Inputs alpha", "Zelto Beta", "Zelto alpha", "Zelto"}, {"alpha", "Beta", "zulu"}},
      // No file at all.
      {"Zelto", {}, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(FilePath());
    if (!c.sections.empty()) WriteSections(c.sections);
    asking->SetCaption(c.caption);
    Names items;
    Choose([&](TfrmMixSettings* dialog) {
      items = Items(dialog);
      dialog->btnCancel->Click();
    });
    EXPECT_EQ(items, c.items) << c.caption << " " << c.sections.size() << " sections";
  }
}

TEST_F(MixSettingsTest, ShowingSelectsTheFirstNameOrLeavesEverythingEmpty) {
  WriteSections({"Analog Inputs Studio", "Analog Inputs Live"});
  Choose([](TfrmMixSettings* dialog) {
    EXPECT_EQ(dialog->lstNames->ItemIndex(), 0);
    EXPECT_EQ(dialog->edName->Text(), "Live");
    dialog->btnCancel->Click();
  });

  // Without names, OK answers the empty edit: the caller does nothing.
  std::filesystem::remove(FilePath());
  EXPECT_EQ(Choose([](TfrmMixSettings* dialog) {
              EXPECT_EQ(dialog->lstNames->Items()->Count(), 0);
              EXPECT_EQ(dialog->lstNames->ItemIndex(), -1);
              EXPECT_EQ(dialog->edName->Text(), "");
              forms::host::SimulateClick(dialog->btnOk);
            }),
            "");
}

TEST_F(MixSettingsTest, AnswersTheEditsTextOnlyWhenClosedWithOK) {
  WriteSections({"Analog Inputs Live", "Analog Inputs Studio"});
  struct Case {
    const char* how;
    std::function<void(TfrmMixSettings*)> act;
    std::string name;
  } cases[] = {
      {"OK with the first name", [](auto* d) { forms::host::SimulateClick(d->btnOk); }, "Live"},
      {"a new name typed, Enter",
       [](auto* d) {
         d->edName->AutomationSet("text", " new name ");
         forms::host::SimulateKey(d->edName, win::VK_RETURN);
       },
       " new name "},
      {"the edit emptied, OK",
       [](auto* d) {
         d->edName->AutomationSet("text", "");
         forms::host::SimulateClick(d->btnOk);
       },
       ""},
      {"another name clicked, OK",
       [](auto* d) {
         d->lstNames->AutomationSet("itemIndex", "1");
         EXPECT_EQ(d->edName->Text(), "Studio");
         forms::host::SimulateClick(d->btnOk);
       },
       "Studio"},
      {"a name double-clicked", [](auto* d) { DoubleClickItem(d->lstNames, 1); }, "Studio"},
      {"Cancel", [](auto* d) { forms::host::SimulateClick(d->btnCancel); }, ""},
      {"Escape in the edit", [](auto* d) { forms::host::SimulateKey(d->edName, win::VK_ESCAPE); }, ""},
      {"the close box", [](auto* d) { forms::host::SimulateClose(d); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Choose(c.act), c.name) << c.how;
  // Choosing reads and writes nothing.
  EXPECT_EQ(Sections(), (Names{"Analog Inputs Live", "Analog Inputs Studio"}));
}

TEST_F(MixSettingsTest, DownInTheEditGoesToTheListAndDeleteThereErases) {
  WriteSections({"Analog Inputs Live", "Analog Inputs Studio"});
  Choose([&](TfrmMixSettings* dialog) {
    forms::host::ActivateForm(dialog);
    dialog->edName->SetFocus();
    ASSERT_EQ(dialog->Peer()->focusWidget(), dialog->edName->Peer());
    forms::host::SimulateKey(dialog->edName, win::VK_DOWN);
    // The window's focus widget: the headless platform may leave the window itself inactive.
    EXPECT_EQ(dialog->Peer()->focusWidget(), dialog->lstNames->Peer());
    forms::host::SimulateKey(dialog->lstNames, win::VK_DELETE);
    EXPECT_EQ(Items(dialog), Names{"Studio"});
    dialog->btnCancel->Click();
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Sections(), Names{"Analog Inputs Studio"});
}

TEST_F(MixSettingsTest, EraseAsksFirstAndNoKeepsEverything) {
  WriteSections({"Analog Inputs Live"});
  win::HWND shown = 0;  // the dialog is gone when Choose returns; its handle is all that is kept
  answer = win::IDNO;
  Choose([&](TfrmMixSettings* dialog) {
    shown = dialog->Handle();
    forms::host::SimulateClick(dialog->btnErase);
    EXPECT_EQ(Items(dialog), Names{"Live"});
    EXPECT_EQ(dialog->lstNames->ItemIndex(), 0);
    EXPECT_EQ(dialog->edName->Text(), "Live");
    dialog->btnCancel->Click();
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Löschen bestätigen");
  EXPECT_EQ(boxes[0].text, "Möchten Sie die unter \"Live\" gespeicherten Einstellungen löschen?");
  EXPECT_EQ(boxes[0].icon, win::MB_ICONERROR);
  EXPECT_EQ(boxes[0].buttons, (Names{"Yes", "No"}));
  EXPECT_EQ(boxes[0].owner, shown);
  EXPECT_EQ(Sections(), Names{"Analog Inputs Live"});
}

TEST_F(MixSettingsTest, EraseWithNothingSelectedAsksNothing) {
  WriteSections({"Analog Inputs Live"});
  Choose([&](TfrmMixSettings* dialog) {
    dialog->lstNames->SetItemIndex(-1);
    forms::host::SimulateClick(dialog->btnErase);
    dialog->btnCancel->Click();
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Sections(), Names{"Analog Inputs Live"});
}

// After an erase, the item at the erased position is selected if it is not the last one;
// otherwise the one before; and the edit follows the selection.
TEST_F(MixSettingsTest, EraseSelectsANeighbourAndTheEditFollows) {
  struct Case {
    Names items;
    int erased;
    int selected;  // afterwards, -1 for none
    const char* edit;
  } cases[] = {
      {{"A", "B", "C"}, 1, 0, "A"},
      {{"A", "B", "C"}, 0, 0, "B"},
      {{"A", "B", "C"}, 2, 1, "B"},
      {{"A", "B", "C", "D"}, 1, 1, "C"},
      {{"A", "B", "C", "D"}, 2, 1, "B"},
      {{"A"}, 0, -1, ""},
  };
  for (const Case& c : cases) {
    Names sections;
    for (const std::string& item : c.items) sections.push_back("Analog Inputs " + item);
    WriteSections(sections);
    Choose([&](TfrmMixSettings* dialog) {
      dialog->lstNames->AutomationSet("itemIndex", std::to_string(c.erased));
      forms::host::SimulateClick(dialog->btnErase);
      EXPECT_EQ(dialog->lstNames->ItemIndex(), c.selected) << c.items.size() << " items, erased " << c.erased;
      EXPECT_EQ(dialog->edName->Text(), c.edit) << c.items.size() << " items, erased " << c.erased;
      dialog->btnCancel->Click();
    });
    Names left = sections;
    left.erase(left.begin() + c.erased);
    EXPECT_EQ(Sections(), left);
  }
}

// The control window saves every mixer window under the name it saves itself, so erasing from
// its dialog erases the name everywhere; a mixer window's dialog erases only its own section.
TEST_F(MixSettingsTest, EraseFromTheControlWindowErasesEveryWindowsSectionOfTheName) {
  const Names all = {"Zelto Studio",          "Analog Inputs Studio", "Analog Input Monitors Studio",
                     "Analog Outputs Studio", "Digital Output Studio", "Digital Input Studio",
                     "Zelto Live",            "Analog Inputs Live",   "Analog Outputs"};
  const Names mixerWindows = {"Analog Inputs", "Analog Outputs", "Analog Input Monitors", "Digital Input",
                              "Digital Output"};
  struct Case {
    const char* caption;
    Names covered;
    Names left;
  } cases[] = {
      {"Analog Inputs", {},
       {"Zelto Studio", "Analog Input Monitors Studio", "Analog Outputs Studio", "Digital Output Studio",
        "Digital Input Studio", "Zelto Live", "Analog Inputs Live", "Analog Outputs"}},
      {"Zelto", mixerWindows, {"Zelto Live", "Analog Inputs Live", "Analog Outputs"}},
  };
  for (const Case& c : cases) {
    WriteSections(all);
    asking->SetCaption(c.caption);
    covered = c.covered;
    zelto::test::FileReplacements replacements(FilePath());
    Choose([&](TfrmMixSettings* dialog) {
      dialog->lstNames->AutomationSet("itemIndex", std::to_string(dialog->lstNames->Items()->IndexOf("Studio")));
      forms::host::SimulateClick(dialog->btnErase);
      EXPECT_EQ(Items(dialog), Names{"Live"}) << c.caption;
      EXPECT_EQ(replacements.Take(), 1) << c.caption;  // every section of the name in one write
      dialog->btnCancel->Click();
    });
    EXPECT_EQ(Sections(), c.left) << c.caption;
  }
}

TEST_F(MixSettingsTest, EraseThatTheFileRefusesNamesTheFileAndKeepsTheItem) {
  WriteSections({"Analog Inputs Live", "Analog Inputs Studio"});
  ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
  Choose([&](TfrmMixSettings* dialog) {
    forms::host::SimulateClick(dialog->btnErase);
    EXPECT_EQ(Items(dialog), (Names{"Live", "Studio"}));
    EXPECT_EQ(dialog->lstNames->ItemIndex(), 0);
    EXPECT_EQ(dialog->edName->Text(), "Live");
    dialog->btnCancel->Click();
  });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "nach Zeltomix.ini kann nicht geschrieben werden");
  EXPECT_EQ(boxes[1].icon, win::MB_ICONERROR);
  EXPECT_EQ(Sections(), (Names{"Analog Inputs Live", "Analog Inputs Studio"}));
}

TEST_F(MixSettingsTest, RendersTheDialogForTheScreenshots) {
  WriteSections({"Zelto Studio", "Zelto Live", "Zelto Probe 2", "Zelto Konzert am Abend"});
  asking->SetCaption("Zelto");
  Choose([&](TfrmMixSettings* dialog) {
    dialog->lbDescription->SetCaption("Alle Mixer Einstellungen speichern als ...");
    EXPECT_EQ(dialog->ClientWidth(), 282);
    EXPECT_EQ(dialog->ClientHeight(), 311);
    const QImage image = forms::host::RenderForm(dialog);
    EXPECT_EQ(image.size(), QSize(282, 311));
    if (const char* dir = std::getenv("ZELTO_SCREENSHOT_DIR")) {
      EXPECT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/named_settings.png")));
    }
    dialog->btnCancel->Click();
  });
}

}  // namespace
