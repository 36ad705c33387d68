// The card service's status forms: JSON strings that stay valid whatever the text holds, and the
// engine's report as text and as JSON from one snapshot.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "vcard/service/engine_status.h"
#include "vcard/service/json_text.h"

namespace vcard::test {
namespace {

TEST(JsonString, QuotesAndEscapesWhatJsonMustNotCarryBare) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\WINDOWS", "\"C:\\\\WINDOWS\""},
      {"two\nlines", "\"two\\nlines\""},
      {"tab\there\r", "\"tab\\there\\r\""},
      {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
      {"\x1f\b\f", "\"\\u001f\\b\\f\""},
      {"Zelto S/PDIF Record II \xc3\xa4", "\"Zelto S/PDIF Record II \xc3\xa4\""},  // UTF-8 passes
      {"", "\"\""},
  };
  for (const auto& [text, json] : cases) {
    EXPECT_EQ(JsonString(text), json);
    // And a JSON parser reads the text back.
    QJsonParseError error{};
    // Wrapped in brackets because QJsonDocument::fromJson accepts only an array or an object at
    // the top.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + JsonString(text) + "]"), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(document.array().at(0).toString().toStdString(), text);
  }
}

EngineStatus TwoCards() {
  EngineStatus status;
  status.state = "running";
  status.thread = "real-time, priority 20";
  // Card 0 has a graph and card 2 none, card 1 is left unset; the second event carries a newline,
  // quotes and a tab.
  status.cards[0] = {48000, 256, 1000, 2, CardGraphOf(0, 0)};
  status.cards[2] = {48000, 256, 5, 0, std::nullopt};  // its nodes just removed
  status.events = {"0.1 s: connected to the PipeWire server",
                   "3.0 s: PipeWire error on object 45: can't link\nports: \"busy\"\ttry again"};
  return status;
}

TEST(EngineStatus, TheJsonFormIsValidWhateverTheServerSaid) {
  const EngineStatus status = TwoCards();
  QJsonParseError error{};
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(StatusJson(status)), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << StatusJson(status);
  EXPECT_EQ(json["engine"].toString(), "pipewire");
  EXPECT_EQ(json["thread"].toString(), "real-time, priority 20");
  const QJsonArray events = json["events"].toArray();
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[1].toString().toStdString(), status.events[1]);
  const QJsonArray cards = json["cards"].toArray();
  // The cards array has kMaxCards entries even though only two are filled.
  ASSERT_EQ(cards.size(), kMaxCards);
  EXPECT_EQ(cards[0].toObject()["xruns"].toInt(), 2);
  const QJsonArray nodes = cards[0].toObject()["nodes"].toArray();
  // There is one node entry more than graph->nodes holds, and the last entry has class processing.
  ASSERT_EQ(nodes.size(), static_cast<int>(status.cards[0].graph->nodes.size()) + 1);
  EXPECT_EQ(nodes[0].toObject()["description"].toString(), "Zelto Analog Playback 1-2");
  EXPECT_EQ(nodes.last().toObject()["class"].toString(), "processing");
  // A card whose graph is nullopt gives an empty nodes array.
  EXPECT_TRUE(cards[2].toObject()["nodes"].toArray().isEmpty());
}

TEST(EngineStatus, TheTextFormShowsCardsThatRanOrHaveNodes) {
  EngineStatus status = TwoCards();
  status.demo = false;
  const std::string text = StatusText(status);
  // Cards are numbered from 1 in the text, so cards[0] is card 1 and cards[2] is card 3.
  const char* expected[] = {
      "audio: PipeWire, running, no demo programme\n  processing thread: real-time, priority 20\n",
      "  card 1: rate 48000 Hz, quantum 256, cycles 1000, xruns 2\n",
      "    zelto_card1_play_12 (Audio/Sink) \"Zelto Analog Playback 1-2\"\n",
      "    zelto_card1_dsp (processing)\n",
      "  card 3: rate 48000 Hz, quantum 256, cycles 5, xruns 0\n    no nodes\n",
      "  0.1 s: connected to the PipeWire server\n",
  };
  for (const char* part : expected) EXPECT_NE(text.find(part), std::string::npos) << part << "\n in\n" << text;
  // Slot 1 neither ran nor has nodes, so no card 2 appears.
  EXPECT_EQ(text.find("card 2"), std::string::npos) << text;
}

TEST(StatusBoard, KeepsTheLatestEventsStamped) {
  StatusBoard board;
  // Twenty events are sent; since the front is event 8 and the back event 19, kEventsKept is 12
  // and the oldest eight are dropped.
  for (int i = 0; i < 20; ++i) board.Event("event " + std::to_string(i));
  board.SetState("running");
  board.Show(1, CardGraphOf(1, 0));
  EngineStatus status;
  board.Fill(status);
  EXPECT_EQ(status.state, "running");
  ASSERT_EQ(status.events.size(), StatusBoard::kEventsKept);
  // Each kept event is stamped with its time in seconds followed by " s: ".
  EXPECT_NE(status.events.front().find(" s: event 8"), std::string::npos) << status.events.front();
  EXPECT_NE(status.events.back().find(" s: event 19"), std::string::npos) << status.events.back();
  // Show(1, ...) fills only slot 1's graph; slot 0 stays without one.
  EXPECT_TRUE(status.cards[1].graph.has_value());
  EXPECT_FALSE(status.cards[0].graph.has_value());
}

}  // namespace
}  // namespace vcard::test
