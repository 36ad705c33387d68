#pragma once
// A host with one to four cards behind the recording wave driver, whose record devices answer as
// the card does: per input pair a state record, two input gains, two monitor levels and two punch
// flags, read into the caller's block and written by value. Tests read what the windows sent in
// order, each message named by the channel index of the handle it went on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mixer/frm_analog_inp.h"
#include "mixer/frm_mon.h"
#include "mixer/mixer_fixture.h"

namespace mixer::test {

struct CardPair {
  std::array<std::uint8_t, 4> record{};
  std::array<std::uint16_t, 2> gain{};
  std::array<std::uint16_t, 2> level{};
  std::array<std::uint16_t, 2> punch{};
  std::array<std::uint32_t, 2> peaks{};
};

// A driver message as a window sent it: the channel index of its handle in that window, and the
// first parameter of a message that carries a value (0 for a read, whose parameter is an address).
struct SentMessage {
  win::UINT message;
  int channel;
  std::uint32_t value;
  bool operator==(const SentMessage&) const = default;
};
void PrintTo(const SentMessage& sent, std::ostream* out);

class InputWindowsTest : public MixerTest {
 protected:
  void TearDown() override;

  // Discovers `cards` cards (their devices all present).
  void StartCards(int cards);
  // The windows, created as the control window creates them (the owner stands for it), both on
  // the one model of the input pairs.
  TfrmAnalogInp* OpenInputs(bool show = true);
  TfrmMon* OpenMonitors(bool show = true);
  void CloseInputs();
  void CloseMonitors();

  // The messages of these numbers that went on the window's handles, in order.
  std::vector<SentMessage> SentBy(const TMixerWindow* window, std::vector<win::UINT> messages) const;
  void ForgetSent() { driver->ClearCalls(); }

  // The card's pair p, 0-based across cards.
  CardPair& Pair(int p) { return pairs[static_cast<std::size_t>(p)]; }
  // A user's click on a speed button (press and release inside it).
  static void Click(forms::TSpeedButton* button);
  static forms::TSpeedButton* Button(forms::TCustomForm* window, const char* name);

  std::array<CardPair, 16> pairs{};
  bool answerReads = true;  // false: the card leaves every block as it is
  std::shared_ptr<TInputPairs> inputPairs;  // made by StartCards, as the control window makes it
  TfrmAnalogInp* inputs = nullptr;
  TfrmMon* monitors = nullptr;

 private:
  std::optional<win::MMRESULT> Answer(const win::host::WaveCall& call);
};

}  // namespace mixer::test
