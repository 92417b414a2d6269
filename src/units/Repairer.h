/** @file
 * `CRepairer` (class id 0x20c00101): the service vehicle. It carries one repair tool (`CRepairEquipment`) and works on
 * an object standing next to it in one of four modes: repair (hit points and electronics of an own or allied
 * object), convert (take over a disabled enemy object), repaint (give an own or allied object another player's
 * colours) and upgrade (fit the newest parts, chassis version and shield to an object of the same player).
 *
 * The unit script orders the work with command codes 19 to 22; RunCommandCode checks the order and starts the work
 * states, which StepState runs once per tick after the movement step (units/RepairerWork.cpp):
 *
 * | state | |
 * |---|---|
 * | 42 | start work on the target |
 * | 43, 44 | the vehicle turns toward the target; 44: a turn without work, then idle |
 * | 45 | the tool turns toward the target |
 * | 46 | start animation |
 * | 47, 48, 49, 50 | repairing, converting, repainting, upgrading |
 * | 51, 52 | end animation, then idle (51) or start again (52) |
 * | 53 | leave work at once |
 *
 * A repairer may lose its tool (a part exchange, a damaged record): every use of the tool is guarded, and without one
 * every capability answers 0 and every order is refused.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/RepairEquipment.h"
#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The service vehicle. Ownership: the tool and the target are counted references.
 */
class CRepairer : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x20c00101). */
	static CClassRegistration classRegistration;

	/** Command codes of the class. */
	enum : i32
	{
		eCommandRepair = 19,
		eCommandConvert = 20,
		eCommandRepaint = 21,
		eCommandUpgrade = 22,
	};

	/** Work modes. */
	enum : u8
	{
		eModeNone,
		eModeRepair,
		eModeConvert,
		eModeRepaint,
		eModeUpgrade,
	};

	/** Upgrade mask bits. */
	enum : u8
	{
		eUpgradeParts = 0x01,
		eUpgradeChassis = 0x02,
		eUpgradeShield = 0x04,
	};

	/** Words of the tool's definition that the vehicle reads beyond the tool's own (our record layout). */
	enum : i32
	{
		eToolWordHitPointsPerStep = 42,
		eToolWordElectronicsPerStep = 43,
	};
	/** Bit of the tool definition's capability word beside its five (CRepairEquipment): the tool can upgrade. */
	static constexpr i32 eToolCanUpgrade = 0x20;

	// Fields, in save order.
	CRefHolder<CRepairEquipment> equipment;
	u8 upgradeMask = eUpgradeParts | eUpgradeChassis | eUpgradeShield;
	CRefHolder<CWorldObject> target;
	u8 repairMode = eModeNone;
	i16 workCountdown = 0;  ///< ticks to the next work step
	u8 paintNumber = 0;     ///< the repairer's own paint number, or the one SetPaintNumber stored
	i16 targetCell[3] = {}; ///< cell x, y and level of the target when the work began
	u8 targetHeading = 0;   ///< from the repairer toward the target
	u8 repaintNumber = 0;   ///< the paint number a repaint order gives the target
	i32 moved = 0;          ///< 1: the target moved to another cell within reach; the work restarts
	i32 toggle = 0;         ///< alternates hit points first and electronics first

	CRepairer();
	~CRepairer() override;

	/** 0x20c00101. */
	u32 GetTypeId() const override { return 0x20c00101; }
	/** The moving-unit record, then the repairer's 11 items; a tool of another class is dropped as bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Finds the tool and takes the own paint number, then the scripted unit's start. */
	void AfterCreate() override;
	/** Drops the target, then the moving-unit references. */
	void ReleaseReferences() override;
	/** The moving-unit form, then the target is dropped when it lives on the removed level. */
	void OnLevelRemoved(i32 level) override;
	/** A change to no owner or to one that is not own or allied aborts the work first. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** The moving-unit entries, then the entries that lead to work become 10 and 11. */
	void GetCommandStates(i32* table) override;
	/** The script's command rows; the upgrade rows 17 to 20 only when the tool can upgrade. */
	void FillCommandPanel(CCommandList& list) override;

	/** Takes the first repair tool among the four part slots and their sub-parts; none leaves the vehicle without. */
	void FindEquipment() override;

	// ---- The unit-script methods ----

	/** RepairObject, ConvertObject, RepaintObject (with the paint number), UpgradeObject. */
	void StartCommand19(CWorldObject* object) override;
	void StartCommand20(CWorldObject* object) override;
	void StartCommand21(CWorldObject* object, i32 paint) override;
	void StartCommand22(CWorldObject* object) override;
	i32 IsRepairing() override;
	i32 IsConverting() override;
	i32 IsRepainting() override;
	i32 IsUpgrading() override;
	/** CanRepairUnits, CanRepairBuildings, CanConvertUnits, CanConvertBuildings, CanRepaint, CanUpgrade: the
	 * tool's answers, 0 without a tool. */
	i32 RepairerEquipment225() override;
	i32 RepairerEquipment226() override;
	i32 RepairerEquipment227() override;
	i32 RepairerEquipment228() override;
	i32 RepairerEquipment229() override;
	i32 CanRepaint() override;
	i32 CanRepairObject(CWorldObject* object) override;
	i32 CanConvertObject(CWorldObject* object) override;
	i32 CanRepaintObject(CWorldObject* object) override;
	i32 CanUpgradeObject(CWorldObject* object) override;
	i32 IsObjectInReach(CWorldObject* object) override;
	i32 IsObjectInReachFrom(CWorldObject* object, i32 x, i32 y, i32 level) override;
	/** FindWorkCellX: a free cell beside the object into the result shared by all repairers; its x. */
	i32 FindReachPoint(CWorldObject* object) override;
	/** GetWorkCellY, GetWorkCellLevel: the shared result. */
	i32 GetReachPointY(CWorldObject* object) override;
	i32 GetReachPointZ(CWorldObject* object) override;
	/** SetPaintNumber: 1 when the tool can repaint and @p paint names a player slot in use. */
	i32 SetRepairLevel(i32 paint) override;
	/** ExcludeUpgradeParts, ExcludeUpgradeChassis, ExcludeUpgradeShield. */
	void SetRepairFlag1(i32 exclude) override;
	void SetRepairFlag2(i32 exclude) override;
	void SetRepairFlag4(i32 exclude) override;

	// ---- Target tests ----

	i32 CanRepairTarget(CWorldObject* object);
	i32 CanConvertTarget(CWorldObject* object);
	i32 CanRepaintTarget(CWorldObject* object, i32 paint);
	/** 1 when the tool definition has the upgrade flag. */
	i32 ToolCanUpgrade() const;
	/** 1 when @p object exists, is not flying or has landed, and touches cell (@p x, @p y, @p level). */
	static i32 TouchesCell(CWorldObject* object, i32 x, i32 y, i32 level);

	// ---- Work states (units/RepairerWork.cpp) ----

	/** The movement step, then the work states. */
	i32 StepState() override;
	/** Codes 19 to 22 start or refuse work; any other code winds the work down first. */
	void RunCommandCode() override;
	/** The moving-unit form, then the work is aborted and the target dropped. */
	void ClearCommand() override;
	/** The tool returns to rest and the state winds down; @p clearMode also ends the mode. */
	void AbortWork(i32 clearMode);

private:
	/** The target as an active object when it is still valid on the repairer's level map, else null. */
	CActive* ValidTarget();
	/** Asks the target to hold still for @p ticks. */
	void HoldTarget(i32 ticks);
	/** last - first of tool frame range @p range (0 without a tool). */
	i32 RangeSpan(i32 range) const;
	/** A tool word beyond the tool's own layout, 0 without a tool. */
	i32 ToolWord(i32 word) const;
	/** Plays the end animation of the current mode. */
	void PlayModeEnd();
	/** Releases the target and ends the work with the end animation @p end of the tool when none is held. */
	void FinishStep(i32 workState);
	void StepStart();
	void StepRepair();
	void StepConvert();
	void StepRepaintOrUpgrade();
	void ApplyUpgrades(CActive* object);
	/** The target moved off its remembered cell: released when it no longer can be reached, else moved = 1. */
	void NoteTargetMoved(CActive* object);
};

/** The number of player slots in use: the index of the last occupied slot of the player table + 1. */
i32 PlayerSlotsInUse();
