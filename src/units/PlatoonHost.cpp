/*
 * Turns script calls on a platoon into calls on CPlatoon and its member units, and packs the
 * result into the u32 that goes back to the script. Argument 0 is resolved to the platoon first
 * and a member index passes a bounds check, so a bad script value ends in 0 and not in a stray
 * array access. AskMember returns one member's answer, while ForMembers acts on one member or on
 * the whole array. Searches take their range from the leader but keep their results with the
 * member asked, so the calls that sort, count, rewind and step must name that same member.
 */
#include "units/PlatoonHost.h"

#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "script/ScriptHandles.h"
#include "scriptapi/ScriptHostStubs.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/MapObjectHandles.h"

#include <utility>

namespace
{
/** The platoon of the call (argument 0), or null. */
CPlatoon* PlatoonOf(CHostCall& call)
{
	// Null flows on from here: callers test it themselves or hand it to MemberAt, which accepts
	// it.
	return static_cast<CPlatoon*>(ScriptStubDetail::Target(call));
}

// Null for a null platoon or a bad index: with three members, 0 to 2 give a unit, -1 and 3 give
// null. Callers take a non-null result as proof that platoon and index are both good, and then
// index the array directly.
CMovingUnit* MemberAt(CPlatoon* platoon, i32 index)
{
	return platoon && index >= 0 && index < platoon->members.count ? platoon->members.items[index].unit : nullptr;
}

/** Script argument @p n as a live map object, or null. */
CWorldObject* ObjectArgument(CHostCall& call, u32 n)
{
	return ResolveScriptMapObject(call.Handle(n), eClassMapObject);
}

// Keeps the bit pattern of a negative number: -1 travels as 0xFFFFFFFF and reads as -1 again when
// taken as signed.
u32 Word(i32 value)
{
	return static_cast<u32>(value);
}

/** The member named by argument 1, asked @p ask; 0 for a bad index. */
template <class F>
u32 AskMember(CHostCall& call, F ask)
{
	CMovingUnit* member = MemberAt(PlatoonOf(call), call.Int(1));
	// A 0 may be the member's real answer or a bad index; the script can't tell them apart. Unlike
	// ForMembers, -1 is just a bad index here.
	return member ? ask(*member) : 0;
}

/** Calls @p act on the member named by argument 1, or on every member for -1. */
template <class F>
void ForMembers(CHostCall& call, F act)
{
	CPlatoon* platoon = PlatoonOf(call);
	if (!platoon)
	{
		return;
	}
	const i32 index = call.Int(1);
	// Only -1 means every member; -2 goes to MemberAt like any other index and is ignored.
	if (index != -1)
	{
		if (CMovingUnit* member = MemberAt(platoon, index))
		{
			act(*member);
		}
		return;
	}
	for (i32 i = 0; i < platoon->members.count; ++i)
	{
		// No null test is needed: AddMember and the array's Load store only entries that have a
		// unit.
		act(*platoon->members.items[i].unit);
	}
}

/** The searches of members look as far as the leader sees. */
i32 LeaderSight(CPlatoon* platoon)
{
	// Without a platoon or a leader the sight is 0.
	CMovingUnit* leader = platoon ? platoon->GetLeader() : nullptr;
	return leader ? leader->GetSightRange() : 0;
}

/** The leader's cell x, y or level (@p which 0..2), or the target's without members. */
u32 PlatoonCell(CHostCall& call, i32 which)
{
	CPlatoon* platoon = PlatoonOf(call);
	if (!platoon)
	{
		return 0;
	}
	// An empty platoon has no leader, and the leader getters would answer 0, so the stored target
	// stands in for its place.
	if (platoon->members.count == 0)
	{
		return Word(platoon->target[which]);
	}
	return Word(which == 0 ? platoon->GetLeaderX() : (which == 1 ? platoon->GetLeaderY() : platoon->GetLeaderLevel()));
}
} // namespace

// ---- The group ----

u32 HostGetPlatoonDomain(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	// The mask strips the other mode bits. A platoon whose domain is not yet settled also answers
	// 0, since AddMember sets the domain bits from a joining unit.
	return platoon ? platoon->mode & CPlatoon::eDomainMask : 0;
}

u32 HostSwapMembers(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	const i32 a = call.Int(1);
	const i32 b = call.Int(2);
	if (MemberAt(platoon, a) && MemberAt(platoon, b))
	{
		// Whole entries change places, so each unit takes its offset and flags along. No offsets
		// are recalculated, in contrast to MakeLeader.
		std::swap(platoon->members.items[a], platoon->members.items[b]);
	}
	return 0;
}

u32 HostPlatoonRotateFormation(CHostCall& call)
{
	if (CPlatoon* platoon = PlatoonOf(call))
	{
		// Only the top three bits of the low byte pass, which leaves eight steps of 32: 0x47
		// becomes 0x40.
		platoon->RotateFormation(call.Int(1) & 0xE0);
	}
	return 0;
}

u32 HostSetPlatoonFlags(CHostCall& call)
{
	if (CPlatoon* platoon = PlatoonOf(call))
	{
		// Bits outside eModeScriptBits are dropped, so a script can't touch the rest of the mode
		// word.
		const u32 bits = call.Word(1) & CPlatoon::eModeScriptBits;
		// A non-zero argument 2 sets the chosen bits and 0 clears them; mode bits that were not
		// chosen keep their value.
		platoon->mode = call.Int(2) != 0 ? platoon->mode | bits : platoon->mode & ~bits;
	}
	return 0;
}

u32 HostIsMember(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	CWorldObject* object = ObjectArgument(call, 1);
	// The class test must come before the cast. FindMember returns an index, so 0 is a hit and the
	// test has to be >= 0.
	return platoon && IsOfClass(object, eClassActive) && platoon->FindMember(static_cast<CActive*>(object)) >= 0;
}

u32 HostSetLeader(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	// Index 0 passes this test, but MakeLeader returns at once for it.
	if (MemberAt(platoon, call.Int(1)))
	{
		platoon->MakeLeader(call.Int(1));
	}
	return 0;
}

u32 HostGetMemberOffsetX(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	// The offset is signed: a dx of -3 goes back as 0xFFFFFFFD. A bad index gives 0, which is also
	// a valid offset.
	return MemberAt(platoon, call.Int(1)) ? Word(platoon->members.items[call.Int(1)].dx) : 0;
}

u32 HostGetMemberOffsetY(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	return MemberAt(platoon, call.Int(1)) ? Word(platoon->members.items[call.Int(1)].dy) : 0;
}

u32 HostSetMemberOffset(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	if (MemberAt(platoon, call.Int(1)))
	{
		CPlatoonMember& member = platoon->members.items[call.Int(1)];
		// Offsets are stored in 16 bits, so values outside -32768 to 32767 wrap: 70000 would be
		// kept as 4464.
		member.dx = static_cast<i16>(call.Int(2));
		member.dy = static_cast<i16>(call.Int(3));
	}
	return 0;
}

u32 HostGetMember(CHostCall& call)
{
	return GetScriptMapObjectHandle(MemberAt(PlatoonOf(call), call.Int(1)));
}

u32 HostGetMemberCount(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	return platoon ? Word(platoon->members.count) : 0;
}

u32 HostIsPlatoonWaiting(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	// One member in state 1 is enough for a 1. The null test sits in the loop condition, so a
	// missing platoon falls through to 0 just as an empty one does.
	for (i32 i = 0; platoon && i < platoon->members.count; ++i)
	{
		if (platoon->members.items[i].unit->unitState == 1)
		{
			return 1;
		}
	}
	return 0;
}

u32 HostGetPlatoonX(CHostCall& call)
{
	return PlatoonCell(call, 0);
}

u32 HostGetPlatoonY(CHostCall& call)
{
	return PlatoonCell(call, 1);
}

u32 HostGetPlatoonLevel(CHostCall& call)
{
	return PlatoonCell(call, 2);
}

u32 HostPlatoonMoveTo(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	// A script's cell must lie on the grid before the platoon keeps it as its target.
	if (platoon && IsGridCell(call.Int(1), call.Int(2), call.Int(3)))
	{
		platoon->MoveTo(call.Int(1), call.Int(2), call.Int(3));
	}
	return 0;
}

u32 HostRemoveUnitFromPlatoon(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	CWorldObject* unit = ObjectArgument(call, 1);
	// A unit that belongs to another platoon is left alone.
	if (platoon && IsOfClass(unit, eClassMovingUnit) && static_cast<CActive*>(unit)->platoon == platoon)
	{
		// With both flags 0, RemoveMember refuses a unit that is moving and leaves no mark to
		// remove it later, so the script has to ask again.
		platoon->RemoveMember(static_cast<CActive*>(unit), 0, 0);
	}
	return 0;
}

u32 HostAddUnitToPlatoon(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	CWorldObject* object = ObjectArgument(call, 1);
	// Only a moving unit of the platoon's own player may join. Two null owners also compare equal,
	// hence the separate owner test below.
	if (!platoon || !IsOfClass(object, eClassMovingUnit) || object->GetLevelPlayer() != platoon->owner)
	{
		return 0;
	}
	CActive* unit = static_cast<CActive*>(object);
	// The join itself happens in SetPlatoon; what follows only concerns the notice, which is sent
	// for a selected platoon.
	if (!unit->SetPlatoon(platoon, 1) || !platoon->IsSelected() || !platoon->owner)
	{
		return 0;
	}
	// The notice needs both a controller on the player and an installed callback; the unit has
	// joined even if neither is there.
	if (platoon->owner->GetGameController() && ControllerNotices.platoonMemberChanged)
	{
		ControllerNotices.platoonMemberChanged(platoon->owner, unit);
	}
	return 0;
}

u32 HostDisbandPlatoon(CHostCall& call)
{
	if (CPlatoon* platoon = PlatoonOf(call))
	{
		(void)platoon->CanReportEvent(14, 0);
		// Disbanding clears the initialised flag and does not take the members out here.
		// RemoveMember clears the same flag when the last unit leaves the platoon of a player of
		// kind 1.
		platoon->flags &= ~static_cast<u32>(CWorldObject::eFlagInitialised);
	}
	return 0;
}

u32 HostSetPlatoonFixedOffsets(CHostCall& call)
{
	if (CPlatoon* platoon = PlatoonOf(call))
	{
		// Any non-zero value fixes the members' present cell offsets; 0 releases them.
		platoon->SetFixedOffsets(call.Int(1));
	}
	return 0;
}

u32 HostPlatoonGetPaintNumber(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	CMovingUnit* leader = platoon ? platoon->GetLeader() : nullptr;
	return leader ? Word(leader->GetColourIndex()) : 0;
}

// ---- Members' methods ----

u32 HostPlatoonSetLights(CHostCall& call)
{
	// ForMembers uses arguments 0 and 1, so the method's own arguments start at 2. The same
	// numbering holds for the functions below that name a member.
	ForMembers(call, [&](CMovingUnit& m) { m.SetLights(call.Int(2)); });
	return 0;
}

u32 HostPlatoonRequestSupply(CHostCall& call)
{
	ForMembers(call, [](CMovingUnit& m) { m.GoToSupplyCenter(); });
	return 0;
}

u32 HostPlatoonStopWeapon(CHostCall& call)
{
	ForMembers(call, [&](CMovingUnit& m) { m.StopWeapon(call.Int(2)); });
	return 0;
}

u32 HostPlatoonSetWeaponMode(CHostCall& call)
{
	ForMembers(call, [&](CMovingUnit& m) { m.SetWeaponMode(call.Int(2), call.Int(3)); });
	return 0;
}

u32 HostPlatoonSetWeaponTargetPoint(CHostCall& call)
{
	ForMembers(call, [&](CMovingUnit& m)
			   { m.SetWeaponTargetPoint(call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6)); });
	return 0;
}

u32 HostPlatoonSetWeaponTarget(CHostCall& call)
{
	// Resolved once before the walk, so that all members get the same object, which may be null.
	CWorldObject* object = ObjectArgument(call, 3);
	ForMembers(call, [&](CMovingUnit& m) { m.SetWeaponTarget(call.Int(2), object, call.Int(4)); });
	return 0;
}

u32 HostPlatoonClearTarget(CHostCall& call)
{
	ForMembers(call, [](CMovingUnit& m) { m.ClearLastAttacker(); });
	return 0;
}

u32 HostPlatoonGetTarget(CHostCall& call)
{
	CWorldObject* found = nullptr;
	ForMembers(call,
			   [&](CMovingUnit& m)
			   {
				   // ForMembers can't stop early, so this test keeps a later member from replacing
				   // the first attacker found in array order.
				   if (!found)
				   {
					   found = m.GetLastAttacker();
				   }
			   });
	return GetScriptMapObjectHandle(found);
}

u32 HostPlatoonGetWeaponCount(CHostCall& call)
{
	// For -1 this is the platoon's total, so members with 2, 0 and 1 weapons give 3; for an index
	// it is that member's own count, and a bad index leaves 0.
	i32 sum = 0;
	ForMembers(call, [&](CMovingUnit& m) { sum += m.GetWeaponCount(); });
	return Word(sum);
}

u32 HostPlatoonSetMembersTarget(CHostCall& call)
{
	CPlatoon* platoon = PlatoonOf(call);
	CWorldObject* object = ObjectArgument(call, 1);
	// Argument 1 is the target object here and not a member index, which is why this walks the
	// array itself instead of using ForMembers.
	for (i32 i = 0; platoon && i < platoon->members.count; ++i)
	{
		platoon->members.items[i].unit->SetWeaponTarget(-1, object, -1);
	}
	return 0;
}

u32 HostPlatoonGetWeaponType(CHostCall& call)
{
	return AskMember(call, [&](CMovingUnit& m) { return Word(m.GetCannonType(call.Int(2))); });
}

u32 HostPlatoonGetWeaponRange(CHostCall& call)
{
	return AskMember(call, [&](CMovingUnit& m) { return Word(m.GetWeaponRange(call.Int(2))); });
}

u32 HostPlatoonGetWeaponSearchRange(CHostCall& call)
{
	// Asks for the weapon's reach, a different query from the GetWeaponRange of the function
	// above.
	return AskMember(call, [&](CMovingUnit& m) { return Word(m.GetWeaponReach(call.Int(2))); });
}

u32 HostPlatoonTestWeaponOnObject(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call, 3);
	return AskMember(call, [&](CMovingUnit& m) { return Word(m.GetWeaponHitState(call.Int(2), object)); });
}

u32 HostPlatoonTestWeaponOnPoint(CHostCall& call)
{
	return AskMember(call, [&](CMovingUnit& m)
					 { return Word(m.GetWeaponHitStateAt(call.Int(2), call.Int(3), call.Int(4), call.Int(5))); });
}

u32 HostPlatoonGetWeaponDirectionTo(CHostCall& call)
{
	CWorldObject* object = ObjectArgument(call, 3);
	return AskMember(call, [&](CMovingUnit& m) { return Word(m.IsWeaponTargetable(call.Int(2), object)); });
}

u32 HostPlatoonGetWeaponDirectionToPoint(CHostCall& call)
{
	return AskMember(call, [&](CMovingUnit& m)
					 { return Word(m.GetWeaponAngleToPoint(call.Int(2), call.Int(3), call.Int(4), call.Int(5))); });
}

// ---- Members' searches, as far as the leader sees ----

namespace
{
/** The script handle of what a member's search found; the search's own counted reference is given back. */
u32 FoundHandle(CWorldObject* found)
{
	// The handle has to be made before the release, because the search's reference may be the last
	// one that keeps the object alive.
	const u32 handle = GetScriptMapObjectHandle(found);
	if (found)
	{
		found->Release();
	}
	return handle;
}
} // namespace

u32 HostPlatoonFindTarget(CHostCall& call)
{
	// The range comes from the leader even when another member does the searching; a platoon
	// without a leader searches with range 0.
	const i32 sight = LeaderSight(PlatoonOf(call));
	return AskMember(call, [&](CMovingUnit& m)
					 { return FoundHandle(m.FindObject(call.Int(2), call.Int(3), call.Int(4), call.Int(5), sight)); });
}

u32 HostPlatoonFindObjects(CHostCall& call)
{
	const i32 sight = LeaderSight(PlatoonOf(call));
	return AskMember(call,
					 [&](CMovingUnit& m)
					 {
						 // The hits stay with the member. The script reads them through the count,
						 // rewind and next calls below, using the same member index.
						 m.FindObjectsInRange(call.Int(2), call.Int(3), call.Int(4), sight);
						 // AskMember needs a u32 from the callback, so a method without an answer
						 // ends in 0u.
						 return 0u;
					 });
}

u32 HostPlatoonFindDefaultTarget(CHostCall& call)
{
	const i32 sight = LeaderSight(PlatoonOf(call));
	return AskMember(call, [&](CMovingUnit& m) { return FoundHandle(m.FindNearestEnemy(sight)); });
}

u32 HostPlatoonFindTargetOfKinds(CHostCall& call)
{
	const i32 sight = LeaderSight(PlatoonOf(call));
	return AskMember(call, [&](CMovingUnit& m) { return FoundHandle(m.FindNearestEnemyOfKinds(call.Int(2), sight)); });
}

u32 HostPlatoonSortSearch(CHostCall& call)
{
	return AskMember(call,
					 [](CMovingUnit& m)
					 {
						 m.SortSearchResults();
						 return 0u;
					 });
}

u32 HostPlatoonSearchCount(CHostCall& call)
{
	return AskMember(call, [](CMovingUnit& m) { return Word(m.GetSearchResultCount()); });
}

u32 HostPlatoonRewindSearch(CHostCall& call)
{
	return AskMember(call, [](CMovingUnit& m) { return Word(m.FirstSearchResult()); });
}

u32 HostPlatoonNextSearchResult(CHostCall& call)
{
	// No reference is given back here, unlike FoundHandle: the object is only borrowed from the
	// member's stored results.
	return AskMember(call, [](CMovingUnit& m) { return GetScriptMapObjectHandle(m.NextSearchResult()); });
}

u32 HostPlatoonClearSearch(CHostCall& call)
{
	return AskMember(call,
					 [](CMovingUnit& m)
					 {
						 m.ClearSearchResults();
						 return 0u;
					 });
}
