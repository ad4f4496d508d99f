// Announcements of a fast-changing state, paced, on a virtual clock.

#include <gtest/gtest.h>

#include <vector>

#include "ui/change_pacer.h"

namespace {

using namespace std::chrono_literals;
using Clock = ui::ChangePacer::Clock;

// Runs changes at the given times (ms from 0) through a pacer of 250 ms,
// announcing as a desktop would (at once, or when due), and returns the
// times of the announcements, in ms.
std::vector<long> Announcements(const std::vector<long>& changes, long until) {
  ui::ChangePacer pacer(250ms);
  const Clock::time_point zero{};
  std::vector<long> said;
  const auto at = [&](long ms) { return zero + std::chrono::milliseconds(ms); };
  std::size_t next = 0;
  for (long now = 0; now <= until; ++now) {
    if (const auto due = pacer.Due(); due && *due <= at(now)) {
      pacer.Announced(at(now));
      said.push_back(now);
    }
    for (; next < changes.size() && changes[next] == now; ++next) {
      if (pacer.Changed(at(now))) {
        pacer.Announced(at(now));
        said.push_back(now);
      }
    }
  }
  return said;
}

TEST(ChangePacer, AnnouncesAChangeAfterAQuietSpellAtOnce) {
  EXPECT_EQ(Announcements({0, 301, 602}, 1000), (std::vector<long>{0, 301, 602}));
}

TEST(ChangePacer, AnnouncesAFastBeatAtMostOncePerIntervalAndItsLastStateAlways) {
  std::vector<long> everyMillisecond;
  for (long t = 0; t < 1000; ++t) everyMillisecond.push_back(t);
  const std::vector<long> said = Announcements(everyMillisecond, 2000);
  // At once, then at the end of each interval; the changes after the last
  // announcement of the beat (at 750) are announced when it ends.
  EXPECT_EQ(said, (std::vector<long>{0, 250, 500, 750, 1000}));
}

TEST(ChangePacer, ASecondChangeSoonAfterTheFirstIsAnnouncedWhenTheIntervalEnds) {
  EXPECT_EQ(Announcements({0, 10}, 1000), (std::vector<long>{0, 250}));
  EXPECT_EQ(Announcements({0, 10, 20}, 1000), (std::vector<long>{0, 250}));
}

}  // namespace
