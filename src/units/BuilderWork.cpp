/** @file
 * The builder's states 63..71 (turning to the work, start, loop and end animations, waiting for money), the command
 * codes 25 and 26, and its owner, level and map questions. The land work is in units/BuilderLand.cpp.
 */
#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "units/Builder.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

namespace
{
/** The heading from one cell towards another; the own cell faces east. */
i32 HeadingBetween(i32 dx, i32 dy)
{
	return dx == 0 && dy == 0 ? 64 : HeadingTowards(dx, dy);
}

/** First definition value of the start, loop and end frames of an animation group. */
enum : i32
{
	// Each group is six values in a row: first and last frame of the start, the loop and the end.
	// The ground group thus takes 73 and 74 for the start, 75 and 76 for the loop, 77 and 78 for
	// the end.
	eGroupPiece = 61,
	eGroupTunnel = 67,
	eGroupGround = 73,
};
} // namespace

i32 CBuilder::Value(i32 index) const
{
	return definition ? definition->GetWord(index) : 0;
}

// A bridge counts only during its ramp phase, so the answer can change in the middle of one job.
bool CBuilder::IsTerrainWork() const
{
	switch (jobKind)
	{
	case buildTrench:
	case buildFlatTerrain:
	case buildWideTunnel:
	case buildNarrowTunnel:
	case buildCells:
		return true;
	case buildWideBridge:
	case buildNarrowBridge:
		return InRampPhase();
	default:
		return false;
	}
}

// A result of 0 means no animation; the callers then return early and leave the frame and count as
// they were.
i32 CBuilder::AnimationGroup() const
{
	switch (jobKind)
	{
	case buildBuilding:
	case buildWall:
		return eGroupPiece;
	case buildTrench:
	case buildFlatTerrain:
		return eGroupGround;
	case buildWideBridge:
	case buildNarrowBridge:
		return InRampPhase() ? eGroupGround : eGroupPiece;
	case buildWideTunnel:
	case buildNarrowTunnel:
	case buildCells:
		return eGroupTunnel;
	default:
		return 0;
	}
}

void CBuilder::SetFrame(i32 frame)
{
	const i32 frames = model ? model->GetFrameCount() : 1;
	// A frame outside the model is ignored and the old one stays. Without a model only frame 0
	// passes, and the limit of 256 keeps the value within its byte.
	if (frame >= 0 && frame < frames && frame < 256)
	{
		animationFrame = static_cast<u8>(frame);
	}
}

void CBuilder::AdvanceFrame()
{
	SetFrame(animationFrame + animationStep);
}

void CBuilder::BeginWorkAnimation()
{
	const i32 group = AnimationGroup();
	if (!group)
	{
		return;
	}
	SetFrame(Value(group));
	animationStep = 1;
	// The count is the number of advances, not of frames: frames 10 to 14 show 10 at once and then
	// advance 4 times.
	animationCount = Value(group + 1) - Value(group);
}

// Runs again for each round of the loop, so the work effects of tunnel and ground work are started
// anew each time.
void CBuilder::LoopWorkAnimation()
{
	const i32 group = AnimationGroup();
	if (!group)
	{
		return;
	}
	if (group != eGroupPiece)
	{
		StartWorkEffects();
	}
	SetFrame(Value(group + 2));
	animationStep = 1;
	animationCount = Value(group + 3) - Value(group + 2);
}

void CBuilder::EndWorkAnimation()
{
	const i32 group = AnimationGroup();
	if (!group)
	{
		return;
	}
	if (group != eGroupPiece)
	{
		DropWorkEffects();
	}
	const i32 first = Value(group + 4);
	const i32 last = Value(group + 5);
	SetFrame(first);
	// The end animation may run backwards.
	animationStep = static_cast<i8>(first < last ? 1 : -1);
	// Kept positive in both directions: frames 20 to 15 give a step of -1 and a count of 5.
	animationCount = first < last ? last - first : first - last;
}

// Breaks off work at once but still plays the end animation. The state passed in decides what
// follows it: 69 leads to idle, 70 to the start of the next job. The job kind must still be set,
// as the terrain and animation questions depend on it.
void CBuilder::EndWorkNow(i32 newState)
{
	FlushTerrainUpdate();
	if (IsTerrainWork())
	{
		SetChangeFlagsNow(1);
	}
	EndWorkAnimation();
	ClearChangeFlags(0x20);
	SetUnitState(newState);
}

void CBuilder::GoIdle()
{
	ClearChangeFlags(0x20);
	SetPushable(1);
	SetUnitStateNotify(0);
}

i32 CBuilder::StepState()
{
	MoveStep();
	if (unitState >= 63 && unitState <= 71)
	{
		WorkStateStep();
	}
	return 1;
}

// Takes the answer of StartJobStep: 2 starts the work loop, 1 waits for money, and anything else
// goes to the end animation.
void CBuilder::ActOnJobStart(i32 answer)
{
	if (answer == 2)
	{
		if (IsTerrainWork())
		{
			SetChangeFlags(0x20);
		}
		LoopWorkAnimation();
		SetUnitStateNotify(68);
	}
	else if (answer == 1)
	{
		// A zero count lets state 67 look at the money on its very next step.
		animationCount = 0;
		SetUnitStateNotify(67);
	}
	else
	{
		ClearChangeFlags(0x20);
		if (IsTerrainWork())
		{
			SetChangeFlagsNow(1);
		}
		EndWorkAnimation();
		SetUnitStateNotify(69);
	}
}

// The normal path is 63 (choose heading), 64 (turn), 66 (start animation), 68 (work loop), 69 (end
// animation), then idle. State 67 waits for money before 68, 70 plays the end animation and goes
// back to 63, and 65 is a turn that ends in idle.
void CBuilder::WorkStateStep()
{
	switch (unitState)
	{
	case 63:
	{
		if (!CheckJobStart())
		{
			GoIdle();
			return;
		}
		i32 x = 0;
		i32 y = 0;
		i32 level = 0;
		i32 heading = 0;
		if (InRampPhase() && (jobKind == buildWideBridge || jobKind == buildNarrowBridge))
		{
			// The ramp heading is used as it is, without the offset and rounding applied below.
			TurnTo(rampHeading);
			SetUnitStateNotify(64);
			return;
		}
		if (jobKind == buildBuilding)
		{
			// Towards the building's cell.
			heading = site ? HeadingBetween(buildX - CellX(), buildY - CellY()) : 0;
		}
		else if (HasJobCells())
		{
			GetJobCell(x, y, level);
			heading = HeadingBetween(x - CellX(), y - CellY());
		}
		const i32 kind = jobKind;
		// The last test relies on the order of the job kinds: everything from buildWideTunnel on
		// uses value 59.
		const i32 offsetValue = kind == buildTrench                                     ? 60
								: (kind == buildFlatTerrain || kind >= buildWideTunnel) ? 59
																						: 58;
		// Wraps into 0..255 and rounds down to one of eight directions. With an offset of 10, a
		// heading of 64 becomes 54 and then 32, and a heading of 0 becomes 246 and then 224.
		heading = ((heading - Value(offsetValue)) & 0xFF) & ~31;
		TurnTo(heading);
		SetUnitStateNotify(64);
		return;
	}
	case 64:
	case 65:
		if (ContinueMove())
		{
			return;
		}
		if (unitState == 65)
		{
			GoIdle();
			return;
		}
		if (IsTerrainWork())
		{
			SetChangeFlagsNow(1);
		}
		BeginWorkAnimation();
		SetUnitStateNotify(66);
		return;
	case 66:
		if (animationCount >= 1)
		{
			--animationCount;
			AdvanceFrame();
			return;
		}
		// The job step starts only once the start animation has run out.
		ActOnJobStart(StartJobStep());
		return;
	case 67:
		if (animationCount > 0)
		{
			--animationCount;
			return;
		}
		// Money may also have gone below 0; the builder waits for as long as there is none.
		if (owner && owner->money <= 0)
		{
			CanReportNoMoney();
			// Twenty steps count down, and the one after them looks at the money again.
			animationCount = 20;
			SetUnitStateNotify(67);
			return;
		}
		ActOnJobStart(StartJobStep());
		return;
	case 68:
	{
		// Work goes on in every step of the loop, but the answer counts only in a step where the
		// animation has run out, so a loop in progress is always played to its end.
		const i32 more = WorkStep();
		if (animationCount >= 1)
		{
			--animationCount;
			AdvanceFrame();
			return;
		}
		if (more)
		{
			LoopWorkAnimation();
			SetUnitStateNotify(68);
			return;
		}
		Census(ECensus::eBuilderWork, jobKind);
		ClearChangeFlags(0x20);
		if (IsTerrainWork())
		{
			SetChangeFlagsNow(1);
		}
		EndWorkAnimation();
		SetUnitStateNotify(69);
		return;
	}
	case 69:
	case 70:
		if (animationCount >= 1)
		{
			--animationCount;
			AdvanceFrame();
			return;
		}
		ClearChangeFlags(0x20);
		if (unitState == 69)
		{
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		else
		{
			SetUnitStateNotify(63);
		}
		return;
	default: // 71: stopped before the turn began
		GoIdle();
		return;
	}
}

// Codes 25 and 26 start work if the builder already stands in the right place, else they make it
// idle. Any other code stops a job in progress, or goes to the base class when there is none.
void CBuilder::RunCommandCode()
{
	const i32 code = commandCode;
	const bool working = unitState >= 63 && unitState <= 71;
	if (code != 25 && code != 26)
	{
		if (working)
		{
			StopJob(0);
		}
		else
		{
			CMovingUnit::RunCommandCode();
		}
		return;
	}
	// In a state that is neither idle nor work, the base class handles even 25 and 26.
	if (unitState != 0 && !working)
	{
		CMovingUnit::RunCommandCode();
		return;
	}
	commandCode = 0;
	const bool animating = unitState >= 66 && unitState <= 70;
	// Code 25 needs a building job with the builder beside the footprint; code 26 needs a job with
	// cells and the builder on its work position.
	const bool startWork = code == 25 ? jobKind == buildBuilding && AsBuilding(site) &&
											AsBuilding(site)->IsAdjacentAt(buildX, buildY, buildLevel, buildDirection,
																		   CellX(), CellY(), Level())
									  : jobKind >= buildWall && jobKind <= buildCells && HasJobCells() &&
											IsWorkPosition(CellX(), CellY(), Level());
	if (startWork)
	{
		SetPushable(0);
		if (animating)
		{
			// The end animation of the old work plays first, and state 70 then enters 63 for the
			// new job.
			EndWorkNow(70);
		}
		else
		{
			SetUnitState(63);
		}
		return;
	}
	if (animating)
	{
		EndWorkNow(69);
		// Stays unpushable while the end animation plays; state 69 lifts this when it is done.
		SetPushable(0);
	}
	else
	{
		SetPushable(1);
		SetUnitState(0);
	}
}

void CBuilder::Disable()
{
	CMovingUnit::Disable();
	DropWorkEffects();
}

// ---- Owner, level and map ----

void CBuilder::ChangeOwner(CObjectOwner* levelPlayer)
{
	// The job survives a change of owner only if the new owner's vision mask includes the old
	// owner. This is settled before the base call, while owner is still the old one; a missing
	// owner on either side stops the job.
	const bool allied = levelPlayer && owner && (levelPlayer->visionMask & owner->ownBit);
	if (!allied)
	{
		StopJob(1);
	}
	CMovingUnit::ChangeOwner(levelPlayer);
}

void CBuilder::OnLevelRemoved(i32 level)
{
	CMovingUnit::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	if (!removed)
	{
		return;
	}
	// Walks pointers to the members, so that a released reference is also cleared in the builder.
	// Losing any one of the four cancels the job.
	for (CWorldObject** held : {&building, &site, &previousTower, &currentTower})
	{
		CLevelPlayer* heldOwner = *held ? (*held)->GetLevelPlayer() : nullptr;
		if (heldOwner && heldOwner->GetLevelMap() == removed)
		{
			(*held)->Release();
			*held = nullptr;
			jobKind = buildNone;
		}
	}
}

void CBuilder::RemoveFromMap(i32 mode)
{
	// The pending terrain update goes out before the builder leaves the map.
	FlushTerrainUpdate();
	CMovingUnit::RemoveFromMap(mode);
}

// State 65 is left out because that turn ends in idle, and 71 because no work has begun.
i32 CBuilder::IsWorking() const
{
	const i32 state = unitState;
	return jobKind != buildNone && state >= 63 && state <= 70 && state != 65 ? 1 : 0;
}

// Bridges and tunnels give only the cells from the current index on: with 6 cells and index 4,
// cells 4 and 5 are copied. The other line jobs give all their cells. The output is emptied even
// when the result is 0.
i32 CBuilder::CopyJobCells(CPointArray& out) const
{
	out.SetSize(0, -1, 0);
	const i32 kind = jobKind;
	i32 start = 0;
	if (kind >= buildWideBridge && kind <= buildNarrowTunnel)
	{
		start = currentIndex;
	}
	else if (kind < buildWall || kind > buildCells)
	{
		return 0;
	}
	if (start < 0 || start >= jobCells.Count())
	{
		return 0;
	}
	for (i32 i = start; i < jobCells.Count(); ++i)
	{
		out.Add(jobCells[i]);
	}
	return 1;
}

// Only a building job whose site is off the grid answers 0; other jobs, and a job without a site,
// count as placed.
i32 CBuilder::IsTargetPlaced() const
{
	return jobKind == buildBuilding && site && !(site->flags & eFlagOnGrid) ? 0 : 1;
}

// Bridges and tunnels move along by currentIndex, while the other jobs with cells use the first
// entry. On 0 out is left untouched.
i32 CBuilder::GetCurrentJobCell(CMapPoint& out) const
{
	const i32 kind = jobKind;
	if (kind >= buildWall && kind <= buildFlatTerrain)
	{
		if (jobCells.Count() == 0)
		{
			return 0;
		}
		out = jobCells[0];
		return 1;
	}
	if (kind == buildCells && jobCells.Count() > 0)
	{
		out = jobCells[0];
		return 1;
	}
	if (kind >= buildWideBridge && kind <= buildNarrowTunnel && currentIndex >= 0 && currentIndex < jobCells.Count())
	{
		out = jobCells[currentIndex];
		return 1;
	}
	return 0;
}

i32 CBuilder::GetPiecePrice(i32 command) const
{
	// Only the low 16 bits select the piece, so 0x1001F counts as 31 and takes its record number
	// from value 50. Kinds without a record cost 0.
	const i32 kind = command & 0xFFFF;
	const i32 id = kind == 31 ? Value(50) : (kind == 33 || kind == 34 ? Value(52) : -1);
	const CParameterRecord* record = id == -1 ? nullptr : ParameterDatabase.GetRecord(id);
	return record ? record->GetWord(4) : 0;
}
