// Fido addresses for test tables, written as numbers.
#ifndef FENWA_TESTING_MAKE_ADDRESS_H_
#define FENWA_TESTING_MAKE_ADDRESS_H_

#include <cstdint>

#include "config.h"

inline FidoAddress address(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                           std::uint16_t point = 0) {
  FidoAddress a;
  a.zone = zone;
  a.net = net;
  a.node = node;
  a.point = point;
  return a;
}

#endif  // FENWA_TESTING_MAKE_ADDRESS_H_
