// The driver module's link to the card service, through the wave services and the real driver
// module: a driver message costs its round trip and allocates nothing; and with a service that
// hangs (stopped with SIGSTOP, as a process blocked on a stalled disk is) one call waits for the
// answer in vain, the calls after it fail at once without reaching the service, and once the
// service goes on the link works again by itself, never taking the late answer for a later call's.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>

#include "support/automated_program.h"
#include "vcard/allocation_count.h"
#include "vcard/card_host.h"
#include "vcard/protocol/card_contract.h"

namespace vcard::test {
namespace {

using namespace win;

class ServiceLinkTest : public CardHost {
 protected:
  void SetUp() override {
    Install(1);
    StartService();
  }
  void TearDown() override {
    if (service_ > 0) kill(service_, SIGCONT);
  }

  // How many requests of a kind the service has received.
  int Received(const char* kind) {
    std::string json;
    if (Vcard({"status", "--json"}, &json) != 0) return -1;
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("received").toObject().value(kind).toInt();
  }
};

TEST_F(ServiceLinkTest, AMessageAllocatesNothing) {
  const HWAVEOUT handle = OpenOut("Zelto Analog Playback 1-2");
  HeapBlock peaks(8);
  ASSERT_EQ(waveOutMessage(handle, WODM_GET_PEAKS, peaks.Address(), 0), MMSYSERR_NOERROR);  // connected
  AllocationCount allocations;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(waveOutMessage(handle, WODM_GET_PEAKS, peaks.Address(), 0), MMSYSERR_NOERROR);
  EXPECT_EQ(allocations.Count(), 0);
}

TEST_F(ServiceLinkTest, CallsFailAtOnceWhileTheServiceHangsAndGoThroughWhenItGoesOn) {
  const HWAVEOUT handle = OpenOut("Zelto Analog Playback 1-2");
  HeapBlock peaks(8);
  ASSERT_EQ(waveOutMessage(handle, WODM_GET_PEAKS, peaks.Address(), 0), MMSYSERR_NOERROR);
  const int peakPolls = Received("WODM_GET_PEAKS");
  const int unknown = Received("unknown message");

  ASSERT_EQ(kill(service_, SIGSTOP), 0);
  // The first call waits for its answer in vain; its late answer will say "not supported".
  EXPECT_EQ(waveOutMessage(handle, 0x4040, 0, 0), MMSYSERR_NODRIVER);
  // The calls after it fail at once: none of them is sent.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(waveOutMessage(handle, WODM_GET_PEAKS, peaks.Address(), 0), MMSYSERR_NODRIVER);
  ASSERT_EQ(kill(service_, SIGCONT), 0);

  // The first call that goes through again gets its own answer, not the late one.
  MMRESULT result = MMSYSERR_NODRIVER;
  EXPECT_TRUE(zelto::test::WaitFor([&] {
    result = waveOutMessage(handle, WODM_GET_PEAKS, peaks.Address(), 0);
    return result != MMSYSERR_NODRIVER;
  }));
  EXPECT_EQ(result, MMSYSERR_NOERROR);
  EXPECT_EQ(Received("unknown message"), unknown + 1);
  EXPECT_EQ(Received("WODM_GET_PEAKS"), peakPolls + 1);
}

}  // namespace
}  // namespace vcard::test
