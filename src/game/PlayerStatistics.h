/** @file
 * `CPlayerStatistics`, the 83-word record of what a player did on one level, and `CTalkLimiter`, which keeps the
 * same voice message from being repeated too often.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "base/Serializable.h"
#include "platform/Types.h"

class CStream;

/** @p value + @p amount held to the signed 32-bit range: money and its counters saturate rather than wrap. */
inline i32 SaturatingAdd(i32 value, i64 amount)
{
	const i64 sum = static_cast<i64>(value) + amount;
	return static_cast<i32>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
}

/**
 * The statistics of a player on one level: counters kept during play (words 0..67) and the figures a snapshot adds at
 * the end of a mission (words 68..82). The end-of-mission screen shows it and the mission results keep it. A plain
 * record; the counters are never checked for overflow.
 *
 * Stored form (little-endian): words 0..70 as i32, the name (u32 length and the bytes), words 72..78 as i32, then
 * the 16 bytes of the banner GUID.
 */
struct CPlayerStatistics
{
	/** Word numbers of the counters. */
	enum : i32
	{
		eIncomeTotal = 0,         ///< every gain of money
		eIncomeProduced = 1,      ///< money produced by buildings, the money console command
		eIncomeGifts = 2,         ///< scripts, gifts received, the money transporter, pick-ups
		eSpentTotal = 4,          ///< every spending
		eSpentResearch = 8,       ///< research
		eSpentOnBuildings = 10,   ///< part exchanges on buildings
		eSpentOnUnits = 11,       ///< part exchanges on units
		eSpentGifts = 13,         ///< gifts to allies
		eBuildingsBuilt = 15,     ///< buildings put up
		eBuildingsLost = 16,      ///< buildings lost
		eModulesBuilt = 17,       ///< modules put up
		eModulesLost = 18,        ///< modules lost
		ePartUpgrades = 19,       ///< part upgrades
		eResearchDone = 20,       ///< research completed
		eUnitsGained = 21,        ///< units gained with kind 0 or 1
		eUnitsGainedKind2 = 22,   ///< units gained with kind 2
		eUnitsGainedKind3 = 23,   ///< units gained with kind 3
		eUnitsLost = 24,          ///< units lost (removal reason 0)
		eUnitsRemoved1 = 25,      ///< units removed with reason 1
		eUnitsRemoved2 = 26,      ///< units removed with reason 2
		eBuildingsDestroyed = 27, ///< 16 words: buildings of player p destroyed by this player, at 27 + p
		eUnitsDestroyed = 43,     ///< 16 words: units of player p destroyed, at 43 + p
		eUnitsByExperience = 59,  ///< 9 words: units by experience level 0..8
		eScore = 68,
		eBuildingsDestroyedSum = 69,
		eUnitsDestroyedSum = 70,
		eCounterWords = 71, ///< words 0..70 are counters
	};

	i32 words[eCounterWords] = {}; ///< the counters, by word number
	CCountedString name;           ///< word 71: the player's name at the snapshot
	i32 ownerKind = 0;             ///< word 72: 1 human, 2 computer
	i32 ownerLocal = 0;            ///< word 73: the owner's local flag
	i32 ownBit = 0;                ///< word 74
	i32 playerIndex = 0;           ///< word 75
	i32 side = 0;                  ///< word 76
	i32 colourIndex = 0;           ///< word 77
	i32 money = 0;                 ///< word 78: money at the snapshot
	GUID bannerGuid = {};          ///< words 79..82

	/** Adds @p amount to word @p word; a word outside the counters changes nothing. */
	void Add(i32 word, i64 amount)
	{
		if (word >= 0 && word < eCounterWords)
		{
			words[word] = SaturatingAdd(words[word], amount);
		}
	}
	/** Copies @p other with a new reference to its name. */
	void Assign(const CPlayerStatistics& other);
	/** Writes the stored form; 1 while the stream is good. */
	[[nodiscard]] int Save(CStream& stream) const;
	/** Reads the stored form; 1 while the stream is good. */
	[[nodiscard]] int Load(CStream& stream);
};

/**
 * Throttles voice messages per kind: 7 kinds of unit remarks and 24 kinds of player announcements, each with a
 * minimum number of seconds between two plays, read from the definition records of special updates 13 and 14. A kind
 * without a delay value (the record is missing or shorter than the kinds) has delay 0.
 *
 * Stored form: the 7 unit ticks, then the 24 player ticks, as i32.
 */
class CTalkLimiter : public CSerializable
{
public:
	static constexpr i32 eUnitKinds = 7;
	static constexpr i32 ePlayerKinds = 24;
	/** Tick of a kind that never played: far enough in the past for every delay. */
	static constexpr i32 eNeverPlayed = -10000;

	CTalkLimiter();

	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/** 1 (and the kind's tick set to now) when unit remark @p kind may play now, else 0; 0 for a kind outside 0..6. */
	i32 CanPlayUnitTalk(i32 kind);
	/** The same for player announcement @p kind 0..23. */
	i32 CanPlayPlayerTalk(i32 kind);

	i32 unitTicks[eUnitKinds];     ///< game tick of the last play per unit remark kind
	i32 playerTicks[ePlayerKinds]; ///< the same per announcement kind
};
