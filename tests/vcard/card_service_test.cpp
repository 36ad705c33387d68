// The card service's answers, in process: the signal model behind the meters, the configuration
// commands, handle tokens and the saved state.
#include <gtest/gtest.h>

#include <cstring>

#include "vcard/card_host.h"
#include "vcard/service/card_service.h"
#include "vcard/service/card_state.h"

namespace vcard::test {
namespace {

using namespace win;

class CardServiceTest : public zelto::test::HostTest {
 protected:
  // The service starts from a default state of two cards and reads its clock through a lambda
  // returning the fixture's `now`, so tests move time by adding to `now` instead of sleeping;
  // `now` is declared before `service`, so it already holds 100.0 when the service is constructed.
  CardServiceTest() : service(DefaultState(2), [this] { return now; }) {}

  // Fills a request header and hands it, with the optional payload, straight to Handle; the
  // direction travels as a boolean that is true only for Out.
  Answer Send(Op op, Direction direction, std::uint32_t device, std::uint32_t message, std::uint32_t dw1,
              std::vector<std::uint8_t> payload = {}) {
    RequestHeader request;
    request.op = op;
    request.direction = direction == Direction::Out;
    request.device = device;
    request.message = message;
    request.dw1 = dw1;
    return service.Handle(request, payload);
  }
  std::uint32_t Message(Direction direction, int slot, int pair, std::uint32_t message, std::uint32_t dw1) {
    // Addresses the pair by the token CardService builds from (direction, slot, pair) and keeps
    // only the result code.
    return Send(Op::Message, direction, CardService::Token(direction, slot, pair), message, dw1).result;
  }
  std::array<std::int32_t, 2> Peaks(Direction direction, int slot, int pair) {
    // The answer goes into an 8-byte zero-filled heap block whose address is passed as dw1; the
    // two 32-bit words are then copied out in host byte order.
    HeapBlock block(8);
    UINT message = direction == Direction::In ? WIDM_GET_PEAKS : WODM_GET_PEAKS;
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_EQ(Message(direction, slot, pair, message, block.Address()), MMSYSERR_NOERROR);
    std::array<std::int32_t, 2> peaks;
    std::memcpy(peaks.data(), block.Bytes(), 8);
    return peaks;
  }
  // Meters one pair for a stretch of the programme and answers the loudest peak seen.
  std::int32_t Loudest(Direction direction, int slot, int pair) {
    // Metering is started first; without it the peaks stay at zero, as
    // PeaksAreOfTheTimeSinceTheLastPoll checks.
    UINT start = direction == Direction::In ? WIDM_START_METERING : WODM_START_METERING;
    EXPECT_EQ(Message(direction, slot, pair, start, 0), MMSYSERR_NOERROR);
    std::int32_t loudest = 0;
    // Fifty polls 0.1 s apart cover 5 s of simulated time, and the largest of all 100 peak words
    // is kept.
    for (int poll = 0; poll < 50; ++poll) {
      now += 0.1;
      for (std::int32_t peak : Peaks(direction, slot, pair)) loudest = std::max(loudest, peak);
    }
    return loudest;
  }

  double now = 100.0;
  CardService service;
};

TEST_F(CardServiceTest, PeaksFollowSourceGainVolumeAndMute) {
  const std::int32_t line = Loudest(Direction::In, 0, 0);
  EXPECT_GT(line, 10000);
  // 0x2000 in each 16-bit half, a quarter of the gain; the loudest peak must then fall below half
  // of the level measured at default gain.
  Message(Direction::In, 0, 0, WIDM_SET_INPUT_GAIN, 0x20002000);  // a quarter of the gain
  EXPECT_LT(Loudest(Direction::In, 0, 0), line / 2);
  Message(Direction::In, 0, 0, WIDM_SET_INPUT_GAIN, 0);
  EXPECT_EQ(Loudest(Direction::In, 0, 0), 0);

  // Output pair 2 of the second card (slot 1) is measured at its default volume before the volume
  // is lowered to 0x4000 in both halves.
  const std::int32_t played = Loudest(Direction::Out, 1, 2);
  EXPECT_GT(played, 5000);
  Message(Direction::Out, 1, 2, WODM_SETVOLUME, 0x40004000);
  EXPECT_LT(Loudest(Direction::Out, 1, 2), played / 2);
  // A lowered volume still leaves some signal, while mute with all bits set must give exactly
  // zero.
  Message(Direction::Out, 1, 2, WODM_SET_OUTPUT_MUTE, 0xFFFFFFFF);
  EXPECT_EQ(Loudest(Direction::Out, 1, 2), 0);
}

TEST_F(CardServiceTest, MonitoringAddsTheInputToItsOutputs) {
  // Playback of the pair muted: what is left on the outputs is what the inputs send.
  Message(Direction::In, 0, 1, WIDM_SET_PAIR_STATE, 0x00000100);
  EXPECT_EQ(Loudest(Direction::Out, 0, 1), 0);
  // The top byte 0x02 turns monitoring on while the mute byte stays 1.
  Message(Direction::In, 0, 1, WIDM_SET_PAIR_STATE, 0x02000100);  // monitoring on
  Message(Direction::In, 0, 1, WIDM_SET_MONITOR_PUNCH, 0);
  // With the pair's playback muted, any level on output pair 1 of slot 0 can only come from input
  // pair 1.
  EXPECT_GT(Loudest(Direction::Out, 0, 1), 5000);
}

TEST_F(CardServiceTest, PeaksAreOfTheTimeSinceTheLastPoll) {
  // Metering is started by hand instead of through Loudest, so each time step can be checked on
  // its own.
  Message(Direction::In, 0, 3, WIDM_START_METERING, 0);
  now += 0.1;
  // After 0.1 s of simulated time the first poll must see some level.
  EXPECT_NE(Peaks(Direction::In, 0, 3), (std::array<std::int32_t, 2>{0, 0}));
  // No time has passed: the level right now, never a peak of an earlier interval.
  const auto again = Peaks(Direction::In, 0, 3);
  // After a further 0.2 s, the left peak covers the whole interval and so must be at least the
  // level read with no time passed.
  now += 0.2;
  EXPECT_GE(Peaks(Direction::In, 0, 3)[0], again[0]);
  Message(Direction::In, 0, 3, WIDM_STOP_METERING, 0);
  now += 0.1;
  // Once metering is stopped, both peaks read zero even though time has passed.
  EXPECT_EQ(Peaks(Direction::In, 0, 3), (std::array<std::int32_t, 2>{0, 0}));
}

TEST_F(CardServiceTest, ConfigurationCommands) {
  HeapBlock record(640);
  // The low byte of i*7+3, e.g. 3, 10, 17 for the first bytes, so a shifted or partial copy would
  // not compare equal.
  for (int i = 0; i < 640; ++i) record.Bytes()[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<std::uint8_t> written = record.Copy(0, 640);
  // Config requests pass the block's heap address as dw1; SETCONFIG reads it, then the block is
  // cleared so GETCONFIG must fill it again from the service.
  EXPECT_EQ(Send(Op::Config, Direction::In, 0, CFG_SETCONFIG, record.Address()).result, MMSYSERR_NOERROR);
  std::memset(record.Bytes(), 0, 640);
  EXPECT_EQ(Send(Op::Config, Direction::In, 0, CFG_GETCONFIG, record.Address()).result, MMSYSERR_NOERROR);
  EXPECT_EQ(record.Copy(0, 640), written);

  // Twenty bytes are too few for the 640-byte record either way: both commands are refused and the
  // block stays all zero.
  HeapBlock small(20);
  EXPECT_EQ(Send(Op::Config, Direction::In, 0, CFG_GETCONFIG, small.Address()).result, MMSYSERR_INVALPARAM);
  EXPECT_EQ(Send(Op::Config, Direction::In, 0, CFG_SETCONFIG, small.Address()).result, MMSYSERR_INVALPARAM);
  EXPECT_EQ(small.Copy(0, 20), std::vector<std::uint8_t>(20, 0));
  // A command number the service does not know answers NOTSUPPORTED, not INVALPARAM.
  EXPECT_EQ(Send(Op::Config, Direction::In, 0, 0x4005, small.Address()).result, MMSYSERR_NOTSUPPORTED);

  // GETSTATES fits in the same 20 bytes: five 32-bit words, which in the default state read 1, 1,
  // 1, 0, 0.
  EXPECT_EQ(Send(Op::Config, Direction::In, 0, CFG_GETSTATES, small.Address()).result, MMSYSERR_NOERROR);
  std::int32_t states[5];
  std::memcpy(states, small.Bytes(), 20);
  EXPECT_EQ(std::vector<std::int32_t>(states, states + 5), (std::vector<std::int32_t>{1, 1, 1, 0, 0}));

  HeapBlock answer(4);
  // SetBusy with dw1 1 marks the service busy: CFG_RECONFIGURABLE then writes a zero answer, and a
  // nonzero one after SetBusy with dw1 0.
  Send(Op::SetBusy, Direction::In, 0, 0, 1);
  Send(Op::Config, Direction::In, 0, CFG_RECONFIGURABLE, answer.Address());
  EXPECT_EQ(answer.Copy(0, 4), std::vector<std::uint8_t>(4, 0));
  Send(Op::SetBusy, Direction::In, 0, 0, 0);
  Send(Op::Config, Direction::In, 0, CFG_RECONFIGURABLE, answer.Address());
  EXPECT_NE(answer.Copy(0, 4), std::vector<std::uint8_t>(4, 0));
}

TEST_F(CardServiceTest, FreshConfigurationIsWithinItsRanges) {
  HeapBlock record(640);
  ASSERT_EQ(Send(Op::Config, Direction::In, 0, CFG_GETCONFIG, record.Address()).result, MMSYSERR_NOERROR);
  // The record holds four entries of 160 bytes (4 × 160 = 640); word reads the 32-bit value at an
  // offset within the current entry, so entry 2 at offset 8 is byte 328.
  for (int entry = 0; entry < 4; ++entry) {
    auto word = [&](std::size_t offset) {
      std::int32_t value;
      std::memcpy(&value, record.Bytes() + entry * 160 + offset, 4);
      return value;
    };
    for (std::size_t flag : {config::RemovalFlag, config::CardSync, config::MsgRate, config::MsgDevConflict,
                             config::PlaySync, config::RecSync, config::GroupSync, config::RemoveDc,
                             config::WriteIsPlayCursor, config::RestrictedDev}) {
      // Each of these words is a flag that must be 0 or -1 (all bits set).
      EXPECT_TRUE(word(flag) == 0 || word(flag) == -1) << "entry " << entry << " offset " << flag;
    }
    EXPECT_TRUE(word(config::Latency) >= 0 && word(config::Latency) <= 100);
    EXPECT_EQ(word(config::RestrictedRate), 0);
    EXPECT_EQ(word(config::RestrictedRes), 0);
    EXPECT_EQ(word(config::RestrictedDevIndex), -1);
  }
}

TEST_F(CardServiceTest, HandlesFollowTheCardsPresent) {
  // The open payload is the WAVEFORMATEX followed by the first four bytes of extra, "CTRL" without
  // its terminator.
  const std::vector<std::uint8_t> control = [] {
    ControlFormat format;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&format);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof(WAVEFORMATEX) + 4);
  }();
  // Two cards of five output devices give numbers 0 to 9, so 10 is refused; device 9 is 1 × 5 + 4,
  // slot 1's device with pair index 4.
  EXPECT_EQ(Send(Op::Open, Direction::Out, 10, 0, 0, control).result, MMSYSERR_BADDEVICEID);
  Answer opened = Send(Op::Open, Direction::Out, 9, 0, 0, control);  // S/PDIF out of the second card
  ASSERT_EQ(opened.result, MMSYSERR_NOERROR);
  EXPECT_EQ(opened.value, CardService::Token(Direction::Out, 1, 4));

  // With the first card unplugged the second card is the driver's first: its devices come first.
  ASSERT_EQ(Send(Op::Unplug, Direction::In, 0, 0, 0).result, MMSYSERR_NOERROR);
  // With one card left, slot 1's S/PDIF output is device 0 × 5 + 4 = 4, but its token still
  // carries slot 1.
  EXPECT_EQ(Send(Op::CardCount, Direction::In, 0, 0, 0).value, 1u);
  EXPECT_EQ(Send(Op::Open, Direction::Out, 4, 0, 0, control).value, CardService::Token(Direction::Out, 1, 4));
  HeapBlock block(4);
  // A token of the unplugged slot 0 answers NODRIVER rather than INVALHANDLE.
  EXPECT_EQ(Message(Direction::Out, 0, 0, WODM_GETVOLUME, block.Address()), MMSYSERR_NODRIVER);
  EXPECT_EQ(Message(Direction::Out, 1, 4, WODM_GETVOLUME, block.Address()), MMSYSERR_NOERROR);
  // A second Unplug with the same arguments is refused with BADDEVICEID.
  EXPECT_EQ(Send(Op::Unplug, Direction::In, 0, 0, 0).result, MMSYSERR_BADDEVICEID);

  // Zero, an arbitrary value, slot 4, pair 5, and an Out token sent in an In request; every one
  // must answer INVALHANDLE.
  const std::uint32_t forged[] = {0, 0x5A000005, CardService::Token(Direction::In, 4, 0),
                                  CardService::Token(Direction::In, 1, 5), CardService::Token(Direction::Out, 1, 0)};
  for (std::uint32_t token : forged) {
    EXPECT_EQ(Send(Op::Message, Direction::In, token, WIDM_GET_INPUT_GAIN, block.Address()).result,
              MMSYSERR_INVALHANDLE)
        << std::hex << token;
  }
}

TEST(CardStateTest, FileFormKeepsEveryValue) {
  // Starts from DefaultState(3) and sets a value in every kind of field, cards[3] included, with
  // installedCards raised to 4.
  ServiceState state = DefaultState(3);
  state.cards[2].inputGain[7] = 0xFFFF;
  state.cards[1].pairState[1] = {2, 1, 2, 2};
  state.cards[3].punch[3] = {0, 0xFFFF};
  state.cards[0].outputMute[9] = 0xFFFF;
  state.cards[0].outputVolume[0] = 7284;
  state.cards[1].monitorLevel[4] = 1;
  // An empty route and both route kinds, a named node and the default sink with an empty name,
  // must all survive the round trip.
  state.cards[0].routes[0] = {};
  state.cards[2].routes[4] = {OutputRoute::To::Node, "alsa_output.usb-headset.analog-stereo"};
  state.cards[3].routes[1] = {OutputRoute::To::DefaultSink, ""};
  // Each config byte holds the low byte of its index, so any reordering would show in the text.
  for (std::size_t i = 0; i < state.config.size(); ++i) state.config[i] = static_cast<std::uint8_t>(i);
  state.states = {{-27, -3, 1, 0, 0}};
  state.busy = true;
  state.installedCards = 4;
  std::optional<ServiceState> back = ParseState(SerializeState(state));
  ASSERT_TRUE(back);
  // Equality is checked on the text form: the serialisation of the parsed state must match the
  // first one byte for byte.
  EXPECT_EQ(SerializeState(*back), SerializeState(state));
}

TEST(CardStateTest, InstallationWithOtherCardCountKeepsTheCardsThatStay) {
  ServiceState state = DefaultState(3);
  state.cards[0].inputGain[0] = 1;
  state.cards[1].present = false;  // unplugged
  state.cards[3].inputGain[0] = 2;  // left from an earlier installation of four
  // Growing to four: card 0 keeps its value, unplugged card 1 stays unplugged, and card 3 is
  // marked present with its stale value replaced by DefaultCard(3)'s.
  SetInstalledCards(state, 4);
  EXPECT_EQ(state.cards[0].inputGain[0], 1);
  EXPECT_FALSE(state.cards[1].present);
  EXPECT_TRUE(state.cards[3].present);
  EXPECT_EQ(state.cards[3].inputGain[0], DefaultCard(3).inputGain[0]);
  // Shrinking to one: card 0 is present and cards 2 and 3 are no longer present.
  SetInstalledCards(state, 1);
  EXPECT_TRUE(state.cards[0].present);
  EXPECT_FALSE(state.cards[2].present);
  EXPECT_FALSE(state.cards[3].present);
}

TEST(CardStateTest, DamagedFilesAreRefused) {
  const std::string good = SerializeState(DefaultState(1));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // Replaces the first occurrence of from in the good text; each from string below is taken to
    // occur there.
    return text.replace(text.find(from), from.size(), to);
  };
  // Each case breaks one thing: empty text, another format version, a gain of 65536, a gain that
  // is not a number, card 7, a config byte of one digit, an unknown trailing key, a route to pair
  // 9-10, and a route with no target.
  const std::string damaged[] = {
      "",
      replaced("vcard-state 1", "vcard-state 2"),
      replaced("card 0 gain 32768", "card 0 gain 65536"),
      replaced("card 0 gain 32768", "card 0 gain x"),
      replaced("card 1 present 0", "card 7 present 0"),
      replaced("config 00", "config 0"),
      good + "surprise 1\n",
      replaced("card 0 route 1-2 default", "card 0 route 9-10 default"),
      replaced("card 0 route 1-2 default", "card 0 route 1-2"),
  };
  for (const std::string& text : damaged) EXPECT_FALSE(ParseState(text)) << text.substr(0, 60);
}

}  // namespace
}  // namespace vcard::test
