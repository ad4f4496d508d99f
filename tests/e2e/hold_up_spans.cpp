/*
 * Works out from measured stalls when something due could go on, how much of a stretch was held up
 * and how long the longest stall was. The constructor sorts the stalls by start; ResumedAfter and
 * Spans need that order for their single pass.
 */
#include "tests/e2e/hold_up_spans.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

namespace e2e {

HoldUps::HoldUps(std::vector<Stall> stalls, double lagMs)
    : lag_(ToDuration(lagMs)), stalls_(std::move(stalls)) {
  std::sort(stalls_.begin(), stalls_.end(),
            [](const Stall& a, const Stall& b) { return a.from < b.from; });
}

HoldUps HoldUps::MachinesOwn() const {
  std::vector<Stall> own;
  std::copy_if(stalls_.begin(), stalls_.end(), std::back_inserter(own),
               [](const Stall& stall) { return !stall.underWine; });
  return HoldUps(std::move(own), Ms(lag_));
}

// Follows stalls that join on to each other. With a lag of 2 ms and a grain of 1 ms, say, due at
// 100, stalls 101-110 and 110.5-120 give 120: the first starts by 102, the second by 111.
Clock::time_point HoldUps::ResumedAfter(Clock::time_point due) const {
  Clock::time_point resumed = due;
  Clock::time_point reach = due + lag_;
  for (const Stall& stall : stalls_) {
    if (stall.from > reach) break;
    if (stall.to > resumed) {
      resumed = stall.to;
      reach = resumed + kGrain;
    }
  }
  return resumed;
}

std::vector<Stall> HoldUps::Spans(double minMs) const {
  std::vector<Stall> spans;
  for (const Stall& stall : stalls_) {
    if (!spans.empty() && stall.from <= spans.back().to + kGrain) {
      spans.back().to = std::max(spans.back().to, stall.to);
    } else {
      spans.push_back(stall);
    }
  }
  // Short spans go only after merging, so that brief stalls in a row count by their joint length.
  std::erase_if(spans, [&](const Stall& span) { return Ms(span.to - span.from) < minMs; });
  return spans;
}

double HoldUps::HeldMs(Clock::time_point from, Clock::time_point to) const {
  double heldMs = 0;
  // Merged spans keep overlaps from counting twice: 0-10 and 5-15 hold 15 ms, not 20.
  for (const Stall& span : Spans(0)) {
    const Clock::time_point start = std::max(span.from, from);
    const Clock::time_point end = std::min(span.to, to);
    if (end > start) heldMs += Ms(end - start);
  }
  return heldMs;
}

double HoldUps::LongestBetween(Clock::time_point from, Clock::time_point to) const {
  double longest = 0;
  for (const Stall& stall : stalls_) {
    if (stall.to > from && stall.from < to) longest = std::max(longest, Ms(stall.to - stall.from));
  }
  return longest;
}

std::string HoldUps::Summary() const {
  double longest = 0;
  for (const Stall& stall : stalls_) longest = std::max(longest, Ms(stall.to - stall.from));
  std::ostringstream text;
  text << "the meters saw " << stalls_.size() << " hold-ups, the longest " << longest << " ms";
  return text.str();
}

}  // namespace e2e
