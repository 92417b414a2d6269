/** @file
 * The behaviours of the original C runtime that stored data and saved games depend on, reproduced exactly so that
 * they do not change with the host's C library or the process locale.
 *
 * - Character classes are those of the "C" locale. Characters may be handed in as signed 8-bit values
 *   (-128..-1 for the bytes 0x80..0xFF), as the program does when it passes a plain `char`.
 * - The pseudo-random generator is the runtime's linear congruential one; each thread has its own state, seeded
 *   with 1 until the thread calls CrtSrand (the multithreaded runtime keeps it per thread).
 * - Number parsing follows the runtime's rules in the "C" locale with a 32-bit `long`: CrtStrtol saturates at
 *   -2147483648 / 2147483647, CrtStrtoul at 4294967295.
 *
 * All functions are thread-safe.
 */
#pragma once

#include "platform/Types.h"

/** The runtime's space flag, the non-zero value CrtIsSpace gives for a white-space character. */
constexpr int CrtSpaceFlag = 0x08;

/**
 * `tolower` in the "C" locale: 'A'..'Z' become 'a'..'z'; every other value, negative ones included, comes back
 * unchanged. So a signed byte 0xC4 (-60) stays -60: only ASCII letters fold.
 */
int CrtToLower(int c);

/**
 * `isspace` in the "C" locale: CrtSpaceFlag for tab, line feed, vertical tab, form feed, carriage return and
 * blank (9..13 and 32); 0 for everything else, including EOF (-1), the signed bytes -128..-1 and 128..255.
 */
int CrtIsSpace(int c);

/** `srand`: seeds the calling thread's generator. */
void CrtSrand(u32 seed);

/**
 * `rand`: state = state * 214013 + 2531011 (mod 2^32); the result is bits 16..30 of the new state, 0..32767.
 */
int CrtRand();

/** The largest value CrtRand gives (RAND_MAX). */
constexpr int CrtRandMax = 0x7FFF;

/**
 * `strtol` with a 32-bit result in the "C" locale.
 * Skips leading white space (CrtIsSpace), takes an optional sign, then digits of @p base (2..36; 0 picks 16 after
 * "0x"/"0X", 8 after a leading "0", else 10). Out of range values saturate and set errno to ERANGE. When no digit
 * is read, the result is 0 and *end is @p text. Note the runtime's own reading of a bare prefix: "0x" followed by
 * no hexadecimal digit reads no number at all (*end is @p text), where some libraries read the "0".
 * @param end if not null, receives the position after the number.
 * @param base 0 or 2..36; any other base reads nothing.
 */
i32 CrtStrtol(const char* text, const char** end, int base);

/**
 * `strtoul` with a 32-bit result in the "C" locale: as CrtStrtol, but overflow gives 4294967295 (and ERANGE), and a
 * leading '-' negates the result in unsigned arithmetic ("-1" reads 4294967295; an overflowing "-" number reads 1,
 * as the runtime computes it).
 */
u32 CrtStrtoul(const char* text, const char** end, int base);

/**
 * `strtod` in the "C" locale: independent of the process locale, the decimal point is always '.'.
 * Reads white space, an optional sign, decimal digits with an optional '.' fraction, and an optional exponent
 * introduced by 'e', 'E', 'd' or 'D' (the runtime accepts the last two as well) with an optional sign. An exponent
 * marker not followed by a digit is not part of the number. Hexadecimal, "inf" and "nan" forms are not numbers.
 * No digit read: 0 and *end is @p text. Overflow gives +/-HUGE_VAL, underflow 0, both with errno ERANGE.
 * The result is correctly rounded.
 */
double CrtStrtod(const char* text, const char** end);
