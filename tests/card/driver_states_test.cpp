/*
 * Checks how driver status codes become message boxes. DriverStateMessages takes a global code
 * plus one code per card and returns the list of boxes to show. DriverErrorMessage maps one code
 * for a given card number to an optional text, caption and icon. Both are table-driven through
 * parameterised suites whose cases are named by their name field or, through PrintTo, by their
 * code. The expected texts are built from shared fragments, so any change in wording shows up as
 * an exact-string failure.
 */
#include "card/driver_states.h"

#include <gtest/gtest.h>

#include "host/win/gui/messagebox.h"

namespace card {
namespace {

const std::string kNoAudio = "Keine Audiofunktionen auf diesem Gerät verfügbar.";
const std::string kB = "Zelto Initialisierungsfehler";

// Builds the card-level wrapper text. The number is the 1-based card shown to the user, or 0 for a
// global error that is not tied to a card.
std::string CardText(int number, const std::string& text) {
  return "Die Hardware der Zelto Karte #" + std::to_string(number) + " konnte nicht initialisiert werden. \r\n" + text;
}

struct CheckCase {
  const char* name;
  // A global code followed by four per-card codes. 1 means ready and a 0 ends the card list.
  TDriverStates states;
  std::vector<TDriverMessage> expected;
};

class CheckDriverStatesTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckDriverStatesTest, ShowsExactlyTheExpectedBoxes) {
  EXPECT_EQ(DriverStateMessages(GetParam().states), GetParam().expected);
}

const std::string k21 = "Die Playcounter der Zelto ließen sich nicht zurücksetzen. \r\n" + kNoAudio;
const std::string k3 =
    "Die passende .RBT Datei konnte nicht im Systemverzeichnis von Windows gefunden werden.\r\n" + kNoAudio;

// Traced from the rows: a global -17 suppresses every box, and a global -27 shows only its own box
// even though card 1 has -3. Global -21 with card 1 also -21 gives a single box for card #1, but
// with card 1 ready it is shown as card #0. In {-3, 0, -3, 0} the 0 stops the scan before the
// third card. Card-level -3 boxes use the caption "Zelto Fehler", while global initialisation
// errors use kB.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckDriverStatesTest,
    ::testing::Values(
        CheckCase{"AllReady", {1, {1, 1, 0, 0}}, {}},
        CheckCase{"ModuleNotLoadedShowsNothing", {-17, {-3, -21, 0, 0}}, {}},
        CheckCase{"WrongVersionOnlyItsOwnBox",
                  {-27, {-3, 0, 0, 0}},
                  {{"Der Zelto Treiber konnte nicht initialisiert werden. \r\nFalsche Version des Moduls Zelto.VXD\r\n" +
                        kNoAudio,
                    kB, win::MB_ICONERROR}}},
        CheckCase{"GlobalEqualToFirstCardShownOnceAsCard", {-21, {-21, 0, 0, 0}}, {{CardText(1, k21), kB, win::MB_ICONERROR}}},
        CheckCase{"GlobalDifferentFromFirstCardCarriesNumberZero",
                  {-21, {1, 0, 0, 0}},
                  {{CardText(0, k21), kB, win::MB_ICONERROR}}},
        CheckCase{"CardListEndsAtZero",
                  {1, {-3, 0, -3, 0}},
                  {{CardText(1, k3), "Zelto Fehler", win::MB_ICONERROR}}},
        CheckCase{"EveryCardReported",
                  {1, {-3, 1, -3, -3}},
                  {{CardText(1, k3), "Zelto Fehler", win::MB_ICONERROR},
                   {CardText(3, k3), "Zelto Fehler", win::MB_ICONERROR},
                   {CardText(4, k3), "Zelto Fehler", win::MB_ICONERROR}}},
        CheckCase{"UnknownCodeIsInternalError",
                  {1, {-40, 0, 0, 0}},
                  {{"Undefined ErrId", "Internal Error", win::MB_ICONERROR}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MessageCase {
  std::int32_t code;
  const char* text;
  const char* caption;
  unsigned icon;
};

// The case's code names it in test lists (the default would print its bytes, pointers included).
void PrintTo(const MessageCase& c, std::ostream* os) { *os << "code " << c.code; }

class DriverErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DriverErrorMessageTest, TextCaptionAndIcon) {
  const MessageCase& c = GetParam();
  // 2 is the card number that card texts carry, as the "Karte #2" in the -2 case shows.
  auto message = DriverErrorMessage(2, c.code);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->Text, c.text);
  EXPECT_EQ(message->Caption, c.caption);
  EXPECT_EQ(message->Icon, c.icon);
}

// Codes 2, -9, -48 and -62 have no text of their own and all give the same internal-error box. -54
// is the only warning here: it uses MB_ICONINFORMATION and leaves its %s and %d placeholders for
// the caller to fill.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DriverErrorMessageTest,
    ::testing::Values(
        // A device text without a name has two blanks after "Das Gerät".
        MessageCase{-5,
                    "Das Gerät  konnte nicht geöffnet werden. \r\nDas Aktivieren dieses Gerätes macht eine "
                    "Reinitialisierung der Hardware notwendig.\r\nDies ist derzeit nicht möglich, da andere Geräte "
                    "der Karte arbeiten.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
                    "Zelto Fehler", win::MB_ICONERROR},
        // A rate text keeps its placeholders; it is a warning.
        MessageCase{-54,
                    "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz kann nicht bereitgestellt werden.\r\n"
                    "Der externe Clock entspricht einer Samplerate von %d Hz.",
                    "Zelto Warnung", win::MB_ICONINFORMATION},
        MessageCase{-2, "Die Hardware der Zelto Karte #2 konnte nicht initialisiert werden. \r\nFehler beim Lesen der "
                        "Datei RBT Datei.",
                    "Zelto Fehler", win::MB_ICONERROR},
        MessageCase{-20, "Fehler beim Erzeugen eines Kernel Ereignisobjects.\r\nKeine Audiofunktionen auf diesem Gerät "
                         "verfügbar.",
                    "Zelto Initialisierungsfehler", win::MB_ICONERROR},
        MessageCase{2, "Undefined ErrId", "Internal Error", win::MB_ICONERROR},
        MessageCase{-9, "Undefined ErrId", "Internal Error", win::MB_ICONERROR},
        MessageCase{-48, "Undefined ErrId", "Internal Error", win::MB_ICONERROR},
        MessageCase{-62, "Undefined ErrId", "Internal Error", win::MB_ICONERROR}));

TEST(DriverErrorMessage, ReadyNothingAndMinus50ShowNothing) {
  // Ready (1), 0 and -50 return no message at all, unlike unknown codes, which return the
  // internal-error box.
  for (std::int32_t code : {1, 0, -50}) EXPECT_FALSE(DriverErrorMessage(1, code).has_value()) << code;
}

}  // namespace
}  // namespace card
