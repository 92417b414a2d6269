/** @file
 * What two machines must share to play one network game, and what a join compares: the program's version and a
 * digest of the data that shapes the game (levels, scripts, parameters). The text travels with a join (CNetContext's
 * join check); a host refuses one whose text differs, and both sides name what differs.
 *
 * User-interface thread.
 */
#pragma once

#include "platform/Types.h"

#include <string>

/** Parts of a join check. */
enum EGameCheckPart : u32
{
	eGameCheckVersion = 0x1,
	eGameCheckData = 0x2,
};

/** This machine's join check: "version V" and "data D" (the digest in hexadecimal) on two lines. The digest is made
 * anew at each call, over the sorted names and the bytes of the registered files of the game's data. */
[[nodiscard]] std::string LocalGameCheck();

/** The check text of @p version and @p digest, as LocalGameCheck writes it. */
[[nodiscard]] std::string MakeGameCheck(const std::string& version, u64 digest);

/** The parts (EGameCheckPart bits) in which the check texts @p a and @p b differ; a text of another form differs in
 * every part. */
[[nodiscard]] u32 GameCheckDifference(const std::string& a, const std::string& b);

/** The line that names the parts @p parts that differ, translated: "another version of the program", "other game
 * data", or both. */
[[nodiscard]] std::string GameCheckDifferenceText(u32 parts);
