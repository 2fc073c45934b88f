// The open page connections (WebSockets not among them), counted per client address and in
// all, so that one address cannot take every place: a place is taken when a connection is
// accepted and given back when it ends. A connection from the trusted reverse proxy is counted
// under the address the proxy forwards, once its request head has told it; until then it is
// counted only in all (under the empty address).
#pragma once
#include <map>
#include <string>

namespace pavoweb {

class ConnectionCount {
 public:
  ConnectionCount(int perAddress, int total) : perAddress_(perAddress), total_(total) {}

  // One more connection from the address; false (nothing counted) when it or all are full.
  bool Take(const std::string& address);
  void Give(const std::string& address);
  // The connection counted under from counted under to instead; false when to is full, and
  // then it is counted under the empty address.
  bool Move(const std::string& from, const std::string& to);

  int Of(const std::string& address) const;
  int Total() const { return all_; }

 private:
  int perAddress_, total_;
  int all_ = 0;
  std::map<std::string, int> byAddress_;
};

}  // namespace pavoweb
