// Failed sign-ins slow down further attempts, counted apart for each name and each address:
// from the third failure in a row on, the next attempt is checked only 2^(failures - 3) seconds
// after the last failure (1, 2, 4 ... at most 5 minutes); an attempt before then is refused
// unchecked. A success clears the name's count and the address's. Names are counted only when
// the class list holds them, and counts older than the longest wait are forgotten, so the
// tables stay small whatever is sent.
#pragma once
#include <chrono>
#include <map>
#include <string>

namespace pavoweb {

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the attempt must still wait; zero: it may be checked now. An empty name is none.
  Clock::duration Wait(
      const std::string& name, const std::string& address, Clock::time_point now) const;
  void Failed(const std::string& name, const std::string& address, Clock::time_point now);
  void Succeeded(const std::string& name, const std::string& address);

 private:
  struct Failures {
    int count = 0;
    Clock::time_point last;
  };
  static Clock::duration WaitAfter(const Failures& f, Clock::time_point now);
  void Forget(std::map<std::string, Failures>& table, Clock::time_point now);

  std::map<std::string, Failures> byName_, byAddress_;
};

}  // namespace pavoweb
