/** @file
 * `CBuilder` (class id 0x2c00101): the builder vehicle, its job and the cells of the job.
 *
 * Job kinds: 0 none, 1 a building, 2 a wall, 3 a trench, 4 levelled ground, 5/6 a wide/narrow bridge, 7/8 a
 * wide/narrow tunnel, 9 single-cell changes. Line jobs (2, 3, 4, 9) work the first of their job cells and drop it when
 * done; bridge and tunnel jobs walk their cells with the current index. Job cell marks: 0 cannot be worked, 1 can,
 * 2 a cell of a bridge end row.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "units/BridgePlanner.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"

/** One pending height change of a height vertex (trenches, levelling, ramps, tunnels). Saved as its 16 bytes. */
struct CTerrainChange
{
	u8 x;
	u8 y;
	u8 kind;    ///< trenches: profile position 0..5; ramps: 1 to the deck height, 2 below the deck
	i8 step;    ///< height change a tick
	i32 delta;  ///< the whole change: target minus the height when the record was made
	i32 done;   ///< sum of the steps made so far
	i32 target; ///< trenches: the target height
};
static_assert(sizeof(CTerrainChange) == 16, "a terrain change is saved as 16 bytes");

using CTerrainChangeArray = CDynArray<CTerrainChange, CPersistentPlainKind<CTerrainChange>>;

/** Job kinds. */
enum : i32
{
	buildNone = 0,
	buildBuilding = 1,
	buildWall = 2,
	buildTrench = 3,
	buildFlatTerrain = 4,
	buildWideBridge = 5,
	buildNarrowBridge = 6,
	buildWideTunnel = 7,
	buildNarrowTunnel = 8,
	buildCells = 9,
};

/**
 * Whether job kind @p kind may work on cell (@p x, @p y) of @p level: the cell must be passable for the builder
 * (levelling also takes kinds 11 and 12 on the surface; with @p ignoreKind a trench takes any kind), free, and not a
 * bridge cell; with @p allowOwnCell the cell of @p position counts as free. 0 outside the grid.
 */
i32 CanWorkOnCell(i32 kind, i32 x, i32 y, i32 level, const CPosition& position, i32 allowOwnCell, i32 ignoreKind);

/** Traces the line from @p from to @p to for job kind @p kind into @p out (one cell wide and four-connected, two
 * cells wide for kind 9) and marks each cell with CanWorkOnCell at @p position's level (@p usePositionLevel) or 0. */
void PlanLineCells(i32 kind, CPointArray& out, CCellPoint from, CCellPoint to, const CPosition& position,
				   i32 usePositionLevel);

/** Removes the first @p n points of @p cells (all of them when fewer), keeping the order of the rest. */
void DropLeadingCells(CPointArray& cells, i32 n);

/** Drops leading cells of @p cells until one can be worked and lies more than 3 cells (octagonal) from @p anchor, or is
 * the only one left; 1 when one remains. The marks are refreshed on the way. */
i32 ValidateLineStart(i32 kind, CPointArray& cells, CCellPoint anchor, const CPosition& position, i32 usePositionLevel,
					  i32 ignoreKind);

/** The cells of a line of buildings ordered from @p from to @p to (level 0), appended to @p out in order: the line is
 * planned as a wall, and each usable cell lying more than 3 cells (octagonal) from the one taken before is taken. */
void PlanOrderedLine(CCellPoint from, CCellPoint to, CPointArray& out);

/** Tunnel lines on level 1 (two cells wide for @p wide): open cells are marked 0 and skipped, the first cell closed to
 * tunnels and all after it are marked 0, every other cell 1. 0 when a point is not on level 1. */
i32 PlanTunnelLine(CCellPoint from, CCellPoint to, i32 wide, CPointArray& out);

/** 1 when a cell with the four corner heights (ring order from its first corner) is gentle enough to stand on: at
 * most 179 between the highest and the lowest corner and a twist of at most 93. */
i32 IsCellSlopeWalkable(i32 h0, i32 h1, i32 h2, i32 h3);

/** 1 when the tunnel-level cell can be dug: not yet open and not closed to tunnels. */
i32 IsDiggableTunnelCell(i32 x, i32 y);

/** 1 when a tunnel may start at the cell: level 1, diggable, and a four-neighbour already open. */
i32 CanStartTunnelAt(i32 x, i32 y, i32 level);

/**
 * The builder vehicle. Ownership: the building, the site, the two towers and the two work effects are counted
 * references.
 */
class CBuilder : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x2c00101). */
	static CClassRegistration classRegistration;

	// Fields, in save order where they are saved.
	u16 jobKind = 0;
	CWorldObject* building = nullptr; ///< counted
	CWorldObject* site = nullptr;     ///< counted
	u8 buildX = 0;
	u8 buildY = 0;
	u8 buildLevel = 0;
	u8 buildDirection = 0; ///< direction index times 64
	u8 workX = 0;
	u8 workY = 0;
	u8 workLevel = 0;
	u8 rampHeading = 0;
	i32 animationCount = 0;
	i8 animationStep = 0;
	i32 jobTimer = -1;
	u8 buildingWalls = 0;
	CPointArray jobCells;
	CMapPoint currentCell{0, 0, 0};  ///< z: the mark (1 = set)
	CMapPoint previousCell{0, 0, 0}; ///< z: the mark (1 = set)
	CTerrainChangeArray terrainChanges;
	CWorldObject* previousTower = nullptr; ///< counted
	CWorldObject* currentTower = nullptr;  ///< counted
	i32 vertexMask = 0;
	i32 levelHeight = 0;
	i32 levelStep = 0;
	i32 nearRamp = 0;
	i32 farRamp = 0;
	i32 rampChanges = 0;
	i32 farRampDue = 0;
	i32 rampRect[4] = {0, 0, 0, 0};
	i32 currentIndex = 0;
	i32 deckHeight = 0;
	u8 nearDirection = 0;
	u8 farDirection = 0;
	CWorldObject* workEffects[2] = {nullptr, nullptr}; ///< counted

	CBuilder() = default;
	~CBuilder() override;

	/** 0x2c00101. */
	u32 GetTypeId() const override { return 0x2c00101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The items of the builder's record, after the moving unit's, in record order (Load and Save). */
	void WalkBuilderRecord(CRecordIo& io);
	void ReleaseReferences() override;
	/** The moving unit's initialisation; then whether the wall definition (value 50) is a building (towers). */
	[[nodiscard]] int InitFromDefinition(i32 id) override;

	// ---- Job kind and job cells ----
	/** The building job (kind 1): the building of definition @p definitionId at cell (@p x, @p y, @p level) facing
	 * @p direction (0..3), made with its construction site. 0, with nothing changed, outside the level, for another
	 * direction, or for a definition that is not a building of the owner's race. */
	i32 SetBuildingJob(i32 x, i32 y, i32 level, i32 direction, i32 definitionId) override;
	/** Forgets the job (StopJob (1)); kinds 2..9 become the job kind, any other leaves none. Answers @p kind. */
	i32 SetJobKind(i32 kind);
	i32 GetJobKind() const { return jobKind; }
	/** Stops the work by state and, with @p clear, forgets the job, its cells and its references. Answers 0. */
	i32 StopJob(i32 clear);
	/** StopJob (1), keeping the job kind. */
	i32 StopWork();
	/** Plans the cells between two cells for the job kind and adds them; 1 when cells were added. */
	i32 AddJobLine(i32 x0, i32 y0, i32 level0, i32 x1, i32 y1, i32 level1);
	/** True, with the running host call reported, when the job cells are as many as a script may plan. */
	bool PlanFull();
	/** Appends one cell; 1 when it was taken. */
	i32 AddJobCell(i32 x, i32 y, i32 level);
	/** Whether AddJobCell would take the cell. */
	i32 CanAddJobCell(i32 x, i32 y, i32 level);
	/** Moves on to the next job cell; 0 when none is left. */
	i32 NextJobCell();
	/** Empties @p out and fills it with the line of the job kind between the two cells. */
	void PlanLine(CPointArray& out, i32 x0, i32 y0, i32 x1, i32 y1);
	/** Whether the builder may work on the current job cell from cell (@p x, @p y) of @p level. */
	i32 IsWorkPosition(i32 x, i32 y, i32 level);
	/** 1 while there is work left. */
	i32 HasJobCells();
	/** The cell being worked (the builder's own cell when there is none). */
	void GetJobCell(i32& x, i32& y, i32& level);
	i32 GetJobCellX();
	i32 GetJobCellY();
	i32 GetJobCellLevel();
	/** Chooses the work position for the current job cell (kept in the work fields); answers its x. */
	i32 ComputeWorkPosition();
	i32 GetWorkPositionY() const { return workY; }
	i32 GetWorkPositionLevel() const { return workLevel; }
	/** A cell from which to work on the first job cell of a line job, within @p radius of it; 1 when found. */
	i32 FindLineWorkPosition(i32 kind, CMapPoint& out, i32 radius);
	/** A tunnel-level cell beside the job cell at @p index; 1 when found. */
	i32 FindTunnelWorkPosition(i32 index, CMapPoint& out);
	/** 1 unless a wall of towers has a previous tower and cell (@p x, @p y) lies on its link line to the first job
	 * cell. */
	i32 IsOffTowerLink(i32 x, i32 y);
	/** Whether one may stand on the cell once the pending height changes are made (their targets count). */
	i32 IsStandCellLevel(i32 x, i32 y, i32 level);
	/** A cell from which to lay the bridge piece at job cell @p index: a bridge cell just laid beside it, or a stand
	 * beside the first cells; 1 when found. */
	i32 FindBridgeWorkPosition(i32 index, CMapPoint& out);
	/** A four-neighbour of (@p x, @p y) inside the level by the candidate rules; 1 when found. */
	i32 FindStandCellNear(i32 x, i32 y, i32 level, CMapPoint& out);
	/** 1 while a bridge ramp phase runs. */
	bool InRampPhase() const { return nearRamp != 0 || farRamp != 0; }

	// ---- Unit-script methods ----
	/** Command code 25: work on the building. */
	void StartCommand25() override { SetUnitCommand(25); }
	/** Command code 26: work on the current job cell. */
	void StartCommand26() override { SetUnitCommand(26); }
	/** IsWorking. */
	i32 IsBuilding() override { return IsWorking(); }
	/** SetJobKind. */
	void SetBuildMode(i32 kind) override { (void)SetJobKind(kind); }
	i32 GetBuildMode() override { return GetJobKind(); }
	/** CanWorkFrom the builder's own cell. */
	i32 CanBuildHere() override { return CanWorkFrom(CellX(), CellY(), Level()); }
	i32 CanBuildAt(i32 x, i32 y, i32 level) override { return CanWorkFrom(x, y, level); }
	/** ComputeWorkPosition: the work x. */
	i32 GetBuildPointX() override { return ComputeWorkPosition(); }
	i32 GetBuildPointY() override { return GetWorkPositionY(); }
	i32 GetBuildPointZ() override { return GetWorkPositionLevel(); }
	/** A script's plan stops growing at MaxScriptPlanCells cells (PlanFull reports the call). */
	i32 PlanBuildLine(i32 x0, i32 y0, i32 level0, i32 x1, i32 y1, i32 level1) override
	{
		return PlanFull() ? 0 : AddJobLine(x0, y0, level0, x1, y1, level1);
	}
	i32 AddBuildPoint(i32 x, i32 y, i32 level) override { return PlanFull() ? 0 : AddJobCell(x, y, level); }
	i32 CanAddBuildPoint(i32 x, i32 y, i32 level) override { return CanAddJobCell(x, y, level); }
	/** StopWork. */
	void ClearBuildPlan() override { (void)StopWork(); }
	i32 HasBuildPlan() override { return HasJobCells(); }
	i32 GetBuildPlanX() override { return GetJobCellX(); }
	i32 GetBuildPlanY() override { return GetJobCellY(); }
	i32 GetBuildPlanZ() override { return GetJobCellLevel(); }
	i32 NextBuildPoint() override { return NextJobCell(); }
	/** Whether the builder may work on the job from cell (@p x, @p y, @p level): beside the building's footprint for
	 * the building job, a work position for the others. */
	i32 CanWorkFrom(i32 x, i32 y, i32 level);

	// ---- States 63..71 and the work (units/BuilderWork.cpp, units/BuilderLand.cpp) ----
	/** The movement step, then the builder's own states. */
	i32 StepState() override;
	/** Command codes 25 (building work) and 26 (line work) start or continue the work; any other code stops it. */
	void RunCommandCode() override;
	void Disable() override;
	/** The active object's enabling; a builder at terrain work shows its work effects again. */
	void Enable() override;
	/** The work effects at the model's attachment points 36 and 37, following the builder (definition value 80). */
	void StartWorkEffects();
	/** A change to no owner or to one that is not allied forgets the job. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** Drops the building, the site and the towers that live on the level that goes away; the job with them. */
	void OnLevelRemoved(i32 level) override;
	/** Brings the land of a running terrain work up to date first. */
	void RemoveFromMap(i32 mode) override;
	/** 1 while a job runs in one of the work states. */
	i32 IsWorking() const;
	/** Copies the job cells still to work into @p out (line jobs all, bridges and tunnels from the current index);
	 * 0 with nothing copied for other kinds or when no cell is left. */
	i32 CopyJobCells(CPointArray& out) const;
	/** 0 only while a building job's site is not yet on the grid (the order markers show the planned building). */
	i32 IsTargetPlaced() const;
	/** The cell worked now: line jobs the first job cell, bridges and tunnels the one at the current index; 0 when
	 * there is none. */
	i32 GetCurrentJobCell(CMapPoint& out) const;
	/** The price of one piece for command kind @p command (low 16 bits): 31 a wall piece, 33 and 34 a bridge piece;
	 * 0 for other kinds or no definition. */
	i32 GetPiecePrice(i32 command) const;
	/** State 63: whether the job cell may still be worked (levelling: the analysis of the cell). */
	i32 CheckJobStart();
	/** End of the start animation: 0 failed, 1 no money, 2 started. */
	i32 StartJobStep();
	/** One tick of state 68; non-zero while work remains. */
	i32 WorkStep();
	/** Brings the land of a stopped terrain work up to date; the pending changes stay for a resumed job. */
	void FlushTerrainUpdate();
	/** Lists the trench profile vertices across the first job cell, each with its profile kind. */
	void BuildTrenchProfile();
	/** Drops the profile vertices that may not change and gives the others their target and step; 0 with no cells. */
	i32 ComputeTrenchHeights();
	/** Links the builder's cell to a passable neighbour when a height change left it closed in. */
	void OpenOwnCell();

private:
	i32 Value(i32 index) const;
	bool IsTerrainWork() const;
	i32 AnimationGroup() const;
	void SetFrame(i32 frame);
	void AdvanceFrame();
	void BeginWorkAnimation();
	void LoopWorkAnimation();
	void EndWorkAnimation();
	/** Ends a running animation at once (a new command): flush, end animation, then @p newState. */
	void EndWorkNow(i32 newState);
	void GoIdle();
	void WorkStateStep();
	void ActOnJobStart(i32 answer);
	i32 VertexHeight(i32 x, i32 y) const;
	bool VertexUnderBuilding(i32 x, i32 y) const;
	/** Sets a vertex when it may change; 1 when it did. */
	i32 ChangeVertex(i32 x, i32 y, i32 height);
	void UpdateLand(i32 x0, i32 y0, i32 x1, i32 y1, i32 pass);
	/** The levelling window (the first job cell's 2 x 2 vertices clipped to the level); false when empty. */
	bool LevellingWindow(i32& x0, i32& y0, i32& x1, i32& y1) const;
	i32 AnalyseLevelling();
	void AddProfileVertex(i32 x, i32 y, i32 kind);
	i32 TrenchWorkStep();
	/** The placement test of the building job; on failure the building and the site are dropped. */
	i32 TestBuildingPlacement();
	/** Job 1 start: waits for money, places the site (holding the building) and answers as StartJobStep. */
	i32 StartBuildingStep();
	/** Job 1: 1 while the site is still being built. */
	i32 BuildingWorkStep();
	/** Wall start: places the next tower on the first job cell and answers as StartJobStep. */
	i32 StartTowerStep();
	/** Wall start: lays the piece that joins the pieces around the first job cell and the next cell. */
	i32 StartWallPieceStep();
	/** Lays wall or bridge piece @p pieceId at (@p x, @p y, @p level) as the builder's site (a bridge piece with
	 * @p deckHeight and ramp end @p end): 0 without the piece's record or when it cannot be laid, 1 while the owner
	 * has no money for a piece that costs, 2 once laid. */
	i32 LayPieceAsSite(i32 pieceId, i32 x, i32 y, i32 level, i32 heading, i32 deckHeight, i32 end);
	/** Wall work: 1 while the site is under construction; a finished tower becomes the previous one. */
	i32 WallWorkStep();
	/** The tunnel index moves from @p start to the first workable, still closed cell; the cells are emptied and 0
	 * answered when there is none. */
	i32 SeekTunnelCell(i32 start);
	// ---- Bridges (units/BuilderBridge.cpp) ----
	/** Plans the bridge of the job kind between the two cells with its ramps and the first work position. */
	i32 PlanBridgeJob(i32 x0, i32 y0, i32 level0, i32 x1, i32 y1, i32 level1);
	/** The ramp changes of one end of @p plan, appended to the terrain changes. */
	void AddRampChanges(const SBridgePlan& plan, i32 far);
	/** The ramp rectangle around @p count changes from @p from (only kind 1 with @p edgesOnly), 3 and 4 cells out. */
	void SetRampRect(i32 from, i32 count, bool edgesOnly);
	/** The current index moves to the first cell where a piece can still be laid; the cells are freed when none. */
	i32 SkipBuiltBridgeCells();
	/** After a cell: the next piece, else the far ramp when one is due; 0 when the bridge is done. */
	i32 AdvanceBridgePhase();
	i32 CheckBridgeStart();
	i32 StartBridgeStep();
	i32 BridgeWorkStep();
	/** The last tick of a ramp: the rest of each running ramp record at once, the records dropped. */
	void FinishRampRecords();
	/** A surface cell that is free and no bridge cell, or the builder's own cell. */
	bool IsBridgeWorkCell(i32 x, i32 y) const;
	bool IsBridgeCell(i32 x, i32 y) const;
	/** The stand searches of FindLineWorkPosition around the first job cell (@p fx, @p fy). */
	i32 SearchLineWorkPosition(i32 kind, CMapPoint& out, i32 radius, i32 fx, i32 fy);
	bool IsInsideMap(i32 x, i32 y, i32 level) const;
	static void ReleaseRef(CWorldObject*& object);
	/** Lets a work effect die out and releases it. */
	static void StopEffect(CWorldObject*& effect);
	void DropWorkEffects();
};
