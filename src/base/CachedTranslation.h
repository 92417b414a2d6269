/** @file
 * Translated texts kept in a cache of their own: the caller holds one string per text and looks it up only until
 * the language has a translation for it.
 */
#pragma once

class CCountedString;

/** @p cache, translated from @p key when it is still empty; the caches live until the program ends. */
const CCountedString& CachedTranslation(CCountedString& cache, const char* key);
