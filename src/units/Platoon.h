/** @file
 * `CPlatoon` (class id 0x20101): a group of moving units of one owner that acts as one object.
 *
 * The class is one header with its operations split by responsibility: units/Platoon.cpp (creation, script, commands,
 * the per-tick update, the overrides that keep the group consistent, the script-visible methods),
 * units/PlatoonMembers.cpp (joining, leaving, the leader, offsets), units/PlatoonFormation.cpp (moving in formation,
 * stopping, turning the formation, the path protocol of the members) and units/PlatoonRecord.cpp (the save record).
 * The platoon's script functions are units/PlatoonHost.cpp.
 *
 * Game thread (tick and script calls) and the controller, under the world semaphore; no lock of its own.
 */
#pragma once

#include "base/DynArray.h"
#include "level/RegionRoute.h"
#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

struct GUID;
class CCommand;
class CMovingUnit;
class CScriptInstance;

/** One member of a platoon, in the order of its save record. */
struct CPlatoonMember
{
	/** Entry flags. */
	enum : u32
	{
		eOffsetsFixed = 0x1,
		eArrived = 0x4,
		eSharesRoute = 0x8,
		eBlocked = 0x10,
		eInFormation = 0x20,
		eLeaveSoon = 0x40,
	};

	CMovingUnit* unit; ///< counted
	i16 dx;            ///< formation offset from the leader, in cells
	i16 dy;
	u16 spare;      ///< carried and saved; nothing sets it
	u32 savedMark;  ///< occupancy mark of the member's cell while the marks are lifted
	u32 savedMark2; ///< the same for the cell it steps into
	u32 entryFlags; ///< bits above
};

/**
 * The members of a platoon in order; member 0 is the leader. The array holds one reference per member and releases
 * them when it is freed. Stored form: u32 count, i32 growth step (-1 keeps the current one), then per member the
 * unit as an archive reference, dx, dy and the spare word (u16 each), the two saved marks and the entry flags (u32
 * each).
 */
class CPlatoonMemberArray : public CDynArray<CPlatoonMember>
{
public:
	CPlatoonMemberArray() = default;
	CPlatoonMemberArray(const CPlatoonMemberArray&) = delete;
	CPlatoonMemberArray& operator=(const CPlatoonMemberArray&) = delete;
	~CPlatoonMemberArray() override { RemoveAll(); }

	u32 GetTypeId() const override { return 0; }
	/** Reads the stored form in place of the members held (released first); 0 and an empty array on bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/** Takes entry @p index out and releases its unit. */
	void RemoveEntry(i32 index);
	/** Releases every member and frees the block. */
	void RemoveAll();
};

/**
 * A platoon: members with formation offsets, a platoon script that receives the platoon's commands, the route of
 * the current leg of a journey with its waypoint and target, and a mode word.
 *
 * Ownership: the script instance is owned; the members and the current command are counted. A member records the
 * platoon in `CActive::platoon` (not counted) and carries object flag 0x400000.
 */
class CPlatoon : public CActive
{
public:
	/** Node of the class registry (class id 0x20101). */
	static CClassRegistration classRegistration;

	/** Mode-word bits. */
	enum : u32
	{
		eDomainMask = 0x7,
		eDomainAir = 0x1,
		eDomainLand = 0x2,
		eDomainWater = 0x4,
		eModeNew = 0x8,
		eModeBusy = 0x10,
		eModeFreeUnits = 0x10000000,
		eModeKeepFormation = 0x20000000,
		eModeHeadquartersDefence = 0x40000000,
		eModeScriptBits = 0x70000000,
	};

	/** Flags-word bit of a unit in a platoon. */
	static constexpr u32 eFlagMember = 0x400000;

	CScriptInstance* script = nullptr; ///< owned; null when none
	u32 movementValues[7] = {};        ///< per terrain class, the smallest step time over the members
	CPlatoonMemberArray members;
	i32 currentMember = -1;             ///< -1 until the first member joined
	u64 route = 0;                      ///< the region route of the current leg
	i32 target[3] = {};                 ///< cell x, cell y, level where the platoon was sent
	i32 waypoint[3] = {};               ///< where the current leg ends
	CCommand* currentCommand = nullptr; ///< counted
	u32 mode = eModeNew;

	CPlatoon() = default;
	/** Destroys the script and lets the members go. */
	~CPlatoon() override;

	// Object operations (units/Platoon.cpp, units/PlatoonRecord.cpp).

	/** 0x20101. */
	u32 GetTypeId() const override { return 0x20101; }
	/** The active record, then the platoon's; 0 when the active record or the script record fails. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The active initialisation; mode word 8; the platoon takes its object id here. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Enters the object id again (after a load); no presence marks, as the platoon stands nowhere itself. */
	void RegisterId() override { CMapObject::RegisterId(); }
	/** Destroys the script (clean-up, no stop call), lets every member go, then the active form. */
	void ReleaseReferences() override;
	void OnLevelRemoved(i32 level) override;
	/** One tick: the pending command, the script, arrivals and legs, dissolving; 0 once the platoon is gone. */
	i32 Update(i32 tickFlags) override;
	/** The average of the members' positions; the platoon's own position without members. */
	u16 GetPositionX() override;
	u16 GetPositionY() override;
	i32 StartCommand(CCommand* command) override;
	/** The queue of the platoon moves on (members pass theirs here). */
	void AdvanceCommandQueue(CCommand* command, i32 keep) override;
	/** The platoon joins @p other by handing over its members that are not in transit. */
	i32 SetPlatoon(CActive* other, i32 leaveOld) override;
	CPlatoon* AsPlatoon() override { return this; }
	/** @p unit leaves its platoon and joins this one (its SetPlatoon). */
	i32 EnlistUnit(CActive* unit) override { return unit->SetPlatoon(this, 1); }
	void SetSelected(i32 selected, i32 talk) override;
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The platoon's changes of the selection's 52-entry command table. */
	void GetCommandStates(i32* table) override;
	/** One button per command row of the platoon script that has a state text; nothing without script. */
	void FillCommandPanel(CCommandList& list) override;
	/** The state text of the platoon script's command row @p row; 0 without script or text. */
	i32 GetCommandName(i32 row, CCountedString& outText) override;

	// Script-visible methods (units/Platoon.cpp).

	/** EndCommand (keep). */
	void DropCommandTarget(i32 keep) override;
	i32 IsEnemy(CWorldObject* object) override;
	i32 IsNeutral(CWorldObject* object) override;
	i32 IsAlly(CWorldObject* object) override;
	i32 IsObjectVisible(CWorldObject* object) override;
	i32 GetMapLeft() override;
	i32 GetMapTop() override;
	i32 GetMapRight() override;
	i32 GetMapBottom() override;
	/** Octagonal distance from the leader's cell; 0 without members. */
	i32 GetDistanceTo(i32 x, i32 y) override;
	/** The formation stop; nothing without members. */
	void StartCommand10() override;
	/** 1 when a member is in transit. */
	i32 HasFlag1000() override;
	i32 HasEquipmentCapability1() override;
	i32 HasEquipmentCapability2() override;
	i32 HasEquipmentCapability4() override;
	i32 HasEquipmentCapability8() override;

	// Script and commands (units/Platoon.cpp).

	/** Loads the built-in platoon script (@p flag picks one of two) and starts it; without the class none. */
	void CreateScript(i32 flag) override;
	/** Changes the script to the one with @p guid; 1 when the platoon runs it afterwards, 0 when refused. */
	i32 SetScriptByGuid(const GUID& guid) override;
	/** The GUID of the script's class; zeros without script. */
	void GetScriptGuid(GUID& out) const;
	/** EndCommand: the queue moves on after the current command, which is released. */
	void EndCommand(i32 keep);

	// Members (units/PlatoonMembers.cpp).

	/** Adds @p unit: 1 joined, 0 refused (in transit, not a moving unit, another movement domain). */
	i32 AddMember(CActive* unit) override;
	/** Removes @p unit; without @p force a unit in transit stays (0), marked to leave later with @p markLater. */
	i32 RemoveMember(CActive* unit, i32 force, i32 markLater) override;
	/** The index of @p unit among the members, or -1. */
	i32 FindMember(CActive* unit) const;
	/** Member @p index becomes the leader; the offsets are re-based on it. */
	void MakeLeader(i32 index);
	CMovingUnit* GetCurrentMember() const;
	CMovingUnit* GetLeader() const { return members.count > 0 ? members.items[0].unit : nullptr; }
	/** Sums of the members' hit points and maximum, their count, and the sum of their fire power (-1 when none). */
	void GetMemberTotals(i32& hitPoints, i32& maxHitPoints, i32& count, i32& firePower);
	/** StartCommand of every member with @p command. */
	void GiveCommandToMembers(CCommand* command);
	void UpdateMovementValues();
	/** The translation of "translate" + the platoon definition's name into @p out; @p out is left as it was when the
	 * definition has no name or the key no translation. */
	void GetDisplayName(CCountedString& out) const;
	i32 GetLeaderX() const;
	i32 GetLeaderY() const;
	i32 GetLeaderLevel() const;
	/** Rows of four behind the leader. */
	void SetGridFormation();
	/** On: every offset becomes the member's cell offset from the leader and is marked fixed; off: unmarked. */
	void SetFixedOffsets(i32 on);
	/** 1 when a live member was seen by one of @p players in this or the previous visibility period. */
	virtual i32 IsSeenByMembers(u16 players);
	/** 1 when a member has special equipment with capability @p bit. */
	i32 AnyMemberHasCapability(i32 bit);

	// Formation and movement (units/PlatoonFormation.cpp).

	/** Sends the platoon to cell (@p x, @p y) of @p level. */
	void MoveTo(i32 x, i32 y, i32 level);
	/** The formation stop. */
	void Stop();
	/** Turns every offset by @p heading (64, 128, 192; others change nothing). */
	void RotateFormation(i32 heading);
	/** 1 when member @p index stands at its place in the formation. */
	i32 IsAtFormationPlace(i32 index) const;
	/** Drops dead members; with @p save lifts the members' occupancy marks off the grid and keeps them. */
	void LiftMemberMarks(i32 save);
	/** Writes the kept marks back into the members' cells and forgets them, so that a second call writes nothing. */
	void RestoreMemberMarks();
	/** The seven movement values that members plan with. */
	const u32* GetMovementValues() const { return movementValues; }
	/** The platoon's route for @p member (0 when it must plan its own; the other members are lifted then). */
	u64 GetRouteForMember(CMovingUnit* member, CRegionRoute& regionList);
	void OnMemberRouted(CMovingUnit* member);
	/** The regions of @p route from @p member's cell into @p regionList; 1 when every step lies in its class. */
	i32 BuildMemberPath(CRegionRoute& regionList, u64 path, CMovingUnit* member);
	void OnMemberArrived(CMovingUnit* member);
	/** 1 when @p member, running into @p other of the same platoon that has not arrived, is marked blocked. */
	i32 MayPass(CMovingUnit* member, CMovingUnit* other);
	/** Member @p index's formation cell for (@p x, @p y): the offset added, clamped to the playable area. */
	void FormationCell(i32 index, i32 x, i32 y, i32& outX, i32& outY) const;

private:
	/** Steps 2 to 4 of the update for a platoon with members. */
	void UpdateMembers();
	/** Sends member @p index to cell (@p x, @p y) of @p level. */
	void SendMember(i32 index, i32 x, i32 y, i32 level);
	/** 1 for a member that counts as arrived this tick (see units/PlatoonFormation.cpp). */
	i32 NoteArrival(i32 index);
	/** Plans a route from (@p x, @p y, @p level) to the target with the platoon's costs. */
	u64 PlanRoute(i32 x, i32 y, i32 level);
	/** Route sharing for every member (step 9 of MoveTo). */
	void ChooseRouteSharing();
};
