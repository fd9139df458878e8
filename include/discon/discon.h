/*
 * discon.h - the public interface of the baseline wind-turbine controller library.
 *
 * A simulation host loads the library (libdiscon.so, discon.dll) and calls DISCON once per control step with the
 * Bladed-style swap array. The controller's step is fixed at 0.0125 s: every call advances it by exactly one step,
 * whatever time or interval the host writes into the array, so the host must call it every 0.0125 s.
 *
 * Records read (0-based indices into swap): 0 call status (0 first call, -1 last call, anything else an ordinary
 * call), 3 pitch angle of blade 1 [rad], 19 measured generator speed [rad/s]; on a call that reports a problem also
 * 48, the size of the message buffer including its NUL. Records written: 44 collective pitch demand [rad], 46
 * generator torque demand [N m]. No other record is touched. On a set-up call (status 0, or the first call of a
 * process whatever its status) the library reads the parameter file named by infile (a NUL-terminated path); when
 * that set-up fails - the file cannot be opened, reading stopped at a bad line, a parameter the control law needs is
 * missing, or a bound value is one the law cannot work with - it sets *fail to -1 and writes a one-line
 * NUL-terminated reason into message. On any other call, and on a set-up call that went well, a pitch or torque
 * demand that is NaN or infinite as a 32-bit float is reported the same way (the demands are still written).
 * Otherwise fail, outname and message are left untouched. All state is process-wide: one loaded copy of the library
 * serves one turbine, and calls must not overlap.
 */
#ifndef DISCON_DISCON_H
#define DISCON_DISCON_H

#if defined(_WIN32)
#if defined(DISCON_BUILDING_LIBRARY)
#define DISCON_API __declspec(dllexport)
#else
#define DISCON_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define DISCON_API __attribute__((visibility("default")))
#else
#define DISCON_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The controller's only entry point; the platform's default (C) calling convention, undecorated name. */
DISCON_API void DISCON(float* swap, int* fail, const char* infile, char* outname, char* message);

/* Function-pointer type for hosts that find DISCON at run time (dlsym, GetProcAddress). */
typedef void (*DisconFunction)(float* swap, int* fail, const char* infile, char* outname, char* message);

#ifdef __cplusplus
}
#endif

#endif /* DISCON_DISCON_H */
