// The digital input and output windows on one to four cards behind a recording driver: their
// clones, widths and size limits, the metering messages they send and to which device, the
// peaks reaching the meters, the peak-meter box, the system menu and what they store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "card/card_tables.h"
#include "host/wave/wave_driver_abi.h"
#include "host/win/gui/sysmenu.h"
#include "mixer/frm_dig_inp.h"
#include "mixer/frm_dig_out.h"
#include "mixer_fixture.h"
#include "settings/form_state.h"

namespace mixer {
namespace {

using win::host::WaveCall;
using win::host::WaveDirection;

// The card's devices in the driver's numbering: four analog pairs, then the S/PDIF pair.
constexpr win::UINT SpdifDevice(int card) { return 5 * static_cast<win::UINT>(card) + 4; }

// What tells the two windows apart in these tests.
struct WindowKind {
  const char* name;
  std::function<TDigitalMeterWindow*(forms::TComponent* owner)> make;
  WaveDirection direction;
  win::UINT open, start, stop, peaks;
  const char* label;
};

const WindowKind kInput{"input", [](forms::TComponent* o) { return new TfrmDigInp(o); }, WaveDirection::In, win::WIDM_OPEN,
                        card::WIDM_START_METERING, card::WIDM_STOP_METERING, card::WIDM_GET_PEAKS, "S/PDIF IN"};
const WindowKind kOutput{"output", [](forms::TComponent* o) { return new TfrmDigOut(o); }, WaveDirection::Out, win::WODM_OPEN,
                         card::WODM_START_METERING, card::WODM_STOP_METERING, card::WODM_GET_PEAKS, "S/PDIF OUT"};

std::vector<std::uint8_t> PeakBytes(std::uint32_t left, std::uint32_t right) {
  std::vector<std::uint8_t> bytes(8);
  std::memcpy(bytes.data(), &left, 4);
  std::memcpy(bytes.data() + 4, &right, 4);
  return bytes;
}

class DigitalWindowTest : public test::MixerTest {
 protected:
  // Discovers `cards` cards and creates the window (owned by the stand-in control window); the
  // driver's log then starts after the creation.
  void Create(const WindowKind& kind, int cards) {
    Discover(cards);
    ASSERT_EQ(card::CardCount, cards);
    window = kind.make(owner);
    opens = driver->Calls(kind.open);
    driver->ClearCalls();
  }

  // A fresh driver and no window, for the next case of a table.
  void Reset() {
    if (window != nullptr) window->Free();
    window = nullptr;
    installed.reset();
    driver = std::make_shared<win::host::RecordingWaveDriver>();
  }

  // The driver messages since the last look (device capability queries and opens left out).
  std::vector<WaveCall> Sent() {
    std::vector<WaveCall> calls = driver->Calls();
    driver->ClearCalls();
    return calls;
  }

  win::MINMAXINFO SizeLimits() {
    win::MINMAXINFO info{};
    window->Perform(win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
    return info;
  }

  // The card labels from left to right.
  std::vector<std::string> CardLabels(const WindowKind& kind) {
    std::vector<forms::TLabel*> labels;
    for (int i = 0; i < window->ComponentCount(); ++i) {
      auto* label = dynamic_cast<forms::TLabel*>(window->Components(i));
      if (label != nullptr && label->Caption().rfind(kind.label, 0) == 0) labels.push_back(label);
    }
    std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->Left() < b->Left(); });
    std::vector<std::string> captions;
    for (auto* label : labels) captions.push_back(label->Caption());
    return captions;
  }

  void Poll() { window->Perform(WM_PEAK_POLL, 0, 0); }

  std::string SettingsFile() const {
    std::ifstream in(host.WindowsDir() / settings::kSettingsFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TDigitalMeterWindow* window = nullptr;
  std::vector<WaveCall> opens;
};

TEST(DigitalWindowRules, FullWidthCreationWidthAndCardLabels) {
  struct Case {
    int cards;
    int fullWidth;
    int creationWidth;
  } cases[] = {{1, 152, 118}, {2, 210, 304}, {3, 305, 456}, {4, 400, 608}};
  for (const Case& c : cases) {
    EXPECT_EQ(DigitalFullWidth(c.cards), c.fullWidth) << c.cards;
    EXPECT_EQ(DigitalCreationWidth(c.cards, 118), c.creationWidth) << c.cards;
  }
  EXPECT_EQ(CardLabelCaption("S/PDIF IN", 1), "S/PDIF IN II");
  EXPECT_EQ(CardLabelCaption("S/PDIF OUT", 3), "S/PDIF OUT IV");
}

// Widths, size limits, labels, meters and handles of both windows with one to four cards.
TEST_F(DigitalWindowTest, ClonesOneColumnPerCard) {
  struct Case {
    const WindowKind* kind;
    int cards;
    int width;
    int maxWidth;
    std::vector<std::string> labels;
  } cases[] = {
      {&kInput, 1, 118, 152, {"S/PDIF IN"}},
      {&kInput, 2, 304, 210, {"S/PDIF IN", "S/PDIF IN II"}},
      {&kInput, 3, 456, 305, {"S/PDIF IN", "S/PDIF IN II", "S/PDIF IN III"}},
      {&kInput, 4, 608, 400, {"S/PDIF IN", "S/PDIF IN II", "S/PDIF IN III", "S/PDIF IN IV"}},
      {&kOutput, 1, 112, 152, {"S/PDIF OUT"}},
      {&kOutput, 2, 304, 210, {"S/PDIF OUT", "S/PDIF OUT II"}},
      {&kOutput, 3, 456, 305, {"S/PDIF OUT", "S/PDIF OUT II", "S/PDIF OUT III"}},
      {&kOutput, 4, 608, 400, {"S/PDIF OUT", "S/PDIF OUT II", "S/PDIF OUT III", "S/PDIF OUT IV"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->name) + ", cards " + std::to_string(c.cards));
    Reset();
    Create(*c.kind, c.cards);
    ASSERT_TRUE(window->Ready());
    EXPECT_EQ(window->Width(), c.width);
    EXPECT_EQ(window->Height(), kDigitalDesignHeight);
    const win::MINMAXINFO limits = SizeLimits();
    EXPECT_EQ(limits.ptMinTrackSize.x, 90);
    EXPECT_EQ(limits.ptMaxTrackSize.x, c.maxWidth);
    EXPECT_EQ(limits.ptMaxSize.x, c.maxWidth);
    EXPECT_EQ(limits.ptMinTrackSize.y, kDigitalDesignHeight);
    EXPECT_EQ(limits.ptMaxTrackSize.y, kDigitalDesignHeight);
    EXPECT_EQ(limits.ptMaxPosition.x, 0);
    EXPECT_EQ(limits.ptMaxPosition.y, 0);
    EXPECT_EQ(CardLabels(*c.kind), c.labels);

    // Meters card by card, left before right, each card one step of 95 further right.
    const auto& meters = window->MeterList();
    ASSERT_EQ(meters.size(), static_cast<std::size_t>(2 * c.cards));
    for (int i = 0; i < 2 * c.cards; ++i) {
      EXPECT_EQ(meters[static_cast<std::size_t>(i)]->Tag(), i);
      EXPECT_EQ(meters[static_cast<std::size_t>(i)]->Parent()->Left(), 8 + 95 * (i / 2));
    }

    // Two handles per card, both on the card's S/PDIF device of the window's direction.
    ASSERT_EQ(opens.size(), static_cast<std::size_t>(2 * c.cards));
    for (std::size_t i = 0; i < opens.size(); ++i) {
      EXPECT_EQ(opens[i].direction, c.kind->direction);
      EXPECT_EQ(opens[i].device, SpdifDevice(static_cast<int>(i) / 2));
    }
    window->Free();
    window = nullptr;
    EXPECT_TRUE(driver->OpenHandles().empty());
  }
}

// Shown: metering starts once per card; a poll asks each card and its peaks reach the card's
// meters; closed: metering stops. Only the window's own direction and messages are used.
TEST_F(DigitalWindowTest, MetersEveryCardWithItsOwnMessagesOnly) {
  for (const WindowKind* kind : {&kInput, &kOutput}) {
    SCOPED_TRACE(kind->name);
    Reset();
    Create(*kind, 2);
    driver->SetBlock(kind->direction, SpdifDevice(0), kind->peaks, PeakBytes(1000, 2000));
    driver->SetBlock(kind->direction, SpdifDevice(1), kind->peaks, PeakBytes(30000, 4000));

    window->Show();
    Poll();
    window->Close();

    const std::vector<WaveCall> sent = Sent();
    std::vector<std::pair<win::UINT, win::UINT>> messages;  // message, device
    for (const WaveCall& call : sent) {
      EXPECT_EQ(call.direction, kind->direction);
      messages.emplace_back(call.message, call.device);
    }
    const std::vector<std::pair<win::UINT, win::UINT>> expected = {
        {kind->start, SpdifDevice(0)}, {kind->start, SpdifDevice(1)}, {kind->peaks, SpdifDevice(0)},
        {kind->peaks, SpdifDevice(1)}, {kind->stop, SpdifDevice(0)},  {kind->stop, SpdifDevice(1)}};
    EXPECT_EQ(messages, expected);
    // The left meter's handle: channel 2b, the first of the card's two handles.
    EXPECT_EQ(sent[0].handle, window->ControlHandle(0));
    EXPECT_EQ(sent[1].handle, window->ControlHandle(2));

    const auto& meters = window->MeterList();
    EXPECT_EQ(meters[0]->Level(), 1000);
    EXPECT_EQ(meters[1]->Level(), 2000);
    EXPECT_EQ(meters[2]->Level(), 30000);
    EXPECT_EQ(meters[3]->Level(), 4000);
    EXPECT_FALSE(window->Metering());
    EXPECT_EQ(window->TickTimer(), 0u);
    EXPECT_EQ(window->PollTimer(), 0u);
    window->Free();
    window = nullptr;
  }
}

TEST_F(DigitalWindowTest, PeakMeterBoxStopsAndRestartsMeteringAndFollowsWithTheHeight) {
  Create(kOutput, 2);
  window->Show();
  ASSERT_TRUE(window->Metering());
  Sent();

  window->chkPeakMeter->SetChecked(false);
  EXPECT_FALSE(window->pnGround->Visible());
  EXPECT_EQ(window->Height(), kDigitalDesignHeight - 237);
  EXPECT_EQ(window->HeightLimit(), kDigitalDesignHeight - 237);
  EXPECT_FALSE(window->Metering());
  EXPECT_EQ(window->TickTimer(), 0u);
  std::vector<win::UINT> messages;
  for (const WaveCall& call : Sent()) messages.push_back(call.message);
  EXPECT_EQ(messages, (std::vector<win::UINT>{card::WODM_STOP_METERING, card::WODM_STOP_METERING}));

  window->chkPeakMeter->SetChecked(true);
  EXPECT_TRUE(window->pnGround->Visible());
  EXPECT_EQ(window->Height(), kDigitalDesignHeight);
  EXPECT_EQ(window->HeightLimit(), kDigitalDesignHeight);
  EXPECT_TRUE(window->Metering());
  EXPECT_NE(window->TickTimer(), 0u);
  EXPECT_NE(window->PollTimer(), 0u);
  messages.clear();
  for (const WaveCall& call : Sent()) messages.push_back(call.message);
  EXPECT_EQ(messages, (std::vector<win::UINT>{card::WODM_START_METERING, card::WODM_START_METERING}));
}

// The box's state is kept in the automatic section: a window closed without meters opens again
// without them and never asks the card to meter.
TEST_F(DigitalWindowTest, StoredWithoutMetersOpensWithoutMeteringMessages) {
  for (const WindowKind* kind : {&kInput, &kOutput}) {
    SCOPED_TRACE(kind->name);
    Reset();
    Create(*kind, 1);
    window->Show();
    window->chkPeakMeter->SetChecked(false);
    window->Close();
    window->Free();

    window = kind->make(owner);
    Sent();
    window->Show();
    Poll();
    EXPECT_FALSE(window->chkPeakMeter->Checked());
    EXPECT_FALSE(window->pnGround->Visible());
    EXPECT_EQ(window->Height(), kDigitalDesignHeight - 237);
    EXPECT_TRUE(window->Visible());
    window->Close();
    for (const WaveCall& call : Sent()) {
      EXPECT_NE(call.message, kind->start);
      EXPECT_NE(call.message, kind->stop);
    }
    window->Free();
    window = nullptr;
  }
}

TEST_F(DigitalWindowTest, SystemMenuMirrorsThePanelWithoutSettingsEntries) {
  Create(kInput, 1);
  window->Show();
  std::vector<std::string> texts;
  win::UINT peakMeter = 0;
  win::UINT panel = 0;
  for (const win::host::MenuEntry& entry : win::host::SystemMenuEntries(window->Handle())) {
    EXPECT_NE(entry.id, CMD_SAVE_SETTINGS);
    EXPECT_NE(entry.id, CMD_LOAD_SETTINGS);
    if (entry.separator || entry.id >= 0xF000) continue;
    texts.push_back(entry.text);
    if (entry.text == " &Peak Meter") peakMeter = entry.id;
    if (entry.text == " Fenstersteuerung anzeigen") panel = entry.id;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{" &Peak Meter", " Fenstersteuerung anzeigen", " Info..."}));

  window->Perform(win::WM_SYSCOMMAND, peakMeter, 0);
  EXPECT_FALSE(window->chkPeakMeter->Checked());
  EXPECT_FALSE(window->Metering());
  window->Perform(win::WM_SYSCOMMAND, panel, 0);
  EXPECT_FALSE(window->pnChecks->Visible());
  EXPECT_EQ(window->Height(), kDigitalDesignHeight - 237 - 31);
  // The settings commands mean nothing here.
  window->Perform(win::WM_SYSCOMMAND, CMD_LOAD_SETTINGS, 0);
  window->Perform(win::WM_SYSCOMMAND, CMD_SAVE_SETTINGS, 0);
  EXPECT_TRUE(boxes.empty());
}

// The automatic section keeps only the check-box panel, the box and the geometry; a named
// section of the output window also keeps its hidden playback panel's named boxes.
TEST_F(DigitalWindowTest, StoredFormats) {
  Create(kOutput, 1);
  window->Show();
  window->Close();
  settings::SaveFormState(window, settings::kSettingsFileName, " Studio", 0, true);
  const std::string file = SettingsFile();

  const auto section = [&file](const std::string& name) {
    const std::size_t start = file.find("[" + name + "]");
    if (start == std::string::npos) return std::string();
    const std::size_t end = file.find("\n[", start + 1);
    return file.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  const std::string automatic = section("Digital Output");
  for (const char* key : {"pnChecks=", "chkPeakMeter=", "Top=", "Left=", "Width=", "Height="}) {
    EXPECT_NE(automatic.find(key), std::string::npos) << key;
  }
  for (const char* key : {"Panel2=", "chkRateFollows=", "pnGround=", "PlayLvMeter1="}) {
    EXPECT_EQ(automatic.find(key), std::string::npos) << key;
  }
  const std::string named = section("Digital Output Studio");
  for (const char* key : {"Panel2=0", "chkRateFollows=0", "ExtCheckBox2=1", "pnGround=1", "chkPeakMeter=1"}) {
    EXPECT_NE(named.find(key), std::string::npos) << key;
  }
  for (const char* key : {"chkOutWave", "chkOutInput", "lbPlay"}) EXPECT_EQ(named.find(key), std::string::npos) << key;

  // The input window's section has a name of its own.
  window->Free();
  window = kInput.make(owner);
  window->Show();
  window->Close();
  EXPECT_NE(SettingsFile().find("[Digital Input]"), std::string::npos);
}

TEST_F(DigitalWindowTest, OutputWindowKeepsItsPlaybackPanelHiddenAndFirst) {
  Create(kOutput, 1);
  auto* out = static_cast<TfrmDigOut*>(window);
  EXPECT_EQ(out->Components(0), out->Panel2);
  EXPECT_FALSE(out->Panel2->Visible());
  EXPECT_EQ(out->lbPlay->CaptionEnglish(), "Playback:");
  EXPECT_EQ(out->chkRateFollows->Tag(), 5);
  EXPECT_EQ(out->chkOutInput->Tag(), 2);
  EXPECT_TRUE(out->chkOutWave->Checked());
  EXPECT_TRUE(out->ExtCheckBox2->Checked());
  EXPECT_FALSE(out->chkRateFollows->Checked());
  EXPECT_TRUE(out->grpLevels->VertScrollBar()->Visible());
  EXPECT_EQ(out->ClassName(), std::string("TfrmDigOut"));
  EXPECT_EQ(out->Name(), "frmDigOut");
  EXPECT_EQ(out->Caption(), "Digital Output");
}

TEST_F(DigitalWindowTest, AHandleThatCannotBeOpenedLeavesTheWindowNotReady) {
  driver->SetAnswer(WaveDirection::In, win::WIDM_OPEN, win::MMSYSERR_ALLOCATED);
  Create(kInput, 2);
  EXPECT_FALSE(window->Ready());
  window->Free();
  window = nullptr;
  EXPECT_TRUE(driver->OpenHandles().empty());
}

}  // namespace
}  // namespace mixer
