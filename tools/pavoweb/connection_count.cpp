#include "tools/pavoweb/connection_count.h"

namespace pavoweb {

bool ConnectionCount::Take(const std::string& address) {
  if (all_ >= total_) return false;
  if (!address.empty()) {
    int& n = byAddress_[address];
    if (n >= perAddress_) return false;
    ++n;
  }
  ++all_;
  return true;
}

void ConnectionCount::Give(const std::string& address) {
  --all_;
  if (address.empty()) return;
  auto it = byAddress_.find(address);
  if (it != byAddress_.end() && --it->second <= 0) byAddress_.erase(it);
}

bool ConnectionCount::Move(const std::string& from, const std::string& to) {
  if (from == to) return true;
  Give(from);
  if (Take(to)) return true;
  Take("");  // the place given back a moment ago is still free in all
  return false;
}

int ConnectionCount::Of(const std::string& address) const {
  auto it = byAddress_.find(address);
  return it == byAddress_.end() ? 0 : it->second;
}

}  // namespace pavoweb
