#pragma once
// What an object of the test provider was asked to do: every call it receives, in order, with its
// arguments, so a test can check what the component layer sent. The log keeps the latest calls
// only: a connection that lives through a long run (a pooled one lent and returned millions of times)
// must not grow without bound. No test looks that far back.
//
// The calls are kept in a ring that is filled once and then overwritten in place: a call recorded
// over an old one reuses that entry's text and argument storage, so a busy object's log costs no
// allocation and no moving of older entries per call.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane::testing {

struct TTestCall {
  AnsiString Operation;
  std::vector<Variant> Arguments;

  // "Operation" without arguments, else "Operation(a, b)" with the arguments as text.
  AnsiString Text() const;
};

class TTestCallLog {
 public:
  // The log holds the latest this many calls.
  static constexpr std::size_t KeptCalls = 10000;

  // The kept calls, oldest first.
  class TCalls {
   public:
    class const_iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = TTestCall;
      using difference_type = std::ptrdiff_t;
      using pointer = const TTestCall*;
      using reference = const TTestCall&;

      const_iterator() = default;
      const_iterator(const TCalls* calls, std::size_t index) : calls_(calls), index_(index) {}
      reference operator*() const { return (*calls_)[index_]; }
      pointer operator->() const { return &(*calls_)[index_]; }
      const_iterator& operator++() {
        ++index_;
        return *this;
      }
      const_iterator operator++(int) {
        const_iterator before = *this;
        ++index_;
        return before;
      }
      bool operator==(const const_iterator& other) const { return index_ == other.index_; }

     private:
      const TCalls* calls_ = nullptr;
      std::size_t index_ = 0;
    };

    explicit TCalls(const TTestCallLog& log) : log_(log) {}
    std::size_t size() const { return log_.entries_.size(); }
    bool empty() const { return log_.entries_.empty(); }
    const TTestCall& operator[](std::size_t index) const {
      const std::size_t at = log_.oldest_ + index;
      return log_.entries_[at < size() ? at : at - size()];
    }
    const TTestCall& front() const { return (*this)[0]; }
    const TTestCall& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

   private:
    const TTestCallLog& log_;
  };

  void Record(std::string_view operation, std::initializer_list<Variant> arguments = {});
  void Record(std::string_view operation, const std::vector<Variant>& arguments);
  void Clear() {
    entries_.clear();
    oldest_ = 0;
    dropped_ = 0;
  }
  // The oldest calls dropped to keep the log bounded.
  std::size_t Dropped() const { return dropped_; }

  TCalls Calls() const { return TCalls(*this); }
  // The calls as text, in order.
  std::vector<AnsiString> Texts() const;
  // Only the calls of one operation, as text.
  std::vector<AnsiString> Texts(const AnsiString& operation) const;
  Integer Count(const AnsiString& operation) const;

 private:
  // The entry the next call is written to.
  TTestCall& NextEntry();

  // Up to KeptCalls entries; once full, the oldest is at `oldest_` and is the next overwritten.
  std::vector<TTestCall> entries_;
  std::size_t oldest_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace tervane::testing
