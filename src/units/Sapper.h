/** @file
 * `CSapper` (class id 0x8c00101): the mine layer. It carries a stock of mines and lays one in the cell where it stands
 * on command; while it drives it clears enemy mines in front of it and uncovers enemy mines around it. Its unit script
 * plans mine fields: the sapper keeps a field (a rectangle swept in one of three patterns, or a list of cells) and
 * answers the next cell to mine.
 *
 * States: 8 a flying sapper lands before laying, 9 a landing cut short, 10 the arm opens, 11 a mine is laid, 12 the
 * arm closes. Command code 13 lays a mine.
 *
 * Definition words (after the moving unit's 49): 49 mine detection radius in 4 x 4-cell blocks, 50/51 mine
 * definition (name, id), 52 mine capacity, 53-56 frames of the third animation (arm at rest, arm open, laying start,
 * laying end), 57/58 laying effect (name, id; -1 none).
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"

class CMapObject;

/**
 * The mine layer. Ownership: the cell list is owned; the mines it lays belong to the map.
 */
class CSapper : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x8c00101). */
	static CClassRegistration classRegistration;

	/** Definition words. */
	enum : i32
	{
		eWordDetectionRadius = 49,
		eWordMineDefinition = 51,
		eWordMineCapacity = 52,
		eWordArmRest = 53,
		eWordArmOpen = 54,
		eWordLayingStart = 55,
		eWordLayingEnd = 56,
		eWordLayingEffect = 58,
	};

	/** Field modes. */
	enum : i32
	{
		eFieldNone,
		eFieldAll,
		eFieldSparse,
		eFieldRandom,
		eFieldList,
	};

	static constexpr i32 eCommandLayMine = 13;
	/** The change flag of the laying arm. */
	static constexpr u8 eChangeArm = 0x20;

	// Fields, in save order.
	i32 mineCount = 0;          ///< the stock
	i32 fieldMode = eFieldNone; ///< 0 none, 1 every cell, 2 every second cell, 3 random cells, 4 list of cells
	i32 detectionCountdown = 0; ///< ticks to the next clearing of mines ahead
	i32 armSteps = 0;           ///< frames still to play of the arm animation
	i32 armStep = 1;            ///< +1 or -1
	i16 firstCorner[3] = {};    ///< x, y, level; the smaller x and y
	i16 secondCorner[3] = {};   ///< the larger x and y; the level is kept but not used
	i16 currentCell[3] = {};    ///< the cell the field walk has reached
	u8 sweepDirection = 0;      ///< 0..7, see SetMineField
	CPointArray cellList;       ///< the cells of mode 4, the next one first

	// From the definition (not saved).
	i32 mineKind = -1; ///< the mine definition
	i32 maxMines = 0;  ///< the mine capacity

	CSapper() { roleFlags |= eRoleSapper; }

	/** 0x8c00101. */
	u32 GetTypeId() const override { return 0x8c00101; }
	/** The moving-unit record, then the sapper's; bad field values are dropped as bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The moving unit's set-up; a full stock and the arm at rest. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Parts plus the mine stock; parts plus the capacity. */
	u16 GetAmmo() override;
	u16 GetMaxAmmo() override;
	/** After every sighting pass: uncovers enemy mines around. */
	void OnMarksUpdated() override;
	/** A change to no owner or to one that is not allied stops the laying and drops the field. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** Every twelfth tick the mines ahead are cleared. */
	void PreUpdate() override;
	i32 StepState() override;
	void RunCommandCode() override;
	/** The moving-unit form; then the laying stops and the field is dropped. */
	void ClearCommand() override;

	/** Adds @p count mines to the stock (the definition is not looked at). */
	void AddMines(i32 mineDefinition, i32 count) override;
	/** The capacity less the stock, with the mine kind. */
	i32 GetMissingMines(i32& outKind) const override
	{
		outKind = mineKind;
		return maxMines - mineCount;
	}
	/** 1 when the stock is not the capacity. */
	i32 IsShortOfMines() override { return mineCount != maxMines ? 1 : 0; }
	/** Brings the stock to the capacity with the definition's mine kind; 1 when it was short. */
	i32 RefillMines() override;
	/** In modes 1 to 3 the current cell and the sweep direction: 1; else 0. */
	i32 GetMineLayingTarget(CMapPoint& cell, i32& direction) const;
	/** In mode 4 with cells: the first cell, 1; else 0. */
	i32 GetNextListCell(CMapPoint& cell) const;
	/** In mode 4 with cells: copies the list, 1; else 0. */
	i32 CopyCellList(CPointArray& out) const;

	/** The cell test: the chassis can stand on the terrain, and the cell is free or the sapper's own. */
	i32 IsCellMineable(i32 x, i32 y, i32 level);
	/** Stores and orders the corners, starts at the corner nearest to the sapper and finds the first cell of
	 * @p pattern (1 to 3); 1 when there is one. */
	i32 SetMineField(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2, i32 pattern);
	/** Drops the first list cell and finds the next mineable one; 0 (the list freed) when none is left. */
	i32 NextListCell();
	/** The next cell of the field's pattern; 0 when the rectangle is used up. */
	i32 NextFieldCell();
	/** Clears the enemy mines in the three cells ahead. */
	void ClearMinesAhead();
	/** Makes enemy mines within the detection radius visible to the owner's side. */
	void UncoverMines();
	/** The laying effect at the model anchors 36 and 37. */
	void MakeLayingEffects();

	// ---- The unit-script methods ----

	/** LayMine. */
	void StartCommand13() override;
	/** IsLayingMine. */
	i32 IsLayingMines() override;
	i32 HasMines() override;
	i32 GetMineCount() override;
	i32 CanLayMineAt(i32 x, i32 y, i32 level) override;
	/** SetMineFieldAll, SetMineFieldSparse, SetMineFieldRandom. */
	i32 PlanMineLine(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2) override;
	i32 PlanMineArea(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2) override;
	i32 PlanMineBorder(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2) override;
	/** SetMineLine. */
	i32 ExtendMinePlan(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2) override;
	/** AddMineCell. */
	i32 AddMinePoint(i32 x, i32 y, i32 level) override;
	/** ClearMineField, HasMineField. */
	void ClearMinePlan() override;
	i32 HasMinePlan() override;
	/** GetMineTargetX, GetMineTargetY, GetMineTargetLevel. */
	i32 GetMinePlanX() override;
	i32 GetMinePlanY() override;
	i32 GetMinePlanZ() override;
	/** NextMineTarget. */
	i32 NextMinePoint() override;
	/** IsSweepingField, IsFieldModeAll, IsFieldModeSparse, IsFieldModeRandom, IsFieldModeList. */
	i32 IsMinePlanShaped() override;
	i32 IsMineLinePlan() override;
	i32 IsMineAreaPlan() override;
	i32 IsMineBorderPlan() override;
	i32 IsMinePointPlan() override;

private:
	i32 ChassisClass() const;
	/** The third animation frame becomes @p frame when the model has it. */
	void SetArmFrame(i32 frame);
	/** Starts closing the arm: state 12. */
	void CloseArm();
	/** The arm closes or the landing is cut short; the cell list is freed and the field dropped. */
	void StopLaying();
	void LayMine();
	/** Moves the walk one cell (pattern 1 and 3) or two (pattern 2) on; 0 past the rectangle's end. */
	i32 AdvanceWalk(i32 step, bool offsetRows);
	/** The target of the field or list in mode 1 to 4, for coordinate @p index (0 x, 1 y, 2 level). */
	i32 MineTarget(i32 index);
	/** The field set-up calls with a pattern. */
	i32 StartField(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2, i32 pattern);
	/** Appends the cells and, in mode 0, turns the list on when one of them can be mined. */
	i32 AppendCells(const CPointArray& cells);
	bool IsInsideMap(i32 x, i32 y, i32 level) const;
};
