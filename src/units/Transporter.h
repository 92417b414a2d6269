/** @file
 * `CTransporter` (class id 0x4040101): the player's transport aircraft, which carries units and money between the
 * levels the player holds.
 */
#pragma once

#include "base/ObjectArchive.h"
#include "base/RefCounted.h"
#include "game/PlayerAircraft.h"
#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

class CBuilding;
class CCommand;
class CCommandList;

/**
 * The transport aircraft. It lands on the landing anchor of a transport centre (building kind 29), opens its ramp,
 * takes in units of its owner that drive onto its cell, puts them out one by one on command, and takes money out of
 * or back into its level player's account. To change level it climbs away, leaves the map, spends the flight time in
 * its player's list of travelling transporters and lands at the landing building of the destination level.
 *
 * Transport states (`mode`): 0 in transit, 1 landing, 2 taking off, 3 landed, 4 unloading, 5 pause after unloading.
 * Sub-states (`subState`, states 3 and 4): 0 ramp opening, 1 ramp closing, 2 full, 3 waiting for a unit, 4 door
 * opening for a boarding unit, 5 taking it in, 6 door closing, 7 waiting for a free cell, 8 door opening for a
 * leaving unit, 9 putting it out, 10 door closing.
 *
 * Ownership: counted references to the units aboard, the boarding unit and the pending command. The destination
 * level player is not counted: the player clears it (ForgetLevelPlayer) when that level player goes away.
 */
class CTransporter : public CAircraft, public CPlayerTransporter
{
public:
	/** Node of the class registry (class id 0x4040101). */
	static CClassRegistration classRegistration;

	/** Definition words read by the transporter, besides the aircraft's. */
	enum : i32
	{
		eWordCapacity = 33,
		eWordLandingHeight = 34,
		eWordDoorRanges = 35, ///< 35..42: boarding-opening, boarding-closing, leaving-opening, leaving-closing
	};
	/** Command kinds. */
	enum : u16
	{
		eCommandUnload = 273,
		eCommandMoveToLevel = 274,
		eCommandTakeMoney = 275,
		eCommandPutMoney = 276,
	};
	/** Most money aboard. */
	static constexpr i32 MaxMoneyAboard = 5000;

	CTransporter() = default;
	/** Releases the boarding unit, every unit aboard and the pending command. */
	~CTransporter() override;

	/** 0x4040101. */
	u32 GetTypeId() const override { return 0x4040101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Releases the boarding unit and the pending command, then the active object's references. */
	void ReleaseReferences() override;
	/** Drops what lies on the removed level (boarding unit, pending command's target, units aboard). */
	void OnLevelRemoved(i32 level) override;
	/** Gives up its height bands, then the aircraft's removal. */
	void RemoveFromMap(i32 mode) override;
	/** The state machine; in transit 1 once it has arrived somewhere it can land. */
	i32 Update(i32 tickFlags) override;
	/** Tells the player, loses the units aboard and gives its cell back, then the active object's end. */
	void OnDestroyed() override;
	/** The aircraft's registration, then its height bands. */
	void RegisterId() override;
	/** The four transporter commands (1); other kinds 0. */
	i32 StartCommand(CCommand* command) override;
	/** The transporter's command panel: money, unloading and the levels it may fly to; empty in transit. */
	void FillCommandPanel(CCommandList& list) override;
	/** Gives itself and every unit aboard to @p levelPlayer, which becomes the destination. */
	i32 SetLevelPlayer(CObjectOwner* levelPlayer) override;

	/** Flies in from above @p building's landing anchor (state 1). */
	void FlyToBuilding(CBuilding* building);
	/** Lands at the destination's transport centre; 0 (nothing else changed) when there is none. */
	i32 FlyToPlayerBase() override;
	/** FlyToBuilding for @p centre, a building. */
	void FlyToTransportCenter(CWorldObject* centre) override;
	i32 GetTransportMode() const override { return mode; }
	CLevelPlayer* GetTargetLevelPlayer() const override { return targetLevelPlayer; }
	/** 1 when a unit may board now: room aboard and the transporter landed or pausing. */
	i32 CanBoard() const;
	/** The length of the boarding-opening door range. */
	i32 GetDoorLength() const;
	/** Clears the destination (and the player's view of it) when it is @p levelPlayer, which goes away. */
	void ForgetLevelPlayer(const CLevelPlayer* levelPlayer) override;
	/** The capacity of the definition. */
	i32 Capacity() const;
	/** Units aboard. */
	i32 UnitsAboard() const { return unitsAboard.count; }
	/** Unit @p index aboard (in boarding order). */
	CWorldObject* UnitAboard(i32 index) const { return unitsAboard.items[index]; }

	/** 1 when the transporter may be at @p altitude: takes the altitude's height band when it is free. */
	i32 UpdateHeightBand(i32 altitude);
	/** One landing step; 1 while landing, 0 when down. */
	i32 LandStep();
	/** One take-off step; 1 while climbing, 0 at the top. */
	i32 TakeOffStep();
	/** The first own unit standing still on the transporter's cell, into @p out (counted); 0 when none. */
	i32 FindUnitToBoard(CRefHolder<CWorldObject>& out);

	// Fields, in record order (after the aircraft's). The player reads `mode` and the destination.
	i32 heightBand = -1;                       ///< lowest band held in the air word of its cell; -1 none
	i32 mode = eModeLanded;                    ///< transport state
	i32 countdown = 0;                         ///< ticks left in transit (state 0) and in the pause (state 5)
	i32 doorSteps = 0;                         ///< frames still to play of the door animation
	u8 doorStep = 1;                           ///< +1, or 255 for -1
	i32 subState = 3;                          ///< what the landed transporter is doing
	CRefHolder<CCommand> pendingMove;          ///< an unload or move command held back while a unit passes the door
	CLevelPlayer* targetLevelPlayer = nullptr; ///< destination; not counted
	CArchivedObjectArray<CWorldObject> unitsAboard; ///< counted, boarding order
	CRefHolder<CWorldObject> boardingUnit;          ///< the unit being taken in
	i16 dropOff[3] = {};                            ///< cell x, cell y, level where unloaded units are sent
	i32 cellMarked = 0;                             ///< 1 while its cell kind is 1 for unloading
	i32 moneyAboard = 0;                            ///< 0..MaxMoneyAboard
	// The player's view of the flight (CPlayerTransporter) is kept up to date by SyncPlayerView.

private:
	/** Carries out @p command (no hold-back check). */
	void RunCommand(CCommand* command);
	/** Command 274 to level slot @p slot. */
	void MoveToLevel(i32 slot);
	/** Command 273's drop-off point. */
	void ChooseDropOff();
	/** The door range @p range (0..3) starts. */
	void StartDoorRange(i32 range);
	/** One door animation step; 1 while steps remain. */
	i32 DoorStep();
	/** The pending command, when there is one, is carried out and released. */
	void RunPendingCommand();
	/** Puts @p unit out on the transporter's cell and sends it to the drop-off point. */
	void UnloadUnit(CWorldObject* unit);
	/** Shows @p unit on the ramp: attachment place 1 when its definition's carry word is 2, else place 0. */
	void ShowOnRamp(CWorldObject* unit);
	/** Takes the units shown on the ramp (attachment places 0 and 1) off it; @p clearSnow clears their snow first. */
	void ClearRamp(bool clearSnow);
	/** Clears the bits of its bands in its cell's air word. */
	void ClearBands();
	/** Sets the bits of bands @p from..14 in its cell's air word. */
	void SetBands(i32 from);
	/** 1 when another transporter holds a band below its own in its cell. */
	bool LowerBandTaken() const;
	/** The band of @p altitude over the transporter's cell. */
	i32 BandOf(i32 altitude) const;
	/** Sets the occupancy code of its cell on the surface level. */
	void SetCellKind(u32 kind);
	/** The occupancy code of its cell on the surface level (2 or 3 while a unit stands there). */
	u32 CellKind() const;
	/** Sets the flight target from @p building's landing anchor and the definition's landing height. */
	void TargetLandingAnchor(CBuilding* building, CPosition& anchor);
	/** Refreshes the player's view of the flight. */
	void SyncPlayerView();
	/** The landing steps' end: landed, ramp or sub-state, the announcement. */
	void Touchdown();
	/** The take-off's end: into the travelling list, off the map. */
	void LeaveLevel();
	/** Definition word @p word; 0 without a definition. */
	i32 DefinitionWord(i32 word) const;
};
