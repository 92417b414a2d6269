// Members of platoons, and small helpers of the vehicle kinds.
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "units/ContainerTransporter.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/Repairer.h"
#include "units/Sapper.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/TakeOutAt.h"

#include <utility>

namespace
{
/** The movement domain bit that a chassis kind (0..7) needs; 0 for the kinds that fit every domain. */
u32 DomainOfChassis(i32 chassis)
{
	// Numbers outside 0 to 5 fall through to 0, which AddMember reads as no demand on the
	// platoon's domain.
	if (chassis == 0 || chassis == 1)
	{
		return CPlatoon::eDomainLand;
	}
	if (chassis == 2)
	{
		return CPlatoon::eDomainWater;
	}
	if (chassis >= 3 && chassis <= 5)
	{
		return CPlatoon::eDomainAir;
	}
	return 0;
}
} // namespace

// ---- The member array ----

void CPlatoonMemberArray::RemoveEntry(i32 index)
{
	// The entry leaves the array before its unit is released, so code that runs when the last
	// reference goes no longer finds it here. The copy keeps the pointer for the release.
	const CPlatoonMember entry = TakeOutAt(*this, index);
	if (entry.unit)
	{
		entry.unit->Release();
	}
}

void CPlatoonMemberArray::RemoveAll()
{
	// Working from the end means no entry lies behind the one taken out.
	while (count > 0)
	{
		RemoveEntry(count - 1);
	}
	SetSize(0, -1, 1);
}

int CPlatoonMemberArray::Save(CStream& stream)
{
	// A growBy of 0 is written as -1, which Load takes as a request to keep the growBy it already
	// has.
	const i32 step = growBy == 0 ? -1 : growBy;
	u32 header[2] = {static_cast<u32>(count), static_cast<u32>(step)};
	stream.Write(header, sizeof header);
	for (CPlatoonMember& member : *this)
	{
		CObjectArchive::WriteRef(stream, member.unit);
		// Fields are written one by one, so structure padding stays out of the record. Load must
		// read the same fields in the same order and sizes.
		stream.Write(&member.dx, 2).Write(&member.dy, 2).Write(&member.spare, 2);
		stream.Write(&member.savedMark, 4).Write(&member.savedMark2, 4).Write(&member.entryFlags, 4);
	}
	return stream.status == 0 ? 1 : 0;
}

int CPlatoonMemberArray::Load(CStream& stream)
{
	// Releases the units held so far; otherwise the loaded entries would be added behind them.
	RemoveAll();
	u32 storedCount = 0;
	i32 storedGrowBy = 0;
	stream.Read(&storedCount, 4).Read(&storedGrowBy, 4);
	// A platoon never holds more units than a player may own; a larger count is damaged data.
	if (stream.status != 0 || storedCount > 4096 || storedGrowBy < -1 || storedGrowBy > 1024)
	{
		return 0;
	}
	if (storedGrowBy != -1)
	{
		growBy = storedGrowBy;
	}
	for (u32 i = 0; i < storedCount && stream.status == 0; ++i)
	{
		CPlatoonMember member{};
		CObjectArchive::ReadRef(stream, member.unit);
		stream.Read(&member.dx, 2).Read(&member.dy, 2).Read(&member.spare, 2);
		stream.Read(&member.savedMark, 4).Read(&member.savedMark2, 4).Read(&member.entryFlags, 4);
		if (!member.unit)
		{
			// Every entry names a unit: the code that walks the members relies on it.
			stream.status = stream.status != 0 ? stream.status : 2;
			break;
		}
		// An entry whose later fields failed to read is added too, so that the RemoveAll below
		// releases its unit.
		Add(member);
	}
	if (stream.status != 0)
	{
		// Loading is all or nothing: after an error no partial member list remains.
		RemoveAll();
		return 0;
	}
	return 1;
}

// ---- Members ----

i32 CPlatoon::FindMember(CActive* unit) const
{
	for (i32 i = 0; i < members.count; ++i)
	{
		if (members.items[i].unit == unit)
		{
			return i;
		}
	}
	return -1;
}

i32 CPlatoon::AddMember(CActive* unit)
{
	// Only vehicles move in formation; anything else is refused like a unit of another domain.
	if (!IsOfClass(unit, eClassMovingUnit) || (unit->flags & CMovingUnit::eMoving))
	{
		return 0;
	}
	CMovingUnit* mover = static_cast<CMovingUnit*>(unit);
	// The first unit gives an empty platoon its place: target and waypoint both start at that
	// unit's cell.
	if (members.count == 0)
	{
		currentMember = 0;
		target[0] = waypoint[0] = mover->CellX();
		target[1] = waypoint[1] = mover->CellY();
		target[2] = waypoint[2] = mover->Level();
	}
	const i32 chassis = mover->ChassisKind();
	// A platoon without a domain takes that of the joining unit. If chassis 2 sets water, a later
	// chassis 0 needs land and is refused with 0. Chassis 6 and 7 need nothing, so they leave the
	// domain open for the next unit.
	if ((mode & eDomainMask) == 0)
	{
		mode |= DomainOfChassis(chassis);
	}
	const u32 needs = DomainOfChassis(chassis);
	if (needs != 0 && !(mode & needs))
	{
		return 0;
	}
	CPlatoonMember entry{};
	entry.unit = mover;
	// The leader is looked up before the new entry is added, so the first member keeps the offset
	// 0, 0.
	if (CMovingUnit* leader = GetLeader())
	{
		// 256 position units make one offset step. Subtracting as signed numbers keeps the
		// direction: 0x0580 against a leader at 0x0780 gives -0x200, which shifts to -2.
		entry.dx = static_cast<i16>((static_cast<i32>(mover->position.x) - leader->position.x) >> 8);
		entry.dy = static_cast<i16>((static_cast<i32>(mover->position.y) - leader->position.y) >> 8);
	}
	// This reference belongs to the array entry; RemoveEntry gives it back.
	mover->AddRef();
	members.Add(entry);
	mover->path = 0;
	mover->savedPath = 0;
	mover->flags |= eFlagMember;
	// Must follow the Add, or the newcomer's step times would be left out.
	UpdateMovementValues();
	const bool computer = owner && owner->player && owner->player->kind == 2;
	// Capability 8 or 4 in one member switches the light mode of all of them; capability 2 does so
	// only for a player of kind 2. The loop covers every member because the newcomer may be the
	// one that brings the capability.
	if (AnyMemberHasCapability(8) || AnyMemberHasCapability(4) || (AnyMemberHasCapability(2) && computer))
	{
		for (CPlatoonMember& member : members)
		{
			member.unit->SetLightMode(2);
		}
	}
	return 1;
}

// Returns 1 when the unit is not, or no longer, a member, and 0 when a moving unit was kept.
i32 CPlatoon::RemoveMember(CActive* unit, i32 force, i32 markLater)
{
	const i32 index = FindMember(unit);
	// A moving unit stays unless forced. With markLater its entry is flagged eLeaveSoon, so the
	// wish to leave is remembered.
	if (!force && unit && (unit->flags & CMovingUnit::eMoving))
	{
		if (markLater && index >= 0)
		{
			members.items[index].entryFlags |= CPlatoonMember::eLeaveSoon;
		}
		return 0;
	}
	if (CMovingUnit* leader = GetLeader())
	{
		// Saved while the leader is still there: once the last member has gone, the platoon has
		// only this position, and the event below reports it.
		position = leader->position;
	}
	if (index < 0)
	{
		return 1;
	}
	// The entry's reference keeps the unit alive until the end.
	CRefHolder<CActive> hold(unit);
	unit->AddRef();
	unit->flags &= ~eFlagMember;
	(void)unit->SetPlatoon(nullptr, 0);
	// A leaving leader first hands over to member 1. MakeLeader adjusts the offsets and swaps the
	// two entries, so the unit to remove is then at index 1.
	if (index == 0 && members.count > 1)
	{
		MakeLeader(1);
		members.RemoveEntry(1);
	}
	else
	{
		members.RemoveEntry(index);
	}
	UpdateMovementValues();
	if (flags & eFlagSelected)
	{
		unit->SetSelected(0, 1);
	}
	// For a player of kind 1 the platoon ends with its last member; the event is reported only for
	// a forced removal.
	if (members.count == 0 && owner && owner->player && owner->player->kind == 1)
	{
		flags &= ~static_cast<u32>(eFlagInitialised);
		if (force)
		{
			ReportEvent(12, position, 0);
		}
	}
	return 1;
}

// Shifts all offsets so that the new leader takes over the old leader's offset. With the leader at
// 0, 0 and the chosen member at 3, -1, the shift is -3, 1: the new leader gets 0, 0, the old one
// -3, 1, and a member at 5, 0 moves to 2, 1. Index 0 or an index outside the array changes
// nothing.
void CPlatoon::MakeLeader(i32 index)
{
	if (index <= 0 || index >= members.count)
	{
		return;
	}
	const i32 shiftX = members.items[0].dx - members.items[index].dx;
	const i32 shiftY = members.items[0].dy - members.items[index].dy;
	for (CPlatoonMember& member : members)
	{
		member.dx = static_cast<i16>(member.dx + shiftX);
		member.dy = static_cast<i16>(member.dy + shiftY);
	}
	std::swap(members.items[0], members.items[index]);
}

CMovingUnit* CPlatoon::GetCurrentMember() const
{
	return currentMember >= 0 && currentMember < members.count ? members.items[currentMember].unit : nullptr;
}

void CPlatoon::GetMemberTotals(i32& hitPoints, i32& maxHitPoints, i32& count, i32& firePower)
{
	hitPoints = maxHitPoints = 0;
	count = members.count;
	// -1 means that no member has fire power. The first real value replaces it instead of adding
	// to it: -1, 5 and 3 give 8.
	firePower = -1;
	for (CPlatoonMember& member : members)
	{
		hitPoints += member.unit->GetHP();
		maxHitPoints += member.unit->GetMaxHP();
		const i32 power = member.unit->GetFirePower();
		if (power != -1)
		{
			firePower = (firePower == -1 ? 0 : firePower) + power;
		}
	}
}

void CPlatoon::GiveCommandToMembers(CCommand* command)
{
	for (i32 i = 0; i < members.count; ++i)
	{
		members.items[i].unit->StartCommand(command);
	}
}

void CPlatoon::GetDisplayName(CCountedString& out) const
{
	const CCountedString text = TranslatedName("translate%s", GetDefinitionName(definitionId));
	// Without a translated text the caller's string stays as it was.
	if (!text.IsEmpty())
	{
		out = text;
	}
}

void CPlatoon::UpdateMovementValues()
{
	// The pace of the members that move by the platoon's route: its aircraft fly their own way, and their land
	// step times of 0 would make every land cell impassable for the platoon.
	for (i32 k = 0; k < 7; ++k)
	{
		movementValues[k] = 0;
		// The flag lets the first counted member set the value; the initial 0 would otherwise win
		// every comparison. Step times of 12, 8 and 20 give 8, and a platoon of aircraft only
		// keeps 0.
		bool first = true;
		for (i32 i = 0; i < members.count; ++i)
		{
			const CMovingUnit* unit = members.items[i].unit;
			if (unit->FliesInLayers())
			{
				continue;
			}
			const CParameterRecord* definition = unit->definition;
			const u32 value = definition ? static_cast<u32>(definition->GetWord(CMovingUnit::eWordStepTimes + k)) : 0;
			movementValues[k] = first || value < movementValues[k] ? value : movementValues[k];
			first = false;
		}
	}
}

i32 CPlatoon::GetLeaderX() const
{
	// 0 without a leader is also a valid cell number, so a caller that must know the difference
	// has to check for members first.
	return GetLeader() ? GetLeader()->CellX() : 0;
}

i32 CPlatoon::GetLeaderY() const
{
	return GetLeader() ? GetLeader()->CellY() : 0;
}

i32 CPlatoon::GetLeaderLevel() const
{
	return GetLeader() ? GetLeader()->Level() : 0;
}

void CPlatoon::SetGridFormation()
{
	for (i32 j = 0; j < members.count; ++j)
	{
		// Rows of four: member 5 gets offset 1, 1 and member 8 gets 0, 2.
		members.items[j].dx = static_cast<i16>(j % 4);
		members.items[j].dy = static_cast<i16>(j / 4);
	}
}

void CPlatoon::SetFixedOffsets(i32 on)
{
	CMovingUnit* leader = GetLeader();
	for (CPlatoonMember& member : members)
	{
		// Switching off only clears the flag; the offsets last stored stay in use.
		if (!on)
		{
			member.entryFlags &= ~static_cast<u32>(CPlatoonMember::eOffsetsFixed);
			continue;
		}
		member.entryFlags |= CPlatoonMember::eOffsetsFixed;
		member.dx = static_cast<i16>(member.unit->CellX() - leader->CellX());
		member.dy = static_cast<i16>(member.unit->CellY() - leader->CellY());
	}
}

i32 CPlatoon::IsSeenByMembers(u16 players)
{
	for (CPlatoonMember& member : members)
	{
		if ((member.unit->flags & eFlagInitialised) && member.unit->IsSeenBy(players))
		{
			return 1;
		}
	}
	return 0;
}

i32 CPlatoon::AnyMemberHasCapability(i32 bit)
{
	for (CPlatoonMember& member : members)
	{
		CMovingUnit* unit = member.unit;
		// Any bit other than 1, 2 or 4 asks for capability 8.
		const i32 has = bit == 1   ? unit->HasEquipmentCapability1()
						: bit == 2 ? unit->HasEquipmentCapability2()
						: bit == 4 ? unit->HasEquipmentCapability4()
								   : unit->HasEquipmentCapability8();
		if (has)
		{
			return 1;
		}
	}
	return 0;
}
