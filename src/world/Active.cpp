/*
 * Implements the common behaviour of owned map objects: their attached parts and cargo, orders,
 * heat, electronics, shield, lights and visibility. Update runs the map object's step, starts a
 * pending order, advances the status values and then updates the parts; a disabled object stops
 * before its parts. Sightings and bonus flags live in a current and a previous half, which
 * StepVisibility shifts along once per period. Parts, cargo, orders, attacker and voice pack are
 * counted references released here, while the platoon link is not counted. Many methods at the end
 * are neutral defaults for subclasses to override.
 */
#include "world/Active.h"

#include "base/GameTick.h"
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/ExperienceTable.h"
#include "world/GameRandom.h"
#include "world/LevelMapQueries.h"
#include "world/LevelTable.h"
#include "world/LoadedCarrier.h"
#include "world/ModelPart.h"
#include "world/SelectionListener.h"
#include "world/SoundPack.h"
#include "world/TakeOutAt.h"

#include <bit>

CClassRegistration CActive::classRegistration(0x101, sizeof(CActive), CreateRegisteredObject<CActive>);

// Optional hook, null until someone sets it; ChangeOwner calls it for an object that is selected
// at that moment.
void (*SelectedOwnerChangedListener)(CWorldObject* object) = nullptr;

namespace
{
/** Releases a counted slot and empties it. */
template <class T>
void ReleaseSlot(T*& slot)
{
	// The slot is emptied before the release, so code that runs during the object's destruction no
	// longer finds it there.
	T* object = slot;
	slot = nullptr;
	if (object)
	{
		object->Release();
	}
}

/** Light value of a light that is on. */
constexpr u8 LightOn = 255;

/** Hours 81..194 are day; a twilight draw below 3276 (about one in ten) switches the light. */
bool TwilightDraw()
{
	// The integer division is non-zero while (r + 1) * 10 is at most 32767: r = 3275 gives 32760
	// and switches the light, r = 3276 gives 32770 and does not.
	const i32 r = NextGameRandom();
	return 32767 / ((r + 1) * 10) != 0;
}

/** Base temperature for an ambient temperature: capacity x (t + 45) / 345. */
u16 BaseTemperatureFor(u16 capacity, i32 ambient)
{
	// The product is formed in 32 bits before dividing. Capacity 690 at ambient 0 gives 690 * 45 /
	// 345 = 90; ambient -45 gives 0 and ambient 300 gives the full capacity.
	return static_cast<u16>(static_cast<i32>(capacity) * (ambient + 45) / 345);
}
} // namespace

// An index outside the queue is ignored. Taking the entry out hands its reference to this method,
// which then releases it.
void CCommandQueue::RemoveAt(i32 index)
{
	if (index < 0 || index >= count)
	{
		return;
	}
	if (CCommand* command = TakeOutAt(*this, index))
	{
		command->Release();
	}
}

// The queue's own Add takes no count, so it is added here for the reference the queue will hold. A
// null command is still appended as an empty entry.
void CCommandQueue::AddCounted(CCommand* command)
{
	if (command)
	{
		command->AddRef();
	}
	Add(command);
}

CActive::CActive()
{
	// Active objects start unseen and with their lights off; the sighting and the light rules switch them on.
	visibilityMask = 0;
	light = 0;
}

// Gives up the counted references. `platoon` is left alone because this object holds no count on
// it.
CActive::~CActive()
{
	commandQueue.RemoveAll();
	ReleaseSlot(pendingCommand);
	ReleaseSlot(lastAttacker);
	ReleaseSlot(voicePack);
	for (i32 i = 3; i >= 0; --i)
	{
		ReleaseSlot(cargo[i]);
	}
	for (i32 i = 3; i >= 0; --i)
	{
		ReleaseSlot(parts[i]);
	}
}

CLevelMap* CActive::GetLevelMap() const
{
	return owner ? owner.Get()->GetLevelMap() : nullptr;
}

// Answers 1 when a pack was acquired or none is needed, and 0 only when acquiring failed. An
// object without definition, owner or player, or whose player's voice is 0, needs none.
int CActive::AcquireVoicePack(bool replace)
{
	const i32 packId = DefinitionWord(eWordVoicePack, 0);
	if (!definition || packId == -1 || !owner || !owner.Get()->player || owner.Get()->PlayerVoice() == 0)
	{
		return 1;
	}
	if (voicePack && !replace)
	{
		return 1;
	}
	CSoundPack* pack = AcquireSoundPack(packId);
	if (!pack)
	{
		return 0;
	}
	// The old pack goes after the new one is in hand: a failure leaves the old pack in use, and a
	// pack that is acquired again does not drop to zero references in between.
	ReleaseSlot(voicePack);
	voicePack = pack;
	return 1;
}

// The carrier link is cut before each release, because another holder may keep the part alive and
// it must not point back to this object.
void CActive::ClearAttached()
{
	for (CWorldObject*& slot : parts)
	{
		if (slot)
		{
			slot->carrier = nullptr;
			ReleaseSlot(slot);
		}
	}
	for (CWorldObject*& slot : cargo)
	{
		if (slot)
		{
			slot->carrier = nullptr;
			ReleaseSlot(slot);
		}
	}
	CMapObject::ClearAttached();
}

int CActive::InitFromDefinition(i32 id)
{
	if (!CMapObject::InitFromDefinition(id))
	{
		return 0;
	}
	for (CWorldObject*& slot : parts)
	{
		// Only a link to this object is cut; a slot's object that already has another carrier
		// keeps it.
		if (slot && slot->carrier == this)
		{
			slot->carrier = nullptr;
		}
		ReleaseSlot(slot);
	}
	for (CWorldObject*& slot : cargo)
	{
		if (slot && slot->carrier == this)
		{
			slot->carrier = nullptr;
		}
		ReleaseSlot(slot);
	}
	visibilityMask = 0;
	calorificCapacity = static_cast<u16>(DefinitionWord(eWordCalorificCapacity, 0));
	temperature = 0;
	baseTemperature = 0;
	// One footprint bit means a single-cell object: 0b0100 gives 1, 0b0110 gives 0, and an object
	// without a model gives 0.
	singleCell = model && std::popcount(static_cast<u32>(model->Footprint)) == 1 ? 1 : 0;
	kills = 0;
	experienceLevel = 0;
	if (DefinitionWord(eWordRecovers, 0) & 1)
	{
		flags |= eFlagElectronicsRecover;
	}
	else
	{
		flags &= ~static_cast<u32>(eFlagElectronicsRecover);
	}
	if (DefinitionWord(eWordRegeneration, 0) > 0)
	{
		flags |= eFlagRegeneratesHP | eFlagRegenerating;
	}
	else
	{
		flags &= ~static_cast<u32>(eFlagRegeneratesHP);
	}
	return 1;
}

// The object starts in balance with its level's ambient temperature, so no cooling is pending. The
// capacity must already have been set by InitFromDefinition or Load.
void CActive::Setup(i32)
{
	baseTemperature = BaseTemperatureFor(calorificCapacity, LevelMapTemperature(GetLevelMap()));
	temperature = baseTemperature;
	// A failed acquisition keeps the pack held before.
	(void)AcquireVoicePack(true);
}

// Reads the fields in exactly the order Save writes them; a change to one needs the same change in
// the other. Answer 0 means that the base record, the owner or the voice pack failed, while bad
// values are reported through the stream's status.
int CActive::Load(CStream& stream)
{
	// Parts and cargo read inside may name this object as their carrier before its slots hold them.
	const CHolderLoadScope holding(*this, stream);
	if (!CMapObject::Load(stream))
	{
		return 0;
	}
	CObjectOwner* readOwner = owner.Get();
	if (!ReadOwnerRef(stream, readOwner))
	{
		return 0;
	}
	owner.Set(readOwner);
	CActive* newPlatoon = nullptr;
	// The link is read without a count, matching how `platoon` is held elsewhere.
	CObjectArchive::ReadUncountedRef(stream, newPlatoon);
	// The link names a platoon: any other active object there is bad data.
	if (newPlatoon && !newPlatoon->AsPlatoon())
	{
		newPlatoon = nullptr;
		stream.status = CStreamBase::eStatusBadData;
	}
	platoon = newPlatoon;
	for (CWorldObject*& slot : parts)
	{
		// The object held before is released first, since reading puts a new pointer into the
		// slot.
		ReleaseSlot(slot);
		CObjectArchive::ReadRef(stream, slot);
	}
	for (CWorldObject*& slot : cargo)
	{
		ReleaseSlot(slot);
		CObjectArchive::ReadRef(stream, slot);
	}
	stream.Read(&designNumber, sizeof(designNumber));
	// Must come after the owner and the base record, because the choice of pack depends on the
	// owner's player and the definition.
	if (!AcquireVoicePack(true))
	{
		return 0;
	}
	stream.Read(&colourIndex, sizeof(colourIndex));
	stream.Read(&disabledCounter, sizeof(disabledCounter));
	stream.Read(&calorificCapacity, sizeof(calorificCapacity));
	stream.Read(&temperature, sizeof(temperature));
	stream.Read(&baseTemperature, sizeof(baseTemperature));
	stream.Read(&coolingCountdown, sizeof(coolingCountdown));
	stream.Read(&hasShield, sizeof(hasShield));
	stream.Read(&shieldGenerator, sizeof(shieldGenerator));
	stream.Read(&shield, sizeof(shield));
	stream.Read(&maxShield, sizeof(maxShield));
	stream.Read(&shieldPeriod, sizeof(shieldPeriod));
	stream.Read(&shieldCountdown, sizeof(shieldCountdown));
	stream.Read(&upgradeSpending, sizeof(upgradeSpending));
	stream.Read(&kills, sizeof(kills));
	stream.Read(&experienceLevel, sizeof(experienceLevel));
	stream.Read(&visibleToPrevious, sizeof(visibleToPrevious));
	stream.Read(&seenByCurrent, sizeof(seenByCurrent));
	stream.Read(&seenByPrevious, sizeof(seenByPrevious));
	stream.Read(&roleFlags, sizeof(roleFlags));
	stream.Read(&bonusFlags, sizeof(bonusFlags));
	stream.Read(&bonusValues, sizeof(bonusValues));
	stream.Read(&lightMode, sizeof(lightMode));
	stream.Read(&parkedChangeFlags, sizeof(parkedChangeFlags));
	ReleaseSlot(lastAttacker);
	CObjectArchive::ReadRef(stream, lastAttacker);
	ReleaseSlot(pendingCommand);
	CObjectArchive::ReadRef(stream, pendingCommand);
	stream.Read(&queueFlags, sizeof(queueFlags));
	// The status is changed only while it is good, so an earlier error is not overwritten.
	if (!commandQueue.Load(stream) && stream.status == CStreamBase::eStatusGood)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	stream.Read(&queuePosition, sizeof(queuePosition));
	// The game keeps these within their ranges (16 player colours, electronics damage up to its most, the shield within
	// the generator's points, experience levels 0..8): a record holding another value is bad data.
	const bool inRange = colourIndex < 16 && disabledCounter <= eMaxElectronics && (hasShield == 0 || hasShield == 1) &&
						 (!hasShield || shield <= maxShield) && experienceLevel <= 8;
	if (!inRange && stream.status == CStreamBase::eStatusGood)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	return 1;
}

int CActive::Save(CStream& stream)
{
	if (!CMapObject::Save(stream))
	{
		return 0;
	}
	// In level-file mode a missing owner is written as -1; that is a valid record.
	(void)WriteLevelPlayerRef(stream, owner.Get());
	CObjectArchive::WriteRef(stream, platoon);
	for (CWorldObject* slot : parts)
	{
		CObjectArchive::WriteRef(stream, slot);
	}
	for (CWorldObject* slot : cargo)
	{
		CObjectArchive::WriteRef(stream, slot);
	}
	stream.Write(&designNumber, sizeof(designNumber));
	stream.Write(&colourIndex, sizeof(colourIndex));
	stream.Write(&disabledCounter, sizeof(disabledCounter));
	stream.Write(&calorificCapacity, sizeof(calorificCapacity));
	stream.Write(&temperature, sizeof(temperature));
	stream.Write(&baseTemperature, sizeof(baseTemperature));
	stream.Write(&coolingCountdown, sizeof(coolingCountdown));
	stream.Write(&hasShield, sizeof(hasShield));
	stream.Write(&shieldGenerator, sizeof(shieldGenerator));
	stream.Write(&shield, sizeof(shield));
	stream.Write(&maxShield, sizeof(maxShield));
	stream.Write(&shieldPeriod, sizeof(shieldPeriod));
	stream.Write(&shieldCountdown, sizeof(shieldCountdown));
	stream.Write(&upgradeSpending, sizeof(upgradeSpending));
	stream.Write(&kills, sizeof(kills));
	stream.Write(&experienceLevel, sizeof(experienceLevel));
	stream.Write(&visibleToPrevious, sizeof(visibleToPrevious));
	stream.Write(&seenByCurrent, sizeof(seenByCurrent));
	stream.Write(&seenByPrevious, sizeof(seenByPrevious));
	stream.Write(&roleFlags, sizeof(roleFlags));
	stream.Write(&bonusFlags, sizeof(bonusFlags));
	stream.Write(&bonusValues, sizeof(bonusValues));
	stream.Write(&lightMode, sizeof(lightMode));
	stream.Write(&parkedChangeFlags, sizeof(parkedChangeFlags));
	CObjectArchive::WriteRef(stream, lastAttacker);
	CObjectArchive::WriteRef(stream, pendingCommand);
	stream.Write(&queueFlags, sizeof(queueFlags));
	(void)commandQueue.Save(stream);
	stream.Write(&queuePosition, sizeof(queuePosition));
	return 1;
}

// Parts and cargo stay attached and are merely told to drop their own references. The orders and
// the attacker are released here, as they can tie objects to each other in cycles.
void CActive::ReleaseReferences()
{
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->ReleaseReferences();
		}
	}
	for (CWorldObject* slot : cargo)
	{
		if (slot)
		{
			slot->ReleaseReferences();
		}
	}
	ReleaseSlot(lastAttacker);
	ReleaseSlot(pendingCommand);
	commandQueue.RemoveAll();
	CMapObject::ReleaseReferences();
}

// Drops the references to objects whose owner lives on the level going away. The parts are passed
// the same notice first.
void CActive::OnLevelRemoved(i32 level)
{
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->OnLevelRemoved(level);
		}
	}
	const CLevelMap* removed = GetLevelMapInSlot(level);
	// Objects are matched by their owner's level map. Without a map in that slot nothing matches
	// and all orders stay.
	auto ownedThere = [removed](CWorldObject* object)
	{
		if (!object || !removed)
		{
			return false;
		}
		CObjectOwner* objectOwner = object->GetObjectOwner();
		return objectOwner && objectOwner->GetLevelMap() == removed;
	};
	if (pendingCommand && ownedThere(pendingCommand->target))
	{
		ReleaseSlot(pendingCommand);
	}
	if (ownedThere(lastAttacker))
	{
		ReleaseSlot(lastAttacker);
	}
	// `i` does not advance after a removal, because the next entry has moved into its place.
	for (i32 i = 0; i < commandQueue.count;)
	{
		CCommand* command = commandQueue.items[i];
		if (command && ownedThere(command->target))
		{
			commandQueue.RemoveAt(i);
			// The position follows its entry: at position 3, removing entry 1 makes it 2, while
			// removing entry 3 itself makes it -1, meaning no current entry.
			if (i == queuePosition)
			{
				queuePosition = -1;
			}
			else if (i < queuePosition)
			{
				--queuePosition;
			}
		}
		else
		{
			++i;
		}
	}
}

// The mode decides what is given up: 0 also leaves the platoon, 2 clears the orders but keeps the
// platoon link, and other values do neither. Both steps come before the base removal.
void CActive::RemoveFromMap(i32 mode)
{
	if (mode == 0 && platoon)
	{
		platoon->RemoveMember(this, 1, 0);
	}
	if (mode == 2)
	{
		commandQueue.RemoveAll();
		queuePosition = -1;
	}
	CMapObject::RemoveFromMap(mode);
}

void CActive::TrackMissile(CWorldObject* missile)
{
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->TrackMissile(missile);
		}
	}
}

void CActive::OnUpgraded()
{
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->OnUpgraded();
		}
	}
}

void CActive::SetLight(u8 value)
{
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->SetLight(value);
		}
	}
	light = value;
}

// The new owner's viewers are added to the mask; earlier viewers remain until StepVisibility
// rebuilds it. A null owner leaves colour and mask unchanged.
i32 CActive::SetLevelPlayer(CObjectOwner* levelPlayer)
{
	owner.Set(levelPlayer);
	if (levelPlayer)
	{
		colourIndex = levelPlayer->colour;
		visibilityMask |= levelPlayer->visionMask;
	}
	return 1;
}

// The farthest-seeing part decides, not the sum: a body range of 6 with parts of 4 and 9 and a
// bonus of 1 gives 10.
i32 CActive::GetSightRange()
{
	i32 range = DefinitionWord(eWordSightRange, 0);
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			const i32 partRange = slot->GetSightRange();
			if (partRange > range)
			{
				range = partRange;
			}
		}
	}
	return range + GetExperienceBonus(eExperienceSight);
}

// The parts' ammunition is added up in 16 bits, so the total wraps above 65535.
u16 CActive::GetAmmo()
{
	u16 sum = 0;
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			sum = static_cast<u16>(sum + slot->GetAmmo());
		}
	}
	return sum;
}

u16 CActive::GetMaxAmmo()
{
	u16 sum = 0;
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			sum = static_cast<u16>(sum + slot->GetMaxAmmo());
		}
	}
	return sum;
}

void CActive::SpawnExplosion()
{
	CMapObject::SpawnExplosion();
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->SpawnExplosion();
		}
	}
}

// The parts leave remains too, with damage and flags of 0, but the caller receives only the
// body's.
CWorldObject* CActive::SpawnRemains(i32 damage, i32 damageFlags)
{
	CWorldObject* remains = CMapObject::SpawnRemains(damage, damageFlags);
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->SpawnRemains(0, 0);
		}
	}
	return remains;
}

void CActive::ClearLastAttacker()
{
	ReleaseSlot(lastAttacker);
}

// Presence is counted only for an object that stands on the grid. ChangeOwner relies on this when
// it takes the old owner's presence away.
void CActive::RegisterId()
{
	CMapObject::RegisterId();
	if (flags & eFlagOnGrid)
	{
		AddPresence();
	}
}

// Both periods count. Seen bits 0x0006 against mask 0x0001 answer 1; an object nobody has seen
// answers 0, as does one seen by any player in the mask.
i32 CActive::IsSeenOnlyByOthers(u16 mask)
{
	const u16 seen = static_cast<u16>(seenByPrevious | seenByCurrent);
	return seen != 0 && (seen & mask) == 0 ? 1 : 0;
}

void CActive::RevealTo(u16 mask)
{
	visibilityMask |= mask;
	// The view is refreshed only when the local player gains sight of an object that was hidden in
	// the last period.
	if ((mask & LocalViewMask) && (mask & visibleToPrevious) == 0)
	{
		RefreshView(1);
	}
}

void CActive::AddSeenBy(u16 mask)
{
	if (light == 0)
	{
		seenByCurrent |= mask;
	}
}

// Sets the current-period flag and the lowest four bits of `bonusValues`. The three bonuses share
// that word, so each setter replaces just its own four bits and keeps 0..15 of its argument.
void CActive::SetExperienceBonus(i32 n)
{
	bonusFlags |= 0x02;
	bonusValues = static_cast<u16>((bonusValues & ~0x000F) | (n & 0xF));
}

void CActive::SetRegenerationBonus(i32 n)
{
	bonusFlags |= 0x04;
	// Bits 4..7 hold this bonus: a word of 0x0321 with n = 5 becomes 0x0351.
	bonusValues = static_cast<u16>((bonusValues & ~0x00F0) | ((n & 0xF) << 4));
}

void CActive::SetShieldBonus(i32 n)
{
	bonusFlags |= 0x08;
	bonusValues = static_cast<u16>((bonusValues & ~0x0F00) | ((n & 0xF) << 8));
}

// Warming takes effect at once, while cooling goes step by step through `coolingCountdown`. A
// countdown already running is not restarted, so repeated changes don't delay it.
void CActive::OnAmbientTemperatureChanged(i32 ambient)
{
	const u16 base = BaseTemperatureFor(calorificCapacity, ambient);
	baseTemperature = base;
	if (base < temperature)
	{
		if (coolingCountdown == 0)
		{
			coolingCountdown = 10;
		}
	}
	else
	{
		temperature = base;
		coolingCountdown = 0;
	}
}

void CActive::StepVisibility(i32)
{
	// Compares the past period with the one just ended, so it has to run before the masks are
	// shifted below.
	if ((LocalViewMask & visibleToPrevious) && !(LocalViewMask & visibilityMask))
	{
		RefreshView(0);
	}
	visibleToPrevious = visibilityMask;
	// The new period starts with the owner's side alone; the others must sight the object again.
	visibilityMask = owner ? owner.Get()->visionMask : 0;
	seenByPrevious = seenByCurrent;
	seenByCurrent = 0;
	// Flags of the current period (0x02, 0x04, 0x08) move to the previous half (0x20, 0x40, 0x80),
	// and older ones fall out. A bonus thus lasts through the following period unless renewed.
	bonusFlags = static_cast<u8>(bonusFlags << 4);
}

// The per-tick update.

i32 CActive::Update(i32 tickFlags)
{
	if (!CMapObject::Update(tickFlags))
	{
		return 0;
	}
	if (pendingCommand)
	{
		// The field's reference becomes ours: the field is clear before StartCommand, which may set a new one.
		CCommand* command = pendingCommand;
		pendingCommand = nullptr;
		StartCommand(command);
		command->Release();
	}
	if (lightMode == 0)
	{
		UpdateAutoLights();
	}
	// An answer of 0 means the object is disabled; its parts then stand still as well.
	if (!UpdateHeatElectronicsShield(tickFlags, false))
	{
		return 0;
	}
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->Update(tickFlags);
		}
	}
	if (SightPassDue(tickFlags))
	{
		UpdateMarks();
	}
	return 1;
}

// The status steps alone, without the map object's update, the pending order or the parts. The
// flag passed below makes regeneration require a positive amount.
i32 CActive::UpdateStatus(i32 tickFlags)
{
	if (lightMode == 0)
	{
		UpdateAutoLights();
	}
	if (!UpdateHeatElectronicsShield(tickFlags, true))
	{
		return 0;
	}
	if (SightPassDue(tickFlags))
	{
		UpdateMarks();
	}
	return 1;
}

// Advances cooling, electronics, hit points and shield in that order. While disabled it answers 0
// before the last two, so neither regenerates.
i32 CActive::UpdateHeatElectronicsShield(i32 tickFlags, bool regenerationNeedsAmount)
{
	// Cooling: one point every 10 ticks down to the base temperature.
	if (coolingCountdown > 0)
	{
		// With temperature 90 and base 88, one point goes after 10 ticks and another after 20; the
		// countdown then stays at 0.
		if (--coolingCountdown == 0)
		{
			--temperature;
			if (temperature > baseTemperature)
			{
				coolingCountdown = 10;
			}
		}
	}

	// Electronics: a full counter stays full unless the definition lets the object recover from it.
	if (disabledCounter > 0)
	{
		if (disabledCounter < eMaxElectronics || (flags & eFlagElectronicsRecover))
		{
			--disabledCounter;
			// The object works again once the counter has fallen to the definition's threshold,
			// not only at 0. Enable clears the flag, so the test below already sees the object as
			// working.
			if ((flags & eFlagDisabled) && disabledCounter <= DefinitionWord(eWordDisabledThreshold, 0))
			{
				Enable();
			}
		}
		if (flags & eFlagDisabled)
		{
			if (light != 0)
			{
				// Only a light that is on is switched off, which saves passing the value to the
				// parts every tick. Sight marks are still updated below while the object is
				// disabled.
				SetLight(0);
			}
			if (SightPassDue(tickFlags))
			{
				UpdateMarks();
			}
			return 0;
		}
	}

	// Hit-point regeneration every 16 ticks.
	if ((GameTickCounter & 15) == 0 && (flags & eFlagRegenerating))
	{
		i32 amount = DefinitionWord(eWordRegeneration, 0);
		if (!regenerationNeedsAmount || amount > 0)
		{
			// 0x04 is this period's regeneration bonus and 0x40 the previous one's; the multiplier
			// sits in bits 4..7. An amount of 2 with a multiplier of 3 restores 6 points.
			if (bonusFlags & 0x44)
			{
				amount *= (bonusValues >> 4) & 0xF;
			}
			// The sum is formed in 32 bits and held within 0..maximum before it is stored in 16
			// bits.
			i32 newHP = static_cast<i32>(hitPoints) + amount;
			const i32 maximum = GetMaxHP();
			if (newHP > maximum)
			{
				newHP = maximum;
			}
			hitPoints = static_cast<u16>(newHP < 0 ? 0 : newHP);
		}
	}

	// Shield regeneration; the countdown is a signed byte, as stored.
	if (shieldCountdown > 0)
	{
		if (bonusFlags & 0x88)
		{
			// The bonus is the speed of the countdown, so one tick may earn several points. With
			// countdown 2, period 5 and bonus 8 it falls to -6, then rises to -1 and 4 for two
			// shield points, provided the maximum is not reached first.
			shieldCountdown = static_cast<i8>(shieldCountdown - ((bonusValues >> 8) & 0xF));
			if (shieldCountdown <= 0)
			{
				do
				{
					if (shield < maxShield)
					{
						++shield;
						if (shield < maxShield)
						{
							shieldCountdown = static_cast<i8>(shieldCountdown + shieldPeriod);
						}
						else
						{
							// A full shield stops the countdown, and a countdown of 0 skips this
							// whole block on later ticks.
							shieldCountdown = 0;
						}
					}
				} while (shieldCountdown <= 0 && shield < maxShield);
			}
		}
		else
		{
			shieldCountdown = static_cast<i8>(shieldCountdown - 1);
			// Without the bonus, one point is gained each time the countdown runs out, and it
			// restarts only while the shield is still below its maximum.
			if (shieldCountdown == 0 && shield < maxShield)
			{
				++shield;
				if (shield < maxShield)
				{
					shieldCountdown = static_cast<i8>(shieldPeriod);
				}
			}
		}
	}
	return 1;
}

bool CActive::SightPassDue(i32 tickFlags) const
{
	// A requested full pass makes every object due at once, whatever its block.
	if ((tickFlags & 1) && FullTickRequest)
	{
		return true;
	}
	constexpr u32 SightPeriod = 19;
	// Blocks are 1024 position units wide. In block (1, 0) the offset is 7, so the pass is due at
	// ticks 12, 31, 50 and so on.
	const u32 blockX = static_cast<u32>(position.x) >> 10;
	const u32 blockY = static_cast<u32>(position.y) >> 10;
	// Neighbouring blocks lie 7 and 11 ticks apart: a crowd spread over a few blocks spreads over the period.
	return (GameTickCounter + blockX * 7 + blockY * 11) % SightPeriod == 0;
}

void CActive::UpdateMarks()
{
	// Heights below 8192 lie on the surface level; from there on the tunnels are searched.
	if (position.z < 8192)
	{
		SightSurface();
	}
	else
	{
		SightTunnels();
	}
	OnMarksUpdated();
}

// Lights.

void CActive::UpdateAutoLights()
{
	// This matches heights 8192..16383, the band right above the surface one. The lights stay on
	// there whatever the hour.
	if ((position.z & 0xE000) == 0x2000)
	{
		SetLight(LightOn);
		return;
	}
	// An hour lasts 64 ticks and a day 256 hours, or 16384 ticks. Tick 5184 is hour 81, when full
	// day begins; hours 70..80 are dawn and 195..205 dusk.
	const u32 hour = (GameTickCounter >> 6) & 255;
	if (hour >= 81 && hour <= 194)
	{
		if (light != 0)
		{
			SetLight(0);
		}
	}
	else if (hour < 70 || hour > 205)
	{
		if (light != LightOn)
		{
			SetLight(LightOn);
		}
	}
	else if (hour <= 80)
	{
		// Dawn: lights that are on go off one by one; a light that is off draws nothing.
		if (light != 0 && TwilightDraw())
		{
			SetLight(0);
		}
	}
	else
	{
		// Dusk: lights that are off come on one by one.
		if (light == 0 && TwilightDraw())
		{
			SetLight(LightOn);
		}
	}
}

// Mode 1 keeps the lights on and mode 2 off, as CActive's updates adjust them automatically only
// in mode 0. A disabled object stays dark in mode 1 until Enable switches its light on.
void CActive::SetLightMode(u8 mode)
{
	lightMode = mode;
	if (mode == 1)
	{
		if (!(flags & eFlagDisabled))
		{
			SetLight(LightOn);
		}
	}
	else if (mode == 2)
	{
		SetLight(0);
	}
}

// Disabling, selection, owner.

void CActive::Disable()
{
	flags |= eFlagDisabled;
	// The upper four change flags are set aside and cleared, the lower four stay active: 0x35
	// becomes 0x30 parked and 0x05 left. Enable merges the parked ones back.
	parkedChangeFlags = static_cast<u8>(changeFlags & 0xF0);
	changeFlags &= 0x0F;
}

void CActive::Enable()
{
	flags &= ~static_cast<u32>(eFlagDisabled);
	changeFlags |= parkedChangeFlags;
	if (lightMode == 1)
	{
		SetLight(LightOn);
	}
}

// Answers 2 below a third of the maximum, 1 below two thirds and 0 otherwise. With a maximum of
// 100 the limits are 33 and 66, so 33 gives 1 and 66 gives 0.
i32 CActive::GetHealthState()
{
	const i32 hp = GetHP();
	const i32 maximum = GetMaxHP();
	if (hp < maximum / 3)
	{
		return 2;
	}
	return hp < 2 * maximum / 3 ? 1 : 0;
}

void CActive::SetSelected(i32 selected, i32 talk)
{
	if (selected)
	{
		flags |= eFlagSelected;
		if (talk && owner)
		{
			owner.Get()->PlayObjectTalk(this, 0, GetHealthState());
		}
	}
	else
	{
		flags &= ~static_cast<u32>(eFlagSelected);
	}
}

// The view is refreshed only if the local player can see the object.
void CActive::SetColourIndex(u8 value)
{
	colourIndex = value;
	if (IsVisibleTo(LocalViewMask))
	{
		RefreshView(1);
	}
}

void CActive::ChangeOwner(CObjectOwner* levelPlayer)
{
	parkedChangeFlags = 0;
	// The platoon is left while the object still has its old owner.
	if (platoon)
	{
		platoon->RemoveMember(this, 0, 1);
	}
	designNumber = -1;

	// Orders survive a change to an ally (or the same player) only.
	const bool allied = levelPlayer && owner && (owner.Get()->visionMask & (1u << (levelPlayer->playerNumber & 15)));
	if (!allied)
	{
		commandQueue.RemoveAll();
		queueFlags = 0;
		queuePosition = -1;
	}

	// The old owner's presence leaves the block through the same count that placing the object added to.
	if (flags & eFlagOnGrid)
	{
		// Has to run before the owner changes, and is matched by AddPresence for the new owner
		// below.
		RemovePresence();
	}

	SetLevelPlayer(levelPlayer);

	// A pack already held is kept, so the object goes on speaking with its former voice; only one
	// without a pack asks for the new owner's.
	if (!voicePack)
	{
		(void)AcquireVoicePack(false);
	}
	if ((flags & eFlagSelected) && SelectedOwnerChangedListener)
	{
		SelectedOwnerChangedListener(this);
	}
	if (flags & eFlagOnGrid)
	{
		AddPresence();
	}
	if (levelPlayer)
	{
		colourIndex = levelPlayer->colour;
		if (IsVisibleTo(LocalViewMask))
		{
			RefreshView(1);
		}
	}
}

// Hooks that the subclasses fill.

void CActive::PlaceAt(const CPosition&, i32, i32) {}

void CActive::ExitBuilding(CActive*, CWorldObject*) {}

CCommand* CActive::GetCurrentCommand()
{
	return nullptr;
}

void CActive::OnLeftBuilding(i32) {}

void CActive::AddToOwnerUnits(i32, i32) {}

// The exit lies at the object's own position, with the heading rounded to a multiple of 32.
// Heading 46 becomes 32, 47 becomes 64, and 250 wraps round to 0.
void CActive::GetExitPoint(CPosition& out, u8& inOutDirection)
{
	out = position;
	const u8 d = inOutDirection;
	inOutDirection = (d & 0x1F) > 14 ? static_cast<u8>((d & 0xE0) + 32) : static_cast<u8>(d & 0xE0);
}

void CActive::GetEntryPoint(CPosition&, u8&) {}

void CActive::OnUnitEntered(CActive*) {}

void CActive::OnUnitAtEntrance(CActive*) {}

void CActive::OnUnitLeft(CActive*) {}

// The default takes nobody in; a class that can hold units overrides this.
i32 CActive::AcceptUnit(CActive*)
{
	return 0;
}

void CActive::GetFiringPosition(CPosition& out, u8& outDirection)
{
	out = position;
	outDirection = direction;
}

i32 CActive::OnAttacked()
{
	return 0;
}

i32 CActive::OnAmmoLow(CWorldObject*)
{
	return 0;
}

i32 CActive::OnAmmoOut(CWorldObject*)
{
	return 0;
}

i32 CActive::OnWeaponTargetFound(CWorldObject*, CWorldObject*)
{
	return 0;
}

i32 CActive::OnCannonEndFire(CWorldObject*, i32)
{
	return 0;
}

// The default ignores the time and answers 0.
i32 CActive::OnTaskTime(i32)
{
	return 0;
}

void CActive::RequestSupply(i32)
{
	if (owner)
	{
		owner.Get()->HandToSupplyCenter(this, 0);
	}
}

// Writes the link alone, without counting a reference or updating the platoon's own list of
// members.
i32 CActive::SetPlatoonField(CActive* newPlatoon)
{
	platoon = newPlatoon;
	return 1;
}

// The default recognises no command. Update still releases the pending command after this call, so
// an override that keeps it must add its own count.
i32 CActive::StartCommand(CCommand*)
{
	return 0;
}

i32 CActive::IsCommandBusy()
{
	return 0;
}

void CActive::GetCommandStates(i32*) {}

// The answer -1 stands for no definition to exchange for.
i32 CActive::GetExchangeDefinition(i32)
{
	return -1;
}

void CActive::OnMarksUpdated() {}

void CActive::FillCommandPanel(CCommandList&) {}

// Answers 0 and leaves the text untouched, so the caller must not rely on it being filled.
i32 CActive::GetCommandName(i32, CCountedString&)
{
	return 0;
}
