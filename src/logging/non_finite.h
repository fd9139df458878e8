#pragma once

namespace discon {

// Process-wide non-finite constants, set by initNonFinite and read by the data-logging code.
extern double doubleInf;
extern double doubleNaN;  // quiet NaN, sign bit set: 0xfff8000000000000
extern float floatNaN;    // quiet NaN, sign bit set: 0xffc00000

void initNonFinite();

}  // namespace discon
