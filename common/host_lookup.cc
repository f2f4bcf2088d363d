/*
 * Bounds the system's lookup in time: a literal address answers at once, and a name is resolved on
 * a detached thread while the caller waits on a condition variable for at most the given time. The
 * thread and the waiter share one Pending through a shared pointer. The results are then written
 * one way and duplicates dropped.
 */
#include "host_lookup.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the thread of one lookup leaves for the run; shared, as a lookup
// given up outlives the wait for it.
struct Pending {
  // Guards the other fields; Finished is what the wait tests.
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  bool Found = false;
  std::vector<std::string> Addresses;
};

}  // namespace

HostLookup look_up_host(const std::string& host, int milliseconds,
                        std::vector<std::string>* addresses) {
  addresses->clear();
  std::string literal;
  if (normal_ip_address(host, &literal)) {
    addresses->push_back(literal);
    return HostLookup::kFound;
  }
  auto pending = std::make_shared<Pending>();
  // The thread holds its own share of Pending and a copy of |host|, so both outlive a caller that
  // has given up and returned.
  std::thread([pending, host] {
    std::vector<std::string> found;
    const bool ok = platform::resolve_host(host, &found);
    const std::lock_guard<std::mutex> hold(pending->Lock);
    pending->Found = ok;
    pending->Addresses = std::move(found);
    pending->Finished = true;
    pending->Done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(pending->Lock);
  // The predicate covers spurious wakeups and a thread that finished before the wait began; false
  // means the time ran out.
  if (!pending->Done.wait_for(hold, std::chrono::milliseconds(milliseconds),
                              [&] { return pending->Finished; }))
    return HostLookup::kTimedOut;
  if (!pending->Found) return HostLookup::kNotFound;
  for (const std::string& address : pending->Addresses) {
    std::string normal;
    if (normal_ip_address(address, &normal) &&
        std::find(addresses->begin(), addresses->end(), normal) == addresses->end())
      addresses->push_back(normal);
  }
  // A successful lookup that yields no usable address counts as not found.
  return addresses->empty() ? HostLookup::kNotFound : HostLookup::kFound;
}
