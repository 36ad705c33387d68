/*
 * Installs a host of virtual cards with vcard, runs the card service over it and reads the
 * session's graph by parsing pw-cli's node listing into a name-to-id map. Serve sets cards before
 * StartService waits for each card's zelto_cardN_dsp node, and TearDown drops the service before
 * the session goes.
 */
#include "sound/card_graph_session.h"

#include <sstream>

#include "support/automated_program.h"

namespace sound {

using namespace std::chrono_literals;

void CardGraphTest::TearDown() {
  service.reset();  // before the session goes
  PipeWireTest::TearDown();
}

int CardGraphTest::Vcard(const std::vector<std::string>& args, std::string* output) {
  return output ? zelto::test::RunProgram("vcard", args, output) : zelto::test::RunProgram("vcard", args);
}

void CardGraphTest::Serve(int count) {
  cards = count;
  ASSERT_EQ(Vcard({"install", "--cards", std::to_string(cards)}), 0);
  StartService();
}

void CardGraphTest::StartService() {
  service = std::make_unique<zelto::test::RunningCardService>();
  ASSERT_TRUE(service->Started());
  for (int card = 1; card <= cards; ++card) {
    ASSERT_TRUE(WaitForNode("zelto_card" + std::to_string(card) + "_dsp", true)) << Diagnosis();
  }
}

void CardGraphTest::StopService() { service.reset(); }

std::map<std::string, std::uint32_t> CardGraphTest::NodeIds() const {
  std::string listing;
  session->RunTool({"pw-cli", "ls", "Node"}, &listing);
  std::map<std::string, std::uint32_t> nodes;
  std::istringstream lines(listing);
  std::uint32_t id = 0;
  for (std::string line; std::getline(lines, line);) {
    // One block per node: its "id N, type ..." line, then its properties.
    if (const auto at = line.find("id "); at != std::string::npos && line.find(", type ") != std::string::npos) {
      // at + 3 skips "id ", and stoul stops at the comma, so "id 42, type PipeWire:Interface:Node"
      // gives 42; that id stays for the property lines after it.
      id = static_cast<std::uint32_t>(std::stoul(line.substr(at + 3)));
    } else if (line.find("node.name = ") != std::string::npos) {
      const auto first = line.find('"'), last = line.rfind('"');
      // The name is the text between the first and last quote; a name listed twice keeps the later
      // block's id.
      if (first != std::string::npos && last > first) nodes[line.substr(first + 1, last - first - 1)] = id;
    }
  }
  return nodes;
}

bool CardGraphTest::WaitForNode(const std::string& name, bool present) const {
  // Each poll runs pw-cli afresh through NodeIds, for at most 20 seconds.
  return zelto::test::WaitFor([&] { return NodeIds().count(name) == (present ? 1u : 0u); }, 20s);
}

std::string CardGraphTest::Diagnosis() {
  std::string status;
  Vcard({"status"}, &status);
  return status + session->LogTail();
}

}  // namespace sound
