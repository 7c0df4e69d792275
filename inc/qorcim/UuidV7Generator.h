// Time-ordered identifiers (UUID version 7) for history nodes.
//
// Layout of the 16 bytes: 48-bit big-endian Unix milliseconds, the version
// nibble 7, a 12-bit counter that orders the ids made within one millisecond
// (started at a random value below 2048 at each new millisecond), the variant
// bits 10, and 62 bits from the operating system's random source.
//
// Within one process the (milliseconds, counter) pair strictly increases, so
// two ids of one process never collide whatever the random source does; the
// random bits keep ids of different processes and machines apart. When more
// than the counter's room is asked for within one millisecond, the generator
// waits for the clock's next millisecond, so an id's time never runs ahead
// of the wall clock (unless the clock was stepped back, when the last time
// used is carried forward instead).
//
// Thread-safe; never throws.
#pragma once

#include "qorcim/Export.h"

#include <boost/uuid/uuid.hpp>

#include <string>

namespace lumivex {

class QORCIM_EXPORT UuidV7Generator {
public:
    // A new id.
    static boost::uuids::uuid next() noexcept;

    // A new id as 36 lower-case characters, 8-4-4-4-12 with hyphens.
    static std::string next_text();
};

}  // namespace lumivex
