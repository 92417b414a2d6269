/*
 * Keeps an object's place on the map consistent with the block lists, the per-block player counts
 * and masks, and the markers that stand for it in neighbouring blocks. Nearly every change of
 * place goes through SetPosition, which leaves the old block while the old position still holds,
 * lets the base class store the new one and then enters the new block. PlaceAtCell and
 * RemoveFromMap wrap it and also deal with the object id table. Hits run from Hit or
 * HitByLaserWall into HitBySplash, which ends in Kill or a rate-limited damage effect. The
 * remaining virtual methods are neutral answers for derived classes to replace.
 */
#include "world/MapObject.h"

#include "base/GameTick.h"
#include "base/ObjectArchive.h"
#include "base/StoredValues.h"
#include "base/Stream.h"
#include "world/CellGrid.h"
#include "world/CellMarker.h"
#include "world/ClassIds.h"
#include "world/EffectSpawner.h"
#include "world/Footprint.h"
#include "world/LoadedCarrier.h"
#include "world/ModelPart.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"

CClassRegistration CMapObject::classRegistration(0x1, sizeof(CMapObject), CreateRegisteredObject<CMapObject>);

const u32* SearchStampSources[2] = {nullptr, nullptr};

namespace
{
/** The offset of anchor point @p anchor of the object's model, for its direction, added to its position. */
void AnchorPoint(const CMapObject& object, i32 anchor, CPosition& out)
{
	out = object.position;
	CShortTriple offset{};
	GetSlotPosition(object.model, anchor, object.direction, offset);
	// An x offset of 0x8000 means there is no such anchor point; the answer is then the plain
	// position. Otherwise the 16-bit sums wrap, which is what makes negative offsets work: 0x1280
	// plus -16 (0xFFF0) gives 0x1270.
	if (static_cast<u16>(offset.x) != 0x8000)
	{
		out.x = static_cast<u16>(out.x + offset.x);
		out.y = static_cast<u16>(out.y + offset.y);
		out.z = static_cast<u16>(out.z + offset.z);
	}
}

/** Takes the marker out of a slot: carrier null, attached bit cleared, the slot's reference released. */
void DropMarker(CCellMarker*& slot)
{
	CCellMarker* marker = slot;
	// The slot is emptied before the release, so code that the release sets off cannot find the
	// marker through it. The carrier and the attached bit are cleared because a marker that is
	// still in a block list outlives this reference.
	slot = nullptr;
	if (marker)
	{
		marker->carrier = nullptr;
		marker->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
		marker->Release();
	}
}
} // namespace

CMapObject::~CMapObject()
{
	DropMarker(cellMarkers[2]);
	DropMarker(cellMarkers[1]);
	DropMarker(cellMarkers[0]);
}

i32 CMapObject::DefinitionWord(i32 index, i32 fallback) const
{
	return definition ? definition->GetWord(index) : fallback;
}

i32 CMapObject::GroundFitMode() const
{
	return DefinitionWord(eWordGroundFitMode, 0);
}

// ---- Save record ----

int CMapObject::Save(CStream& stream)
{
	if (!CWorldObject::Save(stream))
	{
		return 0;
	}
	// The order and sizes of these writes are the record format; Load has to read them in the same
	// sequence.
	stream.Write(&hitPoints, sizeof(hitPoints)).Write(&maxHitPoints, sizeof(maxHitPoints));
	for (CCellMarker* marker : cellMarkers)
	{
		CObjectArchive::WriteRef(stream, marker);
	}
	// Stamp 0 follows the frames this machine has drawn, which neither a peer nor a reload shares: its slot is kept
	// and written as 0, so that the saved world does not depend on what was drawn.
	const u32 stamps[2] = {0, searchStamps[1]};
	stream.Write(stamps, sizeof(stamps)).Write(&singleCell, sizeof(singleCell));
	stream.Write(&visibilityMask, sizeof(visibilityMask)).Write(&lastDamageEffectTick, sizeof(lastDamageEffectTick));
	stream.Write(&stepCounter, sizeof(stepCounter));
	return 1;
}

int CMapObject::Load(CStream& stream)
{
	// Markers read inside may name this object as their carrier before its slots hold them.
	const CHolderLoadScope holding(*this, stream);
	if (!CWorldObject::Load(stream))
	{
		return 0;
	}
	stream.Read(&hitPoints, sizeof(hitPoints)).Read(&maxHitPoints, sizeof(maxHitPoints));
	for (CCellMarker*& slot : cellMarkers)
	{
		DropMarker(slot);
		CCellMarker* loaded = nullptr;
		CObjectArchive::ReadRef(stream, loaded);
		slot = loaded; // the reference the archive handed out is the slot's
	}
	stream.Read(searchStamps, sizeof(searchStamps)).Read(&singleCell, sizeof(singleCell));
	searchStamps[0] = 0; // not seen in any frame of this machine (older saves hold the saving machine's frame)
	stream.Read(&visibilityMask, sizeof(visibilityMask)).Read(&lastDamageEffectTick, sizeof(lastDamageEffectTick));
	stream.Read(&stepCounter, sizeof(stepCounter));
	// A flag word: any other value is bad data.
	if (singleCell != 0 && singleCell != 1 && stream.status == CStreamBase::eStatusGood)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	return 1;
}

// ---- Life cycle ----

void CMapObject::ClearAttached()
{
	DetachCellMarker(-1);
	CWorldObject::ClearAttached();
}

int CMapObject::InitFromDefinition(i32 id)
{
	if (!CWorldObject::InitFromDefinition(id))
	{
		return 0;
	}
	DetachCellMarker(-1);
	singleCell = 1;
	hitPoints = maxHitPoints = static_cast<u16>(DefinitionWord(eWordHitPoints, 0) & 0xFFFF);
	lastDamageEffectTick = 0;
	visibilityMask = 0xFFFF;
	return 1;
}

i32 CMapObject::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	// A cell is 256 units wide and a level 8192 units of z. Cell 5 on level 1 gives x = 1408 and z
	// = 8192, and CellX() reads 1408 >> 8 = 5 back.
	CPosition where;
	where.x = static_cast<u16>((cellX * 256 + 128) & 0xFFFF);
	where.y = static_cast<u16>((cellY * 256 + 128) & 0xFFFF);
	where.z = static_cast<u16>(level << 13);
	const i32 result = SetPosition(where, static_cast<u8>(newDirection), 0, 0, mode);
	// An active's RegisterId counts its presence, which a loaded object needs; the object placed here was counted
	// when it came onto the grid (or stays counted when it was on it), so a second count is taken back.
	const i32 index = PresenceIndex();
	const i32 block = BlockIndexOfCell(CellX(), CellY());
	// Read after SetPosition, so it includes the entry just made. If that entry raised the count
	// from 2 to 3 and RegisterId makes it 4, RemovePresence brings it back to 3. A RegisterId that
	// counts nothing, or a count already stopped at 255, leaves no difference and nothing is taken
	// back.
	const u8 before = index >= 0 ? BlockPlayerCounts[block][index] : 0;
	RegisterId();
	if (index >= 0 && (flags & eFlagOnGrid) && BlockPlayerCounts[block][index] > before)
	{
		RemovePresence();
	}
	return result;
}

i32 CMapObject::PlaceOnMap(i32 cellX, i32 cellY, i32 level, i32 newDirection)
{
	PlaceAtCell(cellX, cellY, level, newDirection, 3);
	return 1;
}

void CMapObject::RemoveFromMap(i32 mode)
{
	// The id table and the grid give up their hold on the object below, so this reference keeps it
	// alive until the last step.
	AddRef();
	DetachCellMarker(-1);
	// The entry goes only if it still names this object, since another object may have been
	// entered under the same id. Modes other than 0 leave the entry in place.
	if (mode == 0 && HasObjectId() && objectId != -1 && GetObjectIdEntry(objectId) == this)
	{
		RemoveObjectId(objectId);
	}
	if (flags & eFlagOnGrid)
	{
		// Flag 2 alone takes the object off the grid where it stands: the markers, block list
		// entry and presence go, and the on-grid flag is cleared.
		SetPosition(position, direction, pitch, roll, 2);
	}
	CWorldObject::RemoveFromMap(mode);
	Release();
}

// ---- Points ----

void CMapObject::GetTargetPoint(i32 index, CPosition& out)
{
	AnchorPoint(*this, 24 + index, out);
}

CPosition& CMapObject::GetTopPosition(CPosition& out)
{
	out = position;
	out.z = static_cast<u16>(out.z + (model ? model->BoxHeights[0] : 0));
	return out;
}

i32 CMapObject::GetNearestTargetPoint(const CPosition&, CPosition& out)
{
	AnchorPoint(*this, 24, out);
	return 0;
}

i32 CMapObject::GetNearestEffectPoint(const CPosition&, CPosition& out)
{
	AnchorPoint(*this, 28, out);
	return 0;
}

void CMapObject::GetEffectPoint(i32 index, CPosition& out)
{
	AnchorPoint(*this, 28 + index, out);
}

i32 CMapObject::GetTopHeight()
{
	return position.z + 2 * (model ? model->BoxHeights[0] : 0);
}

// ---- Searches ----

CWorldObject* CMapObject::GetLiveObject()
{
	return (flags & eFlagAttached) ? this : nullptr;
}

CWorldObject* CMapObject::MarkVisited(i32 searchIndex)
{
	if (!(flags & eFlagAttached) || searchIndex < 0 || searchIndex > 1)
	{
		return nullptr;
	}
	const u32 stamp = SearchStampSources[searchIndex] ? *SearchStampSources[searchIndex] : 0;
	// With the source at 7 and 6 stored, the first call stores 7 and answers the object; a second
	// call at 7 answers null.
	if (searchStamps[searchIndex] == stamp)
	{
		return nullptr;
	}
	searchStamps[searchIndex] = stamp;
	return this;
}

// ---- The grid ----

i32 CMapObject::PresenceIndex()
{
	if (CObjectOwner* owner = GetObjectOwner())
	{
		const i32 index = owner->playerNumber;
		// An owner whose number is outside 0 to 15 gives no presence at all; it does not fall back
		// to the neutral index.
		return index >= 0 && index < 16 ? index : -1;
	}
	return HasPresenceMark() ? 15 : -1;
}

i32 CMapObject::AddPresence()
{
	const i32 index = PresenceIndex();
	if (index < 0)
	{
		return 0;
	}
	// A block is 4 cells of 256 units, hence the shift by 10: x = 5000 and y = 2100 give column 4
	// of row 2.
	const i32 block = (position.y >> 10) * BlockGridSize + (position.x >> 10);
	u8& count = BlockPlayerCounts[block][index];
	// The count stops at 255 instead of wrapping to 0, which would contradict the mask bit set
	// below.
	if (count < 255)
	{
		++count;
	}
	BlockPlayerMasks[block] = static_cast<u16>(BlockPlayerMasks[block] | (1u << index));
	return block;
}

void CMapObject::RemovePresence()
{
	// The index and block are worked out afresh from the present owner and position, so this must
	// run before either changes, or another block's or player's count is lowered.
	const i32 index = PresenceIndex();
	if (index < 0)
	{
		return;
	}
	const i32 block = (position.y >> 10) * BlockGridSize + (position.x >> 10);
	u8& count = BlockPlayerCounts[block][index];
	if (count > 0)
	{
		--count;
	}
	if (count == 0)
	{
		BlockPlayerMasks[block] = static_cast<u16>(BlockPlayerMasks[block] & ~(1u << index));
	}
}

void CMapObject::EnterBlock()
{
	(void)AddToBlockObjectList(this, -1, -1);
	AddPresence();
}

void CMapObject::LeaveBlock()
{
	(void)RemoveFromBlockObjectList(this, -1, -1);
	RemovePresence();
}

i32 CMapObject::SetPosition(const CPosition& newPosition, u8 newDirection, u8 newPitch, u8 newRoll, i32 positionFlags)
{
	// Bit 1 has no effect on an object that is not on the grid, so flags 3 serve both a first
	// placement and a move.
	bool takeOff = (positionFlags & 2) && (flags & eFlagOnGrid);
	bool putOn = (positionFlags & 1) != 0;
	if (takeOff)
	{
		AddRef();
	}
	// takeOff may be cleared below, so this remembers that a reference was taken and has to be
	// released.
	const bool held = takeOff;
	// Must be compared before the base class overwrites the position. Moving x from 1000 to 1023
	// stays in block 0; 1024 is block 1.
	const bool sameBlock = (newPosition.x >> 10) == (position.x >> 10) && (newPosition.y >> 10) == (position.y >> 10);
	if (singleCell)
	{
		if (takeOff)
		{
			if (putOn && sameBlock)
			{
				// Within one block the list entry and the count stay right, so neither is touched,
				// and with both flags false the on-grid flag also stays set.
				takeOff = putOn = false;
			}
			else
			{
				LeaveBlock();
			}
		}
		(void)CWorldObject::SetPosition(newPosition, newDirection, newPitch, newRoll, positionFlags);
		if (putOn)
		{
			EnterBlock();
		}
	}
	else
	{
		// There is no same-block shortcut here: a turn or a step inside the block can change which
		// neighbours the footprint reaches. When the object goes back on the grid its markers are
		// kept for now and sorted out below.
		if (takeOff)
		{
			if (!putOn)
			{
				DetachCellMarker(-1);
			}
			LeaveBlock();
		}
		(void)CWorldObject::SetPosition(newPosition, newDirection, newPitch, newRoll, positionFlags);
		if (putOn)
		{
			EnterBlock();
			const i32 blockX = position.x >> 10;
			const i32 blockY = position.y >> 10;
			// One bit for each neighbouring block the footprint reaches. Markers that already
			// stand in such a block clear its bit; the bits left over need new markers.
			u8 spill = GetFootprintSpillBits(GetFootprintMask(direction), CellX(), CellY());
			for (i32 slot = 0; slot < 3; ++slot)
			{
				CCellMarker* marker = cellMarkers[slot];
				if (!marker)
				{
					continue;
				}
				const i32 dx = (marker->position.x >> 10) - blockX;
				const i32 dy = (marker->position.y >> 10) - blockY;
				const u8 bit = GetSpillBit(dx, dy);
				// A second marker in the same block finds its bit already cleared and is detached,
				// so each neighbour keeps at most one.
				if (bit != 0 && (spill & bit))
				{
					spill = static_cast<u8>(spill & ~bit); // the marker still stands where it is needed
				}
				else
				{
					DetachCellMarker(slot);
				}
			}
			for (u32 bit = 0x01; bit <= 0x80; bit <<= 1)
			{
				if (!(spill & bit))
				{
					continue;
				}
				i32 dx = 0, dy = 0;
				GetSpillOffset(static_cast<u8>(bit), dx, dy);
				const i32 neighbourX = blockX + dx;
				const i32 neighbourY = blockY + dy;
				// A footprint that reaches past the grid's edge gets no marker there.
				if (neighbourX >= 0 && neighbourX < BlockGridSize && neighbourY >= 0 && neighbourY < BlockGridSize)
				{
					// The marker goes to the first cell of the neighbouring block: block 3 starts
					// at cell 12.
					AddCellMarker(neighbourX * 4, neighbourY * 4, Level());
				}
			}
		}
	}
	if (takeOff || putOn)
	{
		flags = putOn ? (flags | eFlagOnGrid) : (flags & ~static_cast<u32>(eFlagOnGrid));
	}
	if (held)
	{
		Release();
	}
	return 1;
}

i32 CMapObject::AddCellMarker(i32 x, i32 y, i32 level)
{
	CCellMarker** slot = nullptr;
	for (CCellMarker*& candidate : cellMarkers)
	{
		if (!candidate)
		{
			slot = &candidate;
			break;
		}
	}
	if (!slot)
	{
		return 0;
	}
	CCellMarker* marker = new CCellMarker;
	*slot = marker; // the construction reference is the slot's
	// On failure the slot is emptied again, which releases the construction reference, so no
	// half-attached marker stays behind.
	if (!marker->AttachToObject(this))
	{
		DropMarker(*slot);
		return 0;
	}
	marker->PlaceAtCell(x, y, level, 0, 1);
	return 1;
}

i32 CMapObject::DetachCellMarker(i32 index)
{
	if (index == -1)
	{
		for (CCellMarker*& slot : cellMarkers)
		{
			DropMarker(slot);
		}
	}
	else if (index >= 0 && index < 3)
	{
		DropMarker(cellMarkers[index]);
	}
	return 1;
}

i32 CMapObject::DetachCellMarkerObject(CCellMarker* marker, i32 index)
{
	// A valid index decides alone: that slot is emptied whichever marker it holds. Any other index
	// leads to the search by pointer.
	if (index >= 0 && index < 3)
	{
		DropMarker(cellMarkers[index]);
		return 1;
	}
	for (CCellMarker*& slot : cellMarkers)
	{
		// The null test keeps a null argument from matching an empty slot.
		if (marker && slot == marker)
		{
			DropMarker(slot);
			break;
		}
	}
	return 1;
}

// ---- Damage ----

i32 CMapObject::Hit(CWorldObject* source, const CPosition& hitPosition, i32 pointIndex, i32 amount, i32 damageFlags,
					i32* result, i32 flag)
{
	if (result)
	{
		*result = 0;
	}
	// A hit without a source counts as flight type 0 and goes on to do damage.
	const i32 flightType = source ? source->GetFlightType() : 0;
	if (flag && flightType == 1)
	{
		stepCounter = 0;
	}
	if (flightType == 12)
	{
		return 0;
	}
	return HitBySplash(hitPosition, pointIndex, amount, damageFlags);
}

i32 CMapObject::HitBySplash(const CPosition& hitPosition, i32 pointIndex, i32 amount, i32 damageFlags)
{
	// Bit 0 of the flags bypasses armour, which is otherwise a percentage taken off. Armour 30
	// turns 50 into 70 * 50 / 100 = 35; the division drops fractions, so an amount of 1 does 0.
	const i32 damage = (damageFlags & 1) ? amount : (100 - DefinitionWord(eWordArmour, 0)) * amount / 100;
	hitPoints = static_cast<u16>(hitPoints - damage);
	// The subtraction wraps in 16 bits and the signed view shows it: 20 - 35 is stored as 65521,
	// read as -15. This relies on hit points staying below 32768.
	if (static_cast<i16>(hitPoints) <= 0)
	{
		// Zeroed before Kill, so that whatever it runs does not read the wrapped value.
		hitPoints = 0;
		Kill(0, damageFlags);
		return 1;
	}
	// The effect needs hit points strictly below half, 49 of 100 for example, and more than 100
	// ticks since the last one, so rapid hits do not each start an effect.
	if (hitPoints < (maxHitPoints >> 1) && DefinitionWord(eWordDamageEffect, -1) != -1 &&
		GameTickCounter > lastDamageEffectTick + 100)
	{
		lastDamageEffectTick = GameTickCounter;
		ShowDamageEffect(hitPosition, pointIndex);
	}
	return 0;
}

i32 CMapObject::HitByLaserWall(i32 amount)
{
	// Flag 4 leaves bit 0 clear, so armour still reduces this damage.
	return HitBySplash(position, 0, amount, 4);
}

void CMapObject::ShowDamageEffect(const CPosition& hitPosition, i32 pointIndex)
{
	if (EffectSpawner.damageEffect)
	{
		EffectSpawner.damageEffect(this, DefinitionWord(eWordDamageEffect, -1), hitPosition, pointIndex);
	}
}

// ---- Object ids ----

void CMapObject::RegisterId()
{
	TakeObjectId();
}

void CMapObject::AfterLevelsPlaced() {}

i32 CMapObject::TakeObjectId()
{
	if (!HasObjectId())
	{
		return -1;
	}
	// An id once given is kept, so placing the object again enters the same number and does not
	// advance the counter.
	if (objectId == -1)
	{
		objectId = static_cast<i32>(NextObjectId++);
	}
	// Entering again keeps the single entry: the table's reference moves to this object.
	EnterObjectId(objectId, this);
	return objectId;
}

// ---- Operations with plain answers ----

i32 CMapObject::ReservedQuery(i32)
{
	return 0;
}
u8 CMapObject::GetMoveState()
{
	return 0;
}
u8 CMapObject::GetRoleFlags()
{
	return 0;
}
i32 CMapObject::IsSelected()
{
	return 0;
}
i32 CMapObject::QueryDrawFlag()
{
	return 1;
}
i32 CMapObject::HasObjectId()
{
	return 1;
}
i32 CMapObject::IsHittable()
{
	return 1;
}
void CMapObject::StepVisibility(i32) {}
void CMapObject::UpdateMinimapMark(i32) {}
u16 CMapObject::IsVisibleTo(u16 mask)
{
	// Nonzero when at least one of the asked players sees the object: mask 0x0005 against
	// visibility 0x0004 gives 0x0004.
	return static_cast<u16>(mask & visibilityMask);
}
i32 CMapObject::IsVisibleNowToAll(u16)
{
	return 1;
}
i32 CMapObject::IsSeenBy(u16)
{
	return 0;
}
i32 CMapObject::IsSeenOnlyByOthers(u16)
{
	return 0;
}
void CMapObject::SetVisibilityMask(u16 mask)
{
	visibilityMask = mask;
}
// These defaults ignore their mask; visibilityMask changes here only through InitFromDefinition,
// Load and SetVisibilityMask.
void CMapObject::RevealTo(u16) {}
void CMapObject::AddVisibility(u16) {}
void CMapObject::AddSeenBy(u16) {}
void CMapObject::SetAuraMark() {}
void CMapObject::SetExperienceBonus(i32) {}
void CMapObject::SetRegenerationBonus(i32) {}
void CMapObject::SetShieldBonus(i32) {}
i32 CMapObject::HasPresenceMark()
{
	// With 0, PresenceIndex answers -1 for an object without an owner, and the block counts skip
	// it. A replacement must give the same answer on entering and leaving a block, or the counts
	// drift.
	return 0;
}
void CMapObject::RefreshView(i32) {}
void CMapObject::GetEndPosition(CPosition&) {}
void CMapObject::ConnectTo(CWorldObject*, const CPosition&, i32, i32, i32) {}
void CMapObject::LinkWithBuilding(CMapObject*) {}
i32 CMapObject::CanConnect()
{
	return 0;
}
i32 CMapObject::IsStatic()
{
	return 0;
}
void CMapObject::OnAmbientTemperatureChanged(i32) {}
u8 CMapObject::GetBankingRoll()
{
	return 0;
}
