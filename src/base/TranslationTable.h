/** @file
 * The translation table: the texts of the installed language, by key, read from `Language\language.lan`.
 */
#pragma once

#include "base/CountedString.h"
#include "base/HashMap.h"
#include "platform/Types.h"

class CStream;

/** First word of a `.lan` body: the bytes "LAN" and a zero. */
constexpr u32 LanguageFileMagic = 0x004E414C;
/** The one version of the `.lan` body that is read. */
constexpr u32 LanguageFileVersion = 1;
/** The data-file name of the language file. */
constexpr const char* LanguageFileName = "Language\\language.lan";

/**
 * Map from text keys such as `translateMenuGameMain` to the texts shown to the player. Keys are compared and hashed
 * without regard to case and keep the spelling of their first insertion. A key that is looked up and missing becomes
 * its own text and is added, so the next look-up finds it; entries are never removed.
 *
 * Threading: filled on the main thread before the game thread exists; later look-ups (which may add entries) run
 * under the world lock.
 */
class CTranslationTable : public CNameMap<CCountedString>
{
public:
	/** Buckets of the table as built; the session start-up gives it eSessionBuckets before the file is loaded. */
	static constexpr u32 eInitialBuckets = 17;
	static constexpr u32 eSessionBuckets = 1511;

	CTranslationTable() : CNameMap<CCountedString>(eInitialBuckets) {}

	/**
	 * Reads a `.lan` body: magic, version 1, a count, then count pairs of counted strings (key, text); a later pair
	 * replaces the text of an earlier key in any case. Answers 0, reading no pair, when the magic or the version is
	 * wrong, else 1. Reading stops at the first pair that the stream cannot deliver whole; the pairs before it stay.
	 */
	int ReadLanguageFile(CStream& stream);

	/**
	 * The text of @p key, added as its own text when missing. The pointer stays valid while the entry keeps this
	 * text (for the rest of the run, since texts are only replaced while the file is read).
	 */
	const char* Translate(const char* key);

	/**
	 * Sets @p out to the text of @p key, sharing the table's string; a missing key is added as its own text and
	 * @p out gets a private copy of the key. Answers 1 when the key was present, 0 when it was added.
	 */
	int TranslateToString(CCountedString& out, const char* key);
};

/** Builds the global translation table, empty with eInitialBuckets buckets; a table built before is destroyed. */
void CreateTranslationTable();

/** Destroys the global table; when its look-up is the translation callback, the initial callback comes back. */
void DestroyTranslationTable();

/** The global translation table, or null. */
CTranslationTable* GetTranslationTable();

/**
 * Installs TranslateToString as the translation callback, then reads LanguageFileName through the file system into
 * the global table (ReadLanguageFile). Answers 1 when the file was read, 0 when there is no table, the file is
 * missing or its magic or version is wrong (the table then stays as it was, and keys show as themselves).
 */
int LoadLanguageFile();

/** ReadLanguageFile on the global table; 0 without one. */
int ReadLanguageFile(CStream& stream);

/** Translate on the global table; without one, the key itself. */
const char* Translate(const char* key);

/**
 * The translation callback: TranslateToString on the global table. Without a table, @p out gets a copy of the key
 * and the answer is 0.
 */
int TranslateToString(CCountedString& out, const char* key);
