/** @file
 * `CMusicController`: the music of a game in progress, embedded in the game controller. So far its saved words and
 * the pack choice; the track choice comes with the music itself.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"

/** The controller's music state. Game thread. */
class CMusicController : public CFlaggedSerializable
{
public:
	/** The flags word, then the ten saved words in declaration order; 1 while the stream is good. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/** Switches to the pack of race @p n (1..3): a new pack starts from nothing played. */
	void SetMusicPack(i32 n);
	/** The per-tick check; filled in with the music. */
	void Tick() {}

	i32 pack = 0;
	i32 currentIndex = 0;
	i32 currentList = 0;
	i32 lastIndex[3] = {};
	i32 repeatCount = 0;
	u32 battleFlag = 0;
	i32 lastBattleTick = 0;
	i32 checkCountdown = 0;
	i32 playing = 0; ///< not saved
};
