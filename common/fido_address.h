// FidoNet addresses as text, and which of the node's own addresses answers
// a caller.  A node may answer for several networks (zones); a reply goes
// out from its address in the caller's network, so that the caller's
// tosser and routing take it as the node's own.
#ifndef FENWA_COMMON_FIDO_ADDRESS_H_
#define FENWA_COMMON_FIDO_ADDRESS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "config.h"

// "zone:net/node[.point][@domain]", each number 0 to 65535.  False when the
// text is anything else.
bool parse_fido_address(std::string_view text, FidoAddress* address);

// One part of an address, the whole of |text|: a decimal number from 0 to
// 65535.  Address masks take their parts with it, so that a mask part and
// an address part are the same numbers.
bool parse_address_part(std::string_view text, std::uint16_t* part);

// The own address a reply to |caller| comes from: the first of |main| and
// then |further| in the caller's zone and net, else the first in its zone,
// else |main|.
FidoAddress own_address_for(const FidoAddress& caller, const FidoAddress& main,
                            const std::vector<FidoAddress>& further);

// Whether |address| is |main| or one of |further|, point included.
bool is_own_address(const FidoAddress& address, const FidoAddress& main,
                    const std::vector<FidoAddress>& further);

#endif  // FENWA_COMMON_FIDO_ADDRESS_H_
