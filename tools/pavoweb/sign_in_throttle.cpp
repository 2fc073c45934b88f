#include "tools/pavoweb/sign_in_throttle.h"

#include <algorithm>
#include <vector>

namespace pavoweb {
namespace {

constexpr int kFreeFailures = 2;
constexpr auto kLongestWait = std::chrono::minutes(5);
constexpr size_t kMostEntries = 16384;  // names or addresses counted at most

}  // namespace

SignInThrottle::Clock::duration SignInThrottle::WaitAfter(
    const Failures& f, Clock::time_point now) {
  if (f.count <= kFreeFailures) return Clock::duration::zero();
  const int doublings = std::min(f.count - kFreeFailures - 1, 20);
  const Clock::duration wait =
      std::min<Clock::duration>(std::chrono::seconds(1LL << doublings), kLongestWait);
  return std::max(Clock::duration::zero(), f.last + wait - now);
}

SignInThrottle::Clock::duration SignInThrottle::Wait(
    const std::string& name, const std::string& address, Clock::time_point now) const {
  Clock::duration wait = Clock::duration::zero();
  if (auto it = byAddress_.find(address); it != byAddress_.end()) wait = WaitAfter(it->second, now);
  if (auto it = byName_.find(name); !name.empty() && it != byName_.end())
    wait = std::max(wait, WaitAfter(it->second, now));
  return wait;
}

void SignInThrottle::Failed(
    const std::string& name, const std::string& address, Clock::time_point now) {
  Forget(byAddress_, now);
  Forget(byName_, now);
  for (auto* table : {&byAddress_, &byName_}) {
    const std::string& key = table == &byAddress_ ? address : name;
    if (key.empty()) continue;
    Failures& f = (*table)[key];
    ++f.count;
    f.last = now;
  }
}

void SignInThrottle::Succeeded(const std::string& name, const std::string& address) {
  byName_.erase(name);
  byAddress_.erase(address);
}

// Runs when the table is full: the counts past the longest wait go, and while more than half
// remain (a crowd of addresses), the older half, so the next sweep is far off.
void SignInThrottle::Forget(std::map<std::string, Failures>& table, Clock::time_point now) {
  if (table.size() < kMostEntries) return;
  std::erase_if(table, [&](const auto& entry) { return now - entry.second.last > kLongestWait; });
  if (table.size() < kMostEntries / 2) return;
  std::vector<Clock::time_point> times;
  for (const auto& entry : table) times.push_back(entry.second.last);
  auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  const Clock::time_point cut = *middle;
  std::erase_if(table, [&](const auto& entry) { return entry.second.last < cut; });
  if (table.size() >= kMostEntries / 2) table.clear();  // all of one moment
}

}  // namespace pavoweb
