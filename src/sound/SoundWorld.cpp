// The world's part of the sound update: the map objects around the camera that asked for sounds, and the rain and
// wind of the level in view.
#include "sound/SoundWorld.h"

#include "base/GameMode.h"
#include "base/GameTick.h"
#include "engine/view/EarGains.h"
#include "level/LevelMap.h"
#include "sound/SoundUpdate.h"
#include "world/CellGrid.h"
#include "world/LocalView.h"
#include "world/MapObject.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace
{
/**
 * The last game tick whose one-shot requests the object pass has played. Sound-side only, never part of the game:
 * the pass plays the event bits of an object whose event tick lies after it and up to the present tick, so that an
 * event is heard once however many updates run in a tick (the main loop's updates while the game stands still).
 */
u32 HeardThroughTick = 0;

/** The objects heard in this update (an object listed in several blocks is heard once); sound-side scratch. */
std::unordered_set<const CWorldObject*> HeardObjects;

/** Gains of the object's position (cells, z without its level bits) for the two ears, 0..127 each. */
void ObjectGains(const CWorldObject& object, i32* left, i32* right)
{
	float l = 0.0f;
	float r = 0.0f;
	GetEarGains(static_cast<float>(object.position.x) / 256.0f, static_cast<float>(object.position.y) / 256.0f,
				static_cast<float>(object.position.z & 0x1FFF) / 256.0f, &l, &r);
	*left = static_cast<i32>(l * 127.0f);
	*right = static_cast<i32>(r * 127.0f);
}

/** What @p object asks for in this update: its loops, and its one-shots when they are new since the last pass. The
 * object is only read: the game clears its own event bits (CWorldObject::SetChangeFlagsNow). */
u8 ReadRequest(const CWorldObject& object)
{
	const bool fresh = object.eventTick > HeardThroughTick && object.eventTick <= GameTickCounter;
	return static_cast<u8>(object.changeFlags & (fresh ? 0xFF : 0xF0));
}

/** Plays what the live objects of one block list asked for. Dead entries are passed over and left to the game. */
void HearBlock(const CBlockObjectList& list, i32 viewLevel)
{
	for (i32 i = 0; i < list.count; ++i)
	{
		CWorldObject* object = list.items[i];
		if (!object || !(object->flags & CWorldObject::eFlagAttached))
		{
			continue;
		}
		if (!HeardObjects.insert(object).second)
		{
			continue;
		}
		CMapObject* mapObject = dynamic_cast<CMapObject*>(object);
		if (!mapObject || mapObject->Level() != viewLevel || !mapObject->IsSeenBy(LocalViewMask))
		{
			continue;
		}
		const u8 request = ReadRequest(*object);
		i32 left = 0;
		i32 right = 0;
		ObjectGains(*object, &left, &right);
		if (request)
		{
			PlayObjectSounds(object->soundPack, request, reinterpret_cast<std::uintptr_t>(object), left, right);
		}
		for (i32 p = 0; p < 4; ++p)
		{
			CWorldObject* part = object->GetPart(p);
			if (!part)
			{
				continue;
			}
			const u8 partRequest = ReadRequest(*part);
			if (partRequest)
			{
				PlayObjectSounds(part->soundPack, partRequest, reinterpret_cast<std::uintptr_t>(part), left, right);
			}
		}
	}
}
} // namespace

CSoundArea GetListeningArea(i32 cameraX, i32 cameraY, const CCellRect& level)
{
	CSoundArea area;
	area.firstColumn = std::max(cameraX - 20, level.left) >> 2;
	area.endColumn = std::min(cameraX + 24, level.right) >> 2;
	area.firstRow = std::max(cameraY - 20, level.top) >> 2;
	area.endRow = std::min(cameraY + 24, level.bottom) >> 2;
	// The block grid bounds every area, whatever the rectangle says.
	area.firstColumn = std::clamp(area.firstColumn, 0, BlockGridSize);
	area.endColumn = std::clamp(area.endColumn, area.firstColumn, BlockGridSize);
	area.firstRow = std::clamp(area.firstRow, 0, BlockGridSize);
	area.endRow = std::clamp(area.endRow, area.firstRow, BlockGridSize);
	return area;
}

void PlayWorldSounds()
{
	if (GameMode < eModeCampaign || GameMode > eModeEditor || !EarListener.valid || !CurrentLevel)
	{
		// Nothing is heard: the events of these ticks are over when listening starts again.
		HeardThroughTick = GameTickCounter;
		return;
	}
	const CSoundArea area =
		GetListeningArea(static_cast<i32>(EarListener.x), static_cast<i32>(EarListener.y), CurrentLevelRect);
	const i32 viewLevel = EarListener.tunnels ? 1 : 0;
	// A new game starts its tick counter again: what was heard of the old one says nothing about it.
	if (HeardThroughTick > GameTickCounter)
	{
		HeardThroughTick = GameTickCounter > 0 ? GameTickCounter - 1 : 0;
	}
	HeardObjects.clear();
	u32 rainSum = 0;
	for (i32 bx = area.firstColumn; bx < area.endColumn; ++bx)
	{
		for (i32 by = area.firstRow; by < area.endRow; ++by)
		{
			const i32 block = by * BlockGridSize + bx;
			if (const CBlockObjectList* list = BlockObjectLists[block])
			{
				HearBlock(*list, viewLevel);
			}
			rainSum += 16u * PrecipitationMarks[block];
		}
	}
	const i32 blocks = (area.endColumn - area.firstColumn) * (area.endRow - area.firstRow);
	PlayAmbientLoops(CurrentLevel->weatherKind != 0, rainSum, blocks, CurrentLevel->wind[2]);
	HeardThroughTick = GameTickCounter;
}
