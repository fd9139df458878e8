#pragma once

// For the pieces of one model step: inlined into the step whatever the compiler's size heuristics say, so that the
// step's values stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define DISCON_ALWAYS_INLINE __attribute__((always_inline))
#else
#define DISCON_ALWAYS_INLINE
#endif

// For a function that a whole-program optimiser would merge into its caller at a loss.
#if defined(__GNUC__) || defined(__clang__)
#define DISCON_NEVER_INLINE __attribute__((noinline))
#else
#define DISCON_NEVER_INLINE
#endif
