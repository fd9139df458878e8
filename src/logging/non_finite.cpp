/*
 * Gives the shared constants their values at run time; until initNonFinite has run, all three read
 * as plain zero.
 */
#include "logging/non_finite.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace discon {

double doubleInf = 0.0;
double doubleNaN = 0.0;
float floatNaN = 0.0F;

void initNonFinite()
{
    doubleNaN = std::bit_cast<double>(std::uint64_t{0xfff8000000000000U});
    floatNaN = std::bit_cast<float>(std::uint32_t{0xffc00000U});
    doubleInf = std::numeric_limits<double>::infinity();
}

}  // namespace discon
