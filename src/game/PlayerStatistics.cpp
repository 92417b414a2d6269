#include "game/PlayerStatistics.h"

#include "base/GameTick.h"
#include "base/Stream.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

namespace
{
void PutWord(CStream& stream, i32 value)
{
	stream.Write(&value, sizeof(value));
}

void GetWord(CStream& stream, i32& value)
{
	stream.Read(&value, sizeof(value));
}

/** The delay in seconds of @p kind from the values of special update @p special; 0 without a value. The record is
 * looked up at each call, so a database loaded after the limiter was made is seen at once. */
i32 TalkDelay(i32 special, i32 kind)
{
	const CParameterRecord* record = ParameterDatabase.GetRecord(ParameterDatabase.GetSpecialUpdateId(special));
	// The announcement kinds outnumber the values of their record: a kind past the values has no delay.
	return record && kind < record->GetValueCount() ? record->GetWord(kind) : 0;
}

/** The limiter rule over one tick table. */
i32 CanPlay(i32* ticks, i32 kinds, i32 special, i32 kind)
{
	if (kind < 0 || kind >= kinds)
	{
		return 0;
	}
	const i32 now = static_cast<i32>(GameTickCounter);
	const i32 rate = static_cast<i32>(GetTickRate() ? GetTickRate() : 1);
	if ((now - ticks[kind]) / rate < TalkDelay(special, kind))
	{
		return 0;
	}
	ticks[kind] = now;
	return 1;
}

/** Special updates that hold the delays of unit remarks and of player announcements. */
constexpr i32 UnitTalkDelaysSpecial = 13;
constexpr i32 PlayerTalkDelaysSpecial = 14;
} // namespace

void CPlayerStatistics::Assign(const CPlayerStatistics& other)
{
	*this = other;
}

int CPlayerStatistics::Save(CStream& stream) const
{
	for (i32 word : words)
	{
		PutWord(stream, word);
	}
	WriteCountedString(stream, name);
	for (i32 word : {ownerKind, ownerLocal, ownBit, playerIndex, side, colourIndex, money})
	{
		PutWord(stream, word);
	}
	stream.Write(&bannerGuid, sizeof(bannerGuid));
	return stream.status == CStreamBase::eStatusGood ? 1 : 0;
}

int CPlayerStatistics::Load(CStream& stream)
{
	for (i32& word : words)
	{
		GetWord(stream, word);
	}
	ReadCountedString(stream, name);
	for (i32* word : {&ownerKind, &ownerLocal, &ownBit, &playerIndex, &side, &colourIndex, &money})
	{
		GetWord(stream, *word);
	}
	stream.Read(&bannerGuid, sizeof(bannerGuid));
	return stream.status == CStreamBase::eStatusGood ? 1 : 0;
}

CTalkLimiter::CTalkLimiter()
{
	for (i32& tick : unitTicks)
	{
		tick = eNeverPlayed;
	}
	for (i32& tick : playerTicks)
	{
		tick = eNeverPlayed;
	}
}

int CTalkLimiter::Save(CStream& stream)
{
	stream.Write(unitTicks, sizeof(unitTicks));
	stream.Write(playerTicks, sizeof(playerTicks));
	return stream.status == CStreamBase::eStatusGood ? 1 : 0;
}

int CTalkLimiter::Load(CStream& stream)
{
	stream.Read(unitTicks, sizeof(unitTicks));
	stream.Read(playerTicks, sizeof(playerTicks));
	return stream.status == CStreamBase::eStatusGood ? 1 : 0;
}

i32 CTalkLimiter::CanPlayUnitTalk(i32 kind)
{
	return CanPlay(unitTicks, eUnitKinds, UnitTalkDelaysSpecial, kind);
}

i32 CTalkLimiter::CanPlayPlayerTalk(i32 kind)
{
	return CanPlay(playerTicks, ePlayerKinds, PlayerTalkDelaysSpecial, kind);
}
