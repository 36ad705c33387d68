#pragma once
// The card service in a private PipeWire session, for the tests of how the card's nodes stand in
// the desktop's graph (other cards plugged and unplugged, where the outputs are heard): a host of
// some cards, the service started and restarted as the session's login would, and the graph read
// with the session's own tools.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/host_programs.h"
#include "support/pipewire_session.h"

namespace sound {

class CardGraphTest : public zelto::test::PipeWireTest {
 protected:
  void TearDown() override;

  // `vcard ARGS...` on the test's host: its exit status, its standard output in *output.
  int Vcard(const std::vector<std::string>& args, std::string* output = nullptr);
  // Lays out `cards` cards and starts the service (`vcard start`), waiting for every card's
  // processing node.
  void Serve(int cards);
  void StartService();
  void StopService();
  // node.name -> global id of every node in the graph.
  std::map<std::string, std::uint32_t> NodeIds() const;
  // Waits (bounded) until the graph has, or has not, a node of that name.
  bool WaitForNode(const std::string& name, bool present) const;
  // `vcard status` and the session's logs, for failure messages.
  std::string Diagnosis();

  int cards = 0;
  std::unique_ptr<zelto::test::RunningCardService> service;
};

}  // namespace sound
