#pragma once
// The kept answers of inherited lookups up "PARENTCLASS" chains, for one key, and the walk that
// fills them. A load asks every section some 35 inherited values while reading the description
// and some six inherited images while filling its caches, and a chain may be as long as the skin
// has sections: walking each chain anew per question would cost the square of the depth, so each
// section's answer is kept and a later walk stops at the first section answered before.
//
// A walk starts at a section and asks each section on its way for its own answer until one has
// it; it ends without an answer at the end of the chain or at a section it already passed (a
// loop). Every section it passed takes the walk's answer, which is what a walk started there
// finds: its chain is the rest of this one, and a loop back to it had no answer either.
//
// The chain tells of a node (a section as the caller names it):
//   std::size_t Slot(node)         one number per section, from 0 (for the loop check and the answers)
//   std::optional<T> Own(node)     the section's own answer
//   std::optional<Node> Parent(node)  the next section up, none where the chain ends

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tervane {

template <class T>
class TacChainAnswers {
 public:
  // `keep` false walks without reading or keeping answers, for a start the slots do not stand
  // for. `startOwnAsked`: the caller already asked the start for its own answer and it had none.
  template <class Node, class Chain>
  std::optional<T> Walk(Node node, const Chain& chain, bool keep = true, bool startOwnAsked = false) {
    passed_.clear();
    std::optional<T> result;
    bool ownAsked = startOwnAsked;
    while (true) {
      const std::size_t slot = chain.Slot(node);
      if (slot >= answers_.size()) answers_.resize(slot + 1);
      TAnswer& answer = answers_[slot];
      if (answer.Walking) break;
      if (keep && answer.Known) {
        result = answer.Value;
        break;
      }
      if (!ownAsked) result = chain.Own(node);
      ownAsked = false;
      if (result) {
        if (keep) {
          answer.Known = true;
          answer.Value = result;
        }
        break;
      }
      answer.Walking = true;
      passed_.push_back(slot);
      std::optional<Node> parent = chain.Parent(node);
      if (!parent) break;
      node = std::move(*parent);
    }
    for (const std::size_t slot : passed_) {
      TAnswer& answer = answers_[slot];
      answer.Walking = false;
      if (keep) {
        answer.Known = true;
        answer.Value = result;
      }
    }
    return result;
  }

 private:
  struct TAnswer {
    bool Known = false;
    bool Walking = false;  // on the chain of the walk under way
    std::optional<T> Value;
  };
  std::vector<TAnswer> answers_;
  std::vector<std::size_t> passed_;
};

}  // namespace tervane
