/** @file
 * The player profile record: what belongs to one user rather than one game (kind, name, lobby account name, the
 * profile's folder, the predefined unit designs of each race, the videos seen), and the current profile. The profile
 * files that hold it are read and written by the program (app/PlayerProfile.h); the screens, dialogs and the content
 * exchange read the current one.
 *
 * Threading: main thread under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Profile kinds. */
enum EProfileKind : i32
{
	eProfileRIR = 0,
	eProfileED = 1,
	eProfileLC = 2,
	eProfileSkirmishNetwork = 3,
	eProfileEditor = -1,
	eProfileNone = static_cast<i32>(0x80000000),
};

/** One predefined design as the profile stores it: definitions by record name (empty for none). */
struct SStoredDesign
{
	i32 number = -1;
	std::string chassis;
	i32 flags = 0;
	i32 totalTime = 0;
	i32 totalCost = 0;
	i32 shieldLevel = -1;
	GUID scriptGuid = {};
	std::string parts[8]; ///< per slot the part, then the sub-part
	std::string name;

	bool operator==(const SStoredDesign&) const = default;
};

/** The current profile. */
struct SPlayerProfile
{
	i32 kind = eProfileNone;
	CCountedString name;
	CCountedString lobbyUserName; ///< the lobby fills it at log-on; the password is never kept here
	CCountedString folder;        ///< the profile file's path up to and including the last backslash
	std::vector<SStoredDesign> designs[3];
	std::vector<std::string> seenVideos; ///< in the order first shown
};
/** The current profile (kind eProfileNone until one is selected). */
extern SPlayerProfile CurrentProfile;
