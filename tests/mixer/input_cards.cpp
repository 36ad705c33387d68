/*
 * Stands in for the card behind the recording wave driver. Answer, installed by StartCards, serves
 * each analog record device's messages from the pairs array and stores what set messages carry.
 * Both windows share one input-pairs model. SentBy maps the driver's recorded calls back to
 * channels of one window.
 */
#include "mixer/input_cards.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "card/card_tables.h"
#include "card/driver_contract.h"
#include "host/forms/host.h"
#include "host/win/heap16.h"

namespace mixer::test {

// Lets gtest print a mismatch as {message on channel, value}, with message and value in hex.
void PrintTo(const SentMessage& sent, std::ostream* out) {
  *out << "{0x" << std::hex << sent.message << std::dec << " on " << sent.channel << ", 0x" << std::hex << sent.value
       << std::dec << "}";
}

namespace {

// These messages carry an address to read into, not a value, in their first parameter.
bool IsRead(win::UINT message) {
  return message == card::WIDM_GET_INPUT_GAIN || message == card::WIDM_GET_PAIR_STATE ||
         message == card::WIDM_GET_PEAKS || message == card::WIDM_GET_MONITOR_LEVEL ||
         message == card::WIDM_GET_MONITOR_PUNCH;
}

bool Write(win::DWORD_PTR address, const void* bytes, std::size_t size) {
  // Resolves the 16-bit address, as a protected-mode pointer, to size flat bytes; null means it
  // could not be mapped.
  void* target = win::WOWGetVDMPointer(static_cast<win::DWORD>(address), static_cast<win::DWORD>(size), win::TRUE);
  if (target == nullptr) return false;
  std::memcpy(target, bytes, size);
  return true;
}

}  // namespace

void InputWindowsTest::TearDown() {
  // Both windows close before the base fixture frees their owner and uninstalls the driver.
  CloseMonitors();
  CloseInputs();
  MixerTest::TearDown();
}

void InputWindowsTest::StartCards(int cards) {
  // Answer is in place before Discover, so record-device messages of the card scan are answered
  // too.
  driver->SetHandler([this](const win::host::WaveCall& call) { return Answer(call); });
  Discover(cards);
  ASSERT_EQ(card::CardCount, cards);
  inputPairs = std::make_shared<TInputPairs>();
}

// Record device d of the card: card d / 5, pair d mod 5 (4 is the S/PDIF pair, not answered here).
std::optional<win::MMRESULT> InputWindowsTest::Answer(const win::host::WaveCall& call) {
  if (call.direction != win::host::WaveDirection::In || call.device % 5 == 4) return std::nullopt;
  // Five record devices per card but four pairs per card in the array: device 7 is card 1, pair 2,
  // so index 1*4+2 = 6.
  CardPair& pair = pairs[call.device / 5 * 4 + call.device % 5];
  const auto low = static_cast<std::uint16_t>(call.dw1);
  const auto high = static_cast<std::uint16_t>(call.dw1 >> 16);
  auto read = [&](const void* bytes, std::size_t size) -> std::optional<win::MMRESULT> {
    // With answerReads off, the block is left as it is but the read still succeeds; an unmappable
    // address fails as MMSYSERR_INVALPARAM.
    if (answerReads && !Write(call.dw1, bytes, size)) return win::MMSYSERR_INVALPARAM;
    return win::MMSYSERR_NOERROR;
  };
  switch (call.message) {
    case card::WIDM_GET_PAIR_STATE: return read(pair.record.data(), 4);
    case card::WIDM_GET_INPUT_GAIN: return read(pair.gain.data(), 4);
    case card::WIDM_GET_MONITOR_LEVEL: return read(pair.level.data(), 4);
    case card::WIDM_GET_MONITOR_PUNCH: return read(pair.punch.data(), 4);
    case card::WIDM_GET_PEAKS: return read(pair.peaks.data(), 8);
    case card::WIDM_SET_PAIR_STATE:
      // Unpacks dw1 lowest byte first: 0x01020101 gives record {1, 1, 2, 1}.
      for (int i = 0; i < 4; ++i) pair.record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(call.dw1 >> (8 * i));
      return win::MMSYSERR_NOERROR;
    // The low word fills entry 0 and the high word entry 1.
    case card::WIDM_SET_INPUT_GAIN: pair.gain = {low, high}; return win::MMSYSERR_NOERROR;
    case card::WIDM_SET_MONITOR_LEVEL: pair.level = {low, high}; return win::MMSYSERR_NOERROR;
    case card::WIDM_SET_MONITOR_PUNCH: pair.punch = {low, high}; return win::MMSYSERR_NOERROR;
    default: return std::nullopt;
  }
}

TfrmAnalogInp* InputWindowsTest::OpenInputs(bool show) {
  inputs = new TfrmAnalogInp(owner, inputPairs);
  EXPECT_TRUE(inputs->Ready());
  if (show) inputs->Show();
  return inputs;
}

TfrmMon* InputWindowsTest::OpenMonitors(bool show) {
  monitors = new TfrmMon(owner, inputPairs);
  EXPECT_TRUE(monitors->Ready());
  if (show) monitors->Show();
  return monitors;
}

void InputWindowsTest::CloseInputs() { CloseAndFreeWindow(inputs); }
void InputWindowsTest::CloseMonitors() { CloseAndFreeWindow(monitors); }

std::vector<SentMessage> InputWindowsTest::SentBy(const TMixerWindow* window, std::vector<win::UINT> messages) const {
  std::vector<SentMessage> sent;
  for (const win::host::WaveCall& call : driver->Calls()) {
    if (std::find(messages.begin(), messages.end(), call.message) == messages.end()) continue;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
      // A call is named by the first channel whose control handle it went on; calls with handle 0
      // or on handles this window lacks are dropped.
      if (call.handle != 0 && window->ControlHandle(channel) == call.handle) {
        // A read's dw1 is an address, so it records as 0 to stay comparable.
        sent.push_back({call.message, channel, IsRead(call.message) ? 0u : static_cast<std::uint32_t>(call.dw1)});
        break;
      }
    }
  }
  return sent;
}

void InputWindowsTest::Click(forms::TSpeedButton* button) { forms::host::SimulateClick(button); }

forms::TSpeedButton* InputWindowsTest::Button(forms::TCustomForm* window, const char* name) {
  // Null when the name is missing or is not a speed button; the expectation names it.
  auto* button = dynamic_cast<forms::TSpeedButton*>(window->FindComponent(name));
  EXPECT_NE(button, nullptr) << name;
  return button;
}

}  // namespace mixer::test
