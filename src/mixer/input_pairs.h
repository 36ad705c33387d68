#pragma once
// The card's state records of its analog input pairs, as the analog input window (the two sources)
// and the input monitor window (play mute and monitor mode) both write them: one model that the
// control window makes and hands to both windows, so that neither reaches into the other. It holds
// the driver-shared block into which the card answers WIDM_GET_PAIR_STATE, the records the windows
// wrote, and the listeners told when a window changed a pair on the card.
//
// The block is the analog input window's: that window allocates it when it is created and frees it
// when it is destroyed, like every other block of a window. While no block is allocated, records
// read as zero and a stored record goes nowhere (the input window reads every record from the card
// when it is shown).
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "mixer/pair_state.h"
#include "mixer/shared_block.h"

namespace mixer {

class TInputPairs {
 public:
  TInputPairs() = default;
  TInputPairs(const TInputPairs&) = delete;
  TInputPairs& operator=(const TInputPairs&) = delete;

  // The analog input window's creation and destruction. Without the heap the block stays empty
  // (address 0, records read as zero).
  void AllocateBlock();
  void FreeBlock();

  // The record of pair p (0-based across cards) as last read from the card or written by a window.
  TPairState Record(int pair) const;
  // Keeps a record that a window is about to send to the card, or sent.
  void Store(int pair, const TPairState& record);
  // Where the card answers WIDM_GET_PAIR_STATE for pair p (0 while no block is allocated).
  win::DWORD Address(int pair) const;
  const TSharedBlock& Block() const { return block_; }

  // A window that shows something of a pair's card state listens (TPairListening) for the changes
  // the other window makes.
  using TListener = std::function<void(int pair)>;
  // Tells every listener except `by` that `by` changed pair p on the card.
  void Changed(int pair, const void* by) const;

 private:
  friend class TPairListening;
  TSharedBlock block_;
  std::vector<std::pair<const void*, TListener>> listeners_;
};

// Listening to the pairs for the lifetime of this object: a window holds one as a member, so that
// it stops listening however its life ends (also when its construction fails half-way). Changes
// that `owner` itself reports are not told to it.
class TPairListening {
 public:
  TPairListening(TInputPairs& pairs, const void* owner, TInputPairs::TListener listener);
  ~TPairListening();
  TPairListening(const TPairListening&) = delete;
  TPairListening& operator=(const TPairListening&) = delete;

 private:
  TInputPairs& pairs_;
  const void* owner_;
};

}  // namespace mixer
