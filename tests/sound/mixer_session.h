#pragma once
// The real thing, for the sound tests: a private PipeWire session, the card service on a one-card
// host (its nodes in the session's graph; CardSoundTest), and the mixer manager driven through its
// automation channel (MixerSoundTest). Faders are set where the window's own scale labels stand,
// as the live window draws them.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/automated_program.h"
#include "support/host_programs.h"
#include "support/pipewire_session.h"
#include "support/sound_probe.h"

namespace sound {

// Node names of card 1 (the card's slot 0).
inline const std::string kPlay12 = "zelto_card1_play_12";
inline const std::string kRec12 = "zelto_card1_rec_12";
inline const std::string kRec34 = "zelto_card1_rec_34";
inline const std::string kInputs = "zelto_card1_inputs";    // line 1-8, mic 1-8, CD L/R, S/PDIF L/R
inline const std::string kOutputs = "zelto_card1_outputs";  // analog out 1-8, S/PDIF out L/R
inline constexpr int kInputJacks = 20;
inline constexpr int kOutputJacks = 10;
inline constexpr int kLineJack = 0;   // + input 0..7
inline constexpr int kMicJack = 8;    // + input 0..7
inline constexpr int kCdLeftJack = 16;
inline constexpr int kCdRightJack = 17;

// A private session and the card service with card 1, its nodes in the graph and their ports
// configured; the card as installed (every fader at 0 dB, nothing muted).
class CardSoundTest : public zelto::test::PipeWireTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Waits (bounded) until card 1's nodes are in the graph with their ports configured.
  ::testing::AssertionResult CardNodesReady(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // `vcard status` as text, for failure messages.
  std::string ServiceStatus();

  std::unique_ptr<zelto::test::RunningCardService> service;
};

// The card as CardSoundTest has it, and the mixer manager with its control window open.
class MixerSoundTest : public CardSoundTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Checks a box of the control window, which opens that mixer window.
  void OpenWindow(const char* box, const char* window);
  void Click(const char* window, const QString& control);
  void SetPosition(const char* window, const QString& fader, int position);
  QJsonObject Control(const char* window, const QString& name);
  // The fader position that the scale label `text` right of the fader's column marks: the position
  // whose knob centre stands level with the label's centre (as the live window lays them out).
  int ScalePosition(const char* window, const QString& fader, const QString& text);

  std::unique_ptr<zelto::test::AutomatedProgram> manager;
};

}  // namespace sound
