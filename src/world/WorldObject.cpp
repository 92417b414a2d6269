#include "world/WorldObject.h"

#include "base/CountedString.h"
#include "base/GameTick.h"
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "world/LevelFile.h"
#include "world/LevelMapQueries.h"
#include "world/LevelTable.h"
#include "world/LoadedCarrier.h"
#include "world/ModelCache.h"
#include "world/ModelPart.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/SoundPack.h"

#include <cstring>

CClassRegistration CWorldObject::classRegistration(0x0, sizeof(CWorldObject), CreateRegisteredObject<CWorldObject>);

namespace
{
/** Longest carrier chain that the world position and direction follow (only damaged data makes a longer one). */
constexpr i32 MaxCarrierChain = 16;

/** The level map whose origin positions are relative to in level-file mode, or null. */
CLevelMap* LevelFileMap()
{
	return GetLevelMapInSlot(GetLevelFileSlot());
}
} // namespace

CWorldObject::~CWorldObject()
{
	if (soundPack)
	{
		soundPack->Release();
		soundPack = nullptr;
	}
	ReleaseModel(model);
	model = nullptr;
}

int CWorldObject::Load(CStream& stream)
{
	if (!CSharedObject::Load(stream))
	{
		return 0;
	}
	i32 id = -1;
	ReadDefinitionRef(stream, id);
	definitionId = id;
	definition = id >= 0 ? GetDefinitionRecord(id) : nullptr;
	if (!definition)
	{
		return 0;
	}
	if (!TakeDefinitionResources())
	{
		return 0;
	}
	stream.Read(&changeFlags, sizeof(changeFlags));
	stream.Read(&eventTick, sizeof(eventTick));
	stream.Read(&activityTick, sizeof(activityTick));
	ReadPosition(stream, position);
	stream.Read(&direction, sizeof(direction)).Read(&pitch, sizeof(pitch)).Read(&roll, sizeof(roll));
	stream.Read(&scale, sizeof(scale));
	// The carrier is not counted: it stands only when it holds this object among its parts or cargo.
	CWorldObject* claimed = nullptr;
	CObjectArchive::ReadUncountedRef(stream, claimed);
	AcceptLoadedCarrier(stream, *this, claimed, HoldsAsPartOrCargo, false);
	stream.Read(animation, sizeof(animation));
	stream.Read(&light, sizeof(light));
	stream.Read(&snowCover, sizeof(snowCover));
	return 1;
}

int CWorldObject::Save(CStream& stream)
{
	if (!CSharedObject::Save(stream))
	{
		return 0;
	}
	WriteDefinitionRef(stream, definitionId);
	stream.Write(&changeFlags, sizeof(changeFlags));
	stream.Write(&eventTick, sizeof(eventTick));
	stream.Write(&activityTick, sizeof(activityTick));
	WritePosition(stream, position);
	stream.Write(&direction, sizeof(direction)).Write(&pitch, sizeof(pitch)).Write(&roll, sizeof(roll));
	stream.Write(&scale, sizeof(scale));
	CObjectArchive::WriteRef(stream, carrier);
	stream.Write(animation, sizeof(animation));
	stream.Write(&light, sizeof(light));
	stream.Write(&snowCover, sizeof(snowCover));
	return 1;
}

void CWorldObject::ClearAttached()
{
	if (carrier)
	{
		carrier->DetachPart(this, -1);
	}
	ReleaseModel(model);
	model = nullptr;
	CSharedObject::ClearAttached();
	flags &= ~static_cast<u32>(eFlagAttached | eFlagInitialised);
}

void CWorldObject::SetChangeFlagsNow(u8 bits)
{
	// The event bits are the events of the tick in eventTick: those of an earlier tick are over. The game drops them
	// here rather than leaving it to the sound, which only reads the world, so that the state is the same on a
	// machine with sound and on one without.
	if (eventTick != GameTickCounter)
	{
		changeFlags &= 0xF0;
	}
	changeFlags |= bits;
	eventTick = GameTickCounter;
}

void CWorldObject::SetChangeFlags(u8 bits)
{
	changeFlags |= bits;
	activityTick = GameTickCounter;
}

void CWorldObject::Kill(i32 damage, i32 damageFlags)
{
	OnDestroyed();
	Destroy(damage, damageFlags);
}

void CWorldObject::GetWorldPosition(CPosition& out)
{
	// Own position, or the outermost carrier's position plus each carrier's mount offset of what it carries.
	CWorldObject* chain[MaxCarrierChain];
	i32 length = 0;
	CWorldObject* object = this;
	while (object->carrier && length < MaxCarrierChain)
	{
		chain[length++] = object;
		object = object->carrier;
	}
	out = object->position;
	while (length > 0)
	{
		CWorldObject* mounted = chain[--length];
		CPosition offset;
		mounted->carrier->GetPartMountOffset(mounted, offset);
		out.x = static_cast<u16>(out.x + offset.x);
		out.y = static_cast<u16>(out.y + offset.y);
		out.z = static_cast<u16>(out.z + offset.z);
	}
}

void CWorldObject::GetWorldDirection(u8& out)
{
	u8 sum = direction;
	const CWorldObject* object = this;
	for (i32 step = 0; object->carrier && step < MaxCarrierChain; ++step)
	{
		object = object->carrier;
		sum = static_cast<u8>(sum + object->direction);
	}
	out = sum;
}

CWorldObject* CWorldObject::CreateObjectForDefinition(i32 id)
{
	const CParameterRecord* record = id >= 0 ? GetDefinitionRecord(id) : nullptr;
	if (!record)
	{
		return nullptr;
	}
	CWorldObject* object = CreateWorldObject(static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)));
	if (!object)
	{
		return nullptr;
	}
	if (!object->InitFromDefinition(id))
	{
		object->Release();
		return nullptr;
	}
	return object;
}

int CWorldObject::ReadDefinitionRef(CStream& stream, i32& id)
{
	CCountedString name;
	ReadCountedString(stream, name);
	id = stream.status == CStreamBase::eStatusGood && !name.IsEmpty()
			 ? ParameterDatabase.FindRecordIdByName(name.Text())
			 : -1;
	return 1;
}

int CWorldObject::WriteDefinitionRef(CStream& stream, i32 id)
{
	const char* name = id >= 0 ? GetDefinitionName(id) : nullptr;
	const u32 length = name ? static_cast<u32>(std::strlen(name)) : 0;
	stream.Write(&length, sizeof(length));
	if (length != 0)
	{
		stream.Write(name, length);
	}
	return 1;
}

int CWorldObject::ReadDefinitionRefArray(CStream& stream, CDynArray<i32>& ids)
{
	u32 count = 0;
	stream.Read(&count, sizeof(count));
	ids.SetSize(0, -1, 1);
	if (stream.status != CStreamBase::eStatusGood)
	{
		return 0;
	}
	// Every reference takes at least its 4-byte length: a count beyond what the stream holds is damaged.
	const u32 remaining = stream.Remaining();
	if (remaining != 0xFFFFFFFFu)
	{
		if (count > remaining / 4)
		{
			stream.status = CStreamBase::eStatusBadData;
			return 0;
		}
		ids.SetSize(static_cast<i32>(count), -1, 1);
		for (u32 i = 0; i < count; ++i)
		{
			ReadDefinitionRef(stream, ids.items[i]);
		}
	}
	else
	{
		// The length is not known (compressed data): grow only with the references that arrive.
		for (u32 i = 0; i < count && stream.status == CStreamBase::eStatusGood; ++i)
		{
			i32 id = -1;
			ReadDefinitionRef(stream, id);
			ids.Add(id);
		}
	}
	if (stream.status != CStreamBase::eStatusGood)
	{
		ids.SetSize(0, -1, 1);
		return 0;
	}
	return 1;
}

int CWorldObject::WriteDefinitionRefArray(CStream& stream, const CDynArray<i32>& ids)
{
	const u32 count = static_cast<u32>(ids.count);
	stream.Write(&count, sizeof(count));
	for (i32 id : ids)
	{
		WriteDefinitionRef(stream, id);
	}
	return 1;
}

CObjectOwner* (*LevelFileOwnerSource)(i32 player, i32 slot) = nullptr;

namespace
{
/** Reads a level-player reference into @p owner (see ReadOwnerRef); false when its holder keeps what it had. */
bool ReadOwner(CStream& stream, CObjectOwner*& owner)
{
	if (!IsLevelFileMode())
	{
		// Level-players belong to their players: a unit's link to one is not counted.
		CObjectArchive::ReadUncountedRef(stream, owner);
		return true;
	}
	i32 index = -1;
	stream.Read(&index, sizeof(index));
	const bool named = stream.status == CStreamBase::eStatusGood && LevelFileOwnerSource;
	owner = named ? LevelFileOwnerSource(index, GetLevelFileSlot()) : nullptr;
	return owner != nullptr;
}
} // namespace

int CWorldObject::ReadOwnerRef(CStream& stream, CObjectOwner*& ref)
{
	CObjectOwner* owner = nullptr;
	if (ReadOwner(stream, owner))
	{
		ref = owner;
	}
	return 1;
}

int CWorldObject::ReadLevelPlayerRef(CStream& stream, CLevelPlayer*& ref)
{
	CObjectOwner* owner = nullptr;
	if (ReadOwner(stream, owner))
	{
		ref = LevelPlayerOf(owner);
	}
	return 1;
}

int CWorldObject::WriteLevelPlayerRef(CStream& stream, CObjectOwner* levelPlayer)
{
	if (!IsLevelFileMode())
	{
		CObjectArchive::WriteRef(stream, levelPlayer);
		return 1;
	}
	const i32 index = levelPlayer ? levelPlayer->playerNumber : -1;
	stream.Write(&index, sizeof(index));
	return levelPlayer ? 1 : 0;
}

int CWorldObject::ReadPosition(CStream& stream, CPosition& value)
{
	stream.Read(&value.x, sizeof(value.x)).Read(&value.y, sizeof(value.y)).Read(&value.z, sizeof(value.z));
	if (!IsLevelFileMode())
	{
		return 1;
	}
	const CLevelMap* map = LevelFileMap();
	if (!map)
	{
		return 0;
	}
	const CCellRect cells = LevelMapCells(*map);
	value.x = static_cast<u16>(value.x + cells.left * 256);
	value.y = static_cast<u16>(value.y + cells.top * 256);
	return 1;
}

int CWorldObject::WritePosition(CStream& stream, const CPosition& value)
{
	CPosition stored = value;
	int result = 1;
	if (IsLevelFileMode())
	{
		if (const CLevelMap* map = LevelFileMap())
		{
			const CCellRect cells = LevelMapCells(*map);
			stored.x = static_cast<u16>(value.x - cells.left * 256);
			stored.y = static_cast<u16>(value.y - cells.top * 256);
		}
		else
		{
			result = 0;
		}
	}
	stream.Write(&stored.x, sizeof(stored.x)).Write(&stored.y, sizeof(stored.y)).Write(&stored.z, sizeof(stored.z));
	return result;
}
