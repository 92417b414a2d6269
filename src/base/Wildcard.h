/** @file
 * The program's own pattern test for data-file names.
 */
#pragma once

/**
 * Tests a data-file name against a pattern. 1 when @p text matches @p pattern, else 0.
 *
 * - "\" and "/" are the same separator character; other characters compare without regard to the case of ASCII
 *   letters.
 * - "?" matches one character that is not a separator (never the end of the text).
 * - "*" matches any run of characters within one path component; when it is followed by a separator or by "?" it
 *   may extend over separators.
 * - ">" matches any run of characters across components. At the end of a pattern it matches everything; before a
 *   letter it looks for that letter with its case (the one case-sensitive comparison).
 * - A run of "*" and ">" counts as ">" when it starts or ends with ">".
 *
 * Both texts are zero-terminated; neither may be null. Recursion depth grows with the number of wildcard runs in the
 * pattern, not with the text. Pure function, thread-safe.
 */
int MatchWildcard(const char* text, const char* pattern);
