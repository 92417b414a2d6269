/*
 * Runs the miner as a state machine: RunCommandCode turns a dig or unload command into a work
 * state, and StepState advances that state through WorkStep, tick by tick. Digging goes from
 * lowering the tool through a repeated loop, in which DigLoad turns cell units into cargo, to
 * raising it. Unloading goes from alignment through the wait for the dock to BookLoads, after
 * which the cargo is empty. The frame count, countdown and direction are members that one state
 * prepares for the next, so they must be set when a state is entered. Cancelling goes through
 * AbortWork, which picks a state that ends idle.
 */
#include "units/Miner.h"

#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "objects/FollowingEffect.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/ModelPart.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

CClassRegistration CMiner::classRegistration(0x4c00101, sizeof(CMiner), CreateRegisteredObject<CMiner>);

CCellPoint CMiner::foundResourceCell = {0, 0, 0};

namespace
{
/** Model anchors of the two dig effects. */
constexpr i32 DigEffectAnchors[2] = {36, 37};

/** The miner's save record after the moving unit's, one list for both directions. */
void WalkMinerRecord(CMiner& m, CRecordIo& io)
{
	// The order of these calls is the layout of the saved record. Moving or inserting one makes
	// existing records load shifted values.
	io.Value(m.cargo);           // 1
	io.Value(m.timer);           // 2
	io.Value(m.steps);           // 3
	io.Value(m.motionDirection); // 4
	io.Ref(m.deliveryBuilding);  // 5
	io.Value(m.markHeld);        // 6
	io.Point(m.deliveryPoint);   // 7
	io.Value(m.deliveryHeading); // 8
	io.Value(m.deliveryAltitude);
	io.Ref(m.digEffects[0]); // 10, 11
	io.Ref(m.digEffects[1]);
	io.Value(m.harvestX); // 12
	io.Value(m.harvestY);
	io.Value(m.harvestLevel);
}
} // namespace

// ---- Object ----

int CMiner::Save(CStream& stream)
{
	if (!CMovingUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkMinerRecord(*this, io);
	return 1;
}

int CMiner::Load(CStream& stream)
{
	if (!CMovingUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkMinerRecord(*this, io);
	if (stream.status != 0)
	{
		return 0;
	}
	// A damaged record must not give a motion without a direction, a mark without its building or a point off the
	// grid.
	const bool pointValid = harvestLevel == eNoHarvestPoint || IsGridCell(harvestX, harvestY, harvestLevel);
	if ((motionDirection != 1 && motionDirection != -1) || markHeld > 1 || (markHeld && !deliveryBuilding) ||
		!pointValid)
	{
		io.BadData();
		return 0;
	}
	return 1;
}

int CMiner::InitFromDefinition(i32 id)
{
	if (!CMovingUnit::InitFromDefinition(id))
	{
		return 0;
	}
	SetFrame(Value(eWordRestFrame));
	return 1;
}

void CMiner::ReleaseReferences()
{
	deliveryBuilding.Reset();
	// Only the references: this also runs on a half-loaded graph, where the effects are not on the map.
	DropDigEffects();
	CMovingUnit::ReleaseReferences();
}

void CMiner::OnLevelRemoved(i32 level)
{
	CMovingUnit::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	const CLevelPlayer* buildingOwner = deliveryBuilding ? LevelPlayerOf(deliveryBuilding->owner.Get()) : nullptr;
	if (removed && buildingOwner && buildingOwner->GetLevelMap() == removed)
	{
		// The building goes away with its owner's level, so the mark is simply forgotten here
		// instead of being given back through ClearMinerMark.
		markHeld = 0;
		deliveryBuilding.Reset();
	}
}

void CMiner::RemoveFromMap(i32 mode)
{
	// Giving the mark back needs deliveryBuilding, so this comes before the moving unit's own
	// removal.
	ClearHeldMark();
	StopDigEffects();
	CMovingUnit::RemoveFromMap(mode);
}

void CMiner::GetCommandStates(i32* table)
{
	CMovingUnit::GetCommandStates(table);
	if (!table)
	{
		return;
	}
	table[6] = 4;
	for (i32 entry : {32, 33, 38, 39})
	{
		table[entry] = 7;
	}
}

void CMiner::Disable()
{
	CMovingUnit::Disable();
	StopDigEffects();
}

void CMiner::Enable()
{
	CActive::Enable();
	// Disable dropped the effects but left the state alone, so a miner still in the dig loop has
	// to create them again.
	if (unitState == 16)
	{
		StartDigEffects();
	}
}

void CMiner::ChangeOwner(CObjectOwner* levelPlayer)
{
	// The test uses the old owner's mask and therefore has to run before the base class replaces
	// the owner. A miner without an owner counts as not allied.
	const bool allied = levelPlayer && owner && (owner->visionMask & levelPlayer->ownBit);
	if (!allied)
	{
		AbortWork();
		DropDeliveryBuilding();
	}
	CMovingUnit::ChangeOwner(levelPlayer);
}

// ---- Helpers ----

i32 CMiner::Value(i32 index) const
{
	return definition ? definition->GetWord(index) : 0;
}

i32 CMiner::DigTime() const
{
	// A countdown below 0 would never reach the dig.
	const i32 ticks = Value(eWordDigTime);
	return ticks > 0 ? ticks : 0;
}

i32 CMiner::Capacity() const
{
	// The cargo is one byte: a larger capacity would wrap it to nothing.
	const u32 capacity = static_cast<u32>(Value(eWordCapacity));
	// The unsigned conversion sends negative values to the upper limit too: 300 and -1 both give
	// 255, while 12 stays 12.
	return capacity > 255 ? 255 : static_cast<i32>(capacity);
}

void CMiner::SetFrame(i32 frame)
{
	const i32 frames = model ? model->GetFrameCount() : 1;
	// A refused frame leaves the current one standing, but callers still count their steps down,
	// so a motion with bad frame numbers ends anyway. Without a model only frame 0 passes.
	if (frame >= 0 && frame < frames && frame < 256)
	{
		animationFrame = static_cast<u8>(frame);
	}
}

void CMiner::StartRaise()
{
	const i32 first = Value(eWordRaiseFirstFrame);
	const i32 last = Value(eWordRaiseLastFrame);
	motionDirection = first < last ? 1 : -1;
	// The count starts at the frame shown now, not at the motion's first frame, so a half-lowered
	// tool rises from where it is. With first 40, last 20 and current frame 35, the direction is
	// -1 and 15 steps remain.
	steps = last > animationFrame ? last - animationFrame : animationFrame - last;
}

void CMiner::ClearHeldMark()
{
	if (markHeld && deliveryBuilding)
	{
		deliveryBuilding->ClearMinerMark();
	}
	markHeld = 0;
}

void CMiner::DropDeliveryBuilding()
{
	ClearHeldMark();
	deliveryBuilding.Reset();
}

void CMiner::GoIdle()
{
	SetPushable(1);
	SetUnitStateNotify(0);
}

// ---- Unit-script operations ----

void CMiner::StartCommand14()
{
	// The zero point carries no meaning: RunCommandCode digs at the miner's own cell.
	SetUnitCommandPoint(eCommandDig, 0, 0, 0);
}

void CMiner::StartCommand15()
{
	SetUnitCommandPoint(eCommandUnload, 0, 0, 0);
}

i32 CMiner::IsHarvesting()
{
	const i32 state = unitState;
	return state == 13 || state == 15 || state == 16 || state == 17 ? 1 : 0;
}

i32 CMiner::IsUnloading()
{
	return unitState >= 18 && unitState <= 24 ? 1 : 0;
}

i32 CMiner::SetDeliveryBuilding(CWorldObject* object)
{
	if (!object)
	{
		DropDeliveryBuilding();
		return 0;
	}
	return AssignDeliveryBuilding(object);
}

CWorldObject* CMiner::GetDeliveryBuilding()
{
	if (!IsLive(deliveryBuilding.Get()))
	{
		DropDeliveryBuilding();
		return nullptr;
	}
	return deliveryBuilding.Get();
}

void CMiner::SetHarvestPoint(i32 x, i32 y, i32 level)
{
	// A point outside the level leaves the remembered one unchanged. The check also comes before
	// the narrowing to 16 bits, which could otherwise turn a bad coordinate into a plausible one.
	if (IsInsideLevelMap(GetLevelMap(), x, y, level))
	{
		harvestX = static_cast<u16>(x);
		harvestY = static_cast<u16>(y);
		harvestLevel = static_cast<u16>(level);
	}
}

i32 CMiner::GetDeliveryBuildingX()
{
	return deliveryBuilding ? deliveryPoint.x >> 8 : 0;
}

i32 CMiner::GetDeliveryBuildingY()
{
	return deliveryBuilding ? deliveryPoint.y >> 8 : 0;
}

i32 CMiner::GetDeliveryBuildingZ()
{
	return deliveryBuilding ? deliveryPoint.z >> 13 : 0;
}

i32 CMiner::IsFull()
{
	return cargo >= Capacity() ? 1 : 0;
}

i32 CMiner::FindResource()
{
	// The result is shared by all miners, so a caller has to read the found coordinates before
	// another miner searches.
	if (FindVisibleResourceCell(owner, CellX(), CellY(), Level(), foundResourceCell))
	{
		return 1;
	}
	foundResourceCell = CCellPoint{static_cast<u16>(CellX()), static_cast<u16>(CellY()), static_cast<u16>(Level())};
	return 0;
}

CWorldObject* CMiner::FindNearestBuilding10()
{
	CActive* found = FindNearestOwnBuilding(10);
	return found && static_cast<CBuilding*>(found)->TakesMinerDeliveries() ? found : nullptr;
}

CWorldObject* CMiner::FindNearestBuilding11()
{
	CActive* found = FindNearestOwnBuilding(11);
	return found && static_cast<CBuilding*>(found)->TakesMinerDeliveries() ? found : nullptr;
}

void CMiner::GetHarvestPoint(i32& x, i32& y, i32& level) const
{
	x = harvestX;
	y = harvestY;
	level = harvestLevel;
}

void CMiner::GetDeliveryBuildingCell(i32& x, i32& y, i32& level) const
{
	// A cell is 256 units wide and a level 8192 high, so x 0x1280 is cell 18. The point keeps its
	// old values after the building is dropped; ask HasDeliveryBuilding first.
	x = deliveryPoint.x >> 8;
	y = deliveryPoint.y >> 8;
	level = deliveryPoint.z >> 13;
}

// ---- Delivery building ----

i32 CMiner::AssignDeliveryBuilding(CWorldObject* object)
{
	if (object == deliveryBuilding.Get())
	{
		return 1;
	}
	if (!object || !IsClassId(object->GetTypeId(), 0x10101))
	{
		return 0;
	}
	CBuilding* building = static_cast<CBuilding*>(object);
	const i32 kind = building->buildingKind;
	const bool kindTakes = kind == 10 || kind == 11 || kind == 30 || kind == 31;
	if (!kindTakes || !building->TakesMinerDeliveries() || !building->owner || !owner ||
		!(owner->visionMask & building->owner->ownBit))
	{
		return 0;
	}
	// The old building must get its mark back while the holder still refers to it; after the Reset
	// below it could no longer be reached.
	if (markHeld && IsLive(deliveryBuilding.Get()))
	{
		deliveryBuilding->ClearMinerMark();
	}
	// The holder takes over a reference without adding one, so it is added here.
	building->AddRef();
	deliveryBuilding.Reset(building);
	markHeld = 0;
	u8 anchorHeading = 0;
	if (IsFlying())
	{
		building->GetLoadingAnchor(deliveryPoint, anchorHeading, 2);
	}
	else
	{
		building->GetLoadingPoint(deliveryPoint, anchorHeading, 0);
	}
	deliveryAltitude = deliveryPoint.z;
	// The mask rounds down to one of eight headings, 32 apart, and wraps below zero: anchor 10
	// with offset 64 gives 202, which becomes 192.
	deliveryHeading = static_cast<u8>((anchorHeading - Value(eWordHeadingOffset)) & 0xE0);
	// An alignment or wait under way belongs to the previous building's point, so it is wound down
	// to idle and a new unload command is needed.
	if (unitState == 19)
	{
		SetUnitState(20);
	}
	else if (unitState >= 21 && unitState <= 24)
	{
		StopDigEffects();
		SetUnitState(24);
	}
	return 1;
}

// ---- Dig effects ----

void CMiner::StartDigEffects()
{
	const i32 effectId = Value(eWordDigEffect);
	if (effectId == -1)
	{
		return;
	}
	for (i32 i = 0; i < 2; ++i)
	{
		CShortTriple offset{};
		if (!GetSlotPosition(model, DigEffectAnchors[i], direction, offset))
		{
			continue;
		}
		if (CWorldObject* old = digEffects[i].Get())
		{
			old->RemoveFromMap(0);
			static_cast<CFollowingEffect*>(old)->SetTarget(nullptr);
			digEffects[i].Reset();
		}
		CFollowingEffect* effect = new CFollowingEffect;
		if (!effect->InitFromDefinition(effectId))
		{
			effect->Release();
			continue;
		}
		effect->SetVisibilityMask(GetVisibilityMask());
		CPosition where = position;
		where.x = static_cast<u16>(where.x + offset.x);
		where.y = static_cast<u16>(where.y + offset.y);
		where.z = static_cast<u16>(where.z + offset.z);
		// The effect faces opposite to the miner, half a turn away: direction 32 gives 160.
		effect->SetPosition(where, static_cast<u8>(direction - 128), pitch, roll, 1);
		effect->SetFlags0x28();
		effect->SetTarget(this);
		digEffects[i].Reset(effect);
	}
}

void CMiner::StopDigEffects()
{
	// The dust stops rising and dies out; the effect then leaves the map by itself.
	for (CRefHolder<CWorldObject>& effect : digEffects)
	{
		if (IsOfClass(effect.Get(), eClassFollowingEffect))
		{
			static_cast<CFollowingEffect*>(effect.Get())->DieOut();
		}
	}
	DropDigEffects();
}

void CMiner::DropDigEffects()
{
	// An effect holds the miner it follows: letting it go breaks the cycle.
	for (CRefHolder<CWorldObject>& effect : digEffects)
	{
		if (effect)
		{
			static_cast<CFollowingEffect*>(effect.Get())->SetTarget(nullptr);
			effect.Reset();
		}
	}
}

// ---- Commands ----

void CMiner::RunCommandCode()
{
	const i32 code = commandCode;
	const i32 state = unitState;
	const bool working = state >= 13 && state <= 24;
	if (code != eCommandDig && code != eCommandUnload)
	{
		if (working)
		{
			// The command stays pending and runs when the miner is idle.
			AbortWork();
			return;
		}
		CMovingUnit::RunCommandCode();
		return;
	}
	if (state != 0 && !working)
	{
		CMovingUnit::RunCommandCode();
		return;
	}
	// The command is used up here whether it is accepted or refused. The mark goes back as well,
	// so an unload repeated at the dock starts again from the alignment.
	commandCode = 0;
	ClearHeldMark();
	// In these states the tool may be down, so leaving them has to pass through a raise motion.
	const bool lowered = state >= 15 && state <= 18;
	const bool flying = IsFlying() != 0;
	if (code == eCommandDig)
	{
		const i32 index = CellIndex(CellX(), CellY());
		// A flying miner in the air must not come down on an occupied cell; one already standing
		// there occupies it itself, so the occupancy test is skipped.
		const bool airborne = flying && ((flags & eMoving) || airLayers != 0);
		if (Level() == 0 && ResourceLayer[index] != 0 && !(airborne && GetOccupancyCode(CellWords[index], 0) != 0) &&
			cargo < Capacity())
		{
			if (flying)
			{
				SetMoveTarget(CellX(), CellY(), 1, 255, 255, -1);
				SetUnitState(13);
			}
			else
			{
				motionDirection = 1;
				// Counting from the current frame lets a new dig command take over a half-raised
				// tool. A frame already past the lowered one gives a negative count, and state 15
				// then goes straight to the dig loop.
				steps = Value(eWordLoweredFrame) - animationFrame;
				SetChangeFlags(0x20);
				SetPushable(0);
				SetUnitState(15);
			}
			return;
		}
	}
	else
	{
		if (deliveryBuilding && !IsLive(deliveryBuilding.Get()))
		{
			DropDeliveryBuilding();
		}
		if (deliveryBuilding && CellX() == (deliveryPoint.x >> 8) && CellY() == (deliveryPoint.y >> 8) &&
			Level() == (deliveryPoint.z >> 13) && cargo != 0)
		{
			if (lowered)
			{
				SetPushable(0);
				StopDigEffects();
				StartRaise();
				SetUnitState(18);
			}
			else
			{
				if (!flying)
				{
					SetPushable(0);
				}
				SettleAt(deliveryHeading, deliveryAltitude);
				SetUnitState(19);
			}
			return;
		}
	}
	// Refused.
	if (lowered)
	{
		StopDigEffects();
		StartRaise();
		SetPushable(0);
		SetUnitState(17);
	}
	else
	{
		SetPushable(1);
		SetUnitState(0);
	}
}

void CMiner::AbortWork()
{
	ClearHeldMark();
	switch (unitState)
	{
	case 13:
	case 14:
		SetUnitState(14);
		break;
	case 15:
	case 16:
		StopDigEffects();
		StartRaise();
		SetUnitState(17);
		break;
	case 18:
		// The raise keeps its remaining steps; only its ending changes, from delivery to idle.
		SetUnitState(17);
		break;
	case 19:
	case 20:
		SetUnitState(20);
		break;
	case 21:
	case 22:
	case 23:
		SetUnitState(24);
		break;
	default:
		break;
	}
	StopDigEffects();
}

// ---- The work states ----

i32 CMiner::StepState()
{
	// A tick that the movement handled (it began in a movement state) is not also a work tick.
	const i32 state = unitState;
	MoveStep();
	if (state >= 13 && state <= 24)
	{
		WorkStep();
	}
	return 1;
}

void CMiner::StartDigLoop()
{
	SetFrame(Value(eWordDigFirstFrame));
	StartDigEffects();
	motionDirection = 1;
	steps = Value(eWordDigLastFrame) - animationFrame;
	SetUnitStateNotify(16);
}

void CMiner::DigLoad()
{
	// Digging counts as finished unless the end of this method finds room and resources for
	// another load.
	timer = -1;
	const i32 x = CellX();
	const i32 y = CellY();
	u8& resource = ResourceLayer[CellIndex(x, y)];
	if (resource != 0)
	{
		++cargo;
		// A script may set the units per load to nothing or less: a load takes at least one unit, never adds any.
		const i32 perLoad = ResourceUnitsPerLoad > 0 ? ResourceUnitsPerLoad : 1;
		// The last load of a cell may be short but still counts as a full one: with 2 units left
		// and 3 per load, 2 are taken and the cargo grows by one.
		const i32 take = resource < perLoad ? resource : perLoad;
		resource = static_cast<u8>(resource - take);
		CLevelMap* map = GetLevelMap();
		if (map)
		{
			map->description.totalResources -= take;
			if (map == GetMinimapLevel())
			{
				(void)RedrawMinimapCell(4, x, y, 0);
			}
		}
	}
	if (IsResourceAreaEmpty(x, y))
	{
		ReportEvent(22, position, 0);
	}
	if (cargo < Capacity() && resource != 0)
	{
		timer = DigTime();
	}
}

void CMiner::WorkStep()
{
	switch (unitState)
	{
	case 13:
	case 14:
		if (ContinueMove())
		{
			return;
		}
		SetPushable(0);
		if (unitState == 13)
		{
			motionDirection = 1;
			steps = Value(eWordLoweredFrame) - animationFrame;
			SetChangeFlags(0x20);
			SetUnitStateNotify(15);
			return;
		}
		ClearHeldMark();
		SetPushable(1);
		ClearChangeFlags(0x20);
		SetUnitStateNotify(0);
		return;
	case 15:
		// With rest frame 0 and lowered frame 10, ten ticks advance the frame and the eleventh
		// starts the dig loop.
		if (steps > 0)
		{
			--steps;
			SetFrame(animationFrame + 1);
			return;
		}
		timer = DigTime();
		StartDigLoop();
		return;
	case 16:
		// The countdown runs independently of the animation and survives loop restarts. A dig time
		// of 30 counts down for 30 ticks and takes the load on the next one.
		if (timer > 0)
		{
			--timer;
		}
		else if (timer == 0)
		{
			DigLoad();
		}
		if (steps > 0)
		{
			--steps;
			SetFrame(animationFrame + 1);
			return;
		}
		// Checked only once the loop has run out of steps, so the last pass plays to its end. The
		// first raise frame must be set before StartRaise, which measures from the current frame.
		if (timer == -1)
		{
			SetFrame(Value(eWordRaiseFirstFrame));
			StopDigEffects();
			StartRaise();
			SetUnitStateNotify(17);
			return;
		}
		StartDigLoop();
		return;
	case 17:
	case 18:
		if (steps > 0)
		{
			--steps;
			SetFrame(animationFrame + motionDirection);
			return;
		}
		ClearChangeFlags(0x20);
		SetFrame(Value(eWordRestFrame));
		// The building may have been forgotten while the tool was rising; the miner then goes idle
		// with its cargo.
		if (unitState == 18 && deliveryBuilding)
		{
			SettleAt(deliveryHeading, deliveryAltitude);
			SetUnitStateNotify(19);
			return;
		}
		GoIdle();
		return;
	case 19:
	case 20:
		if (ContinueMove())
		{
			return;
		}
		if (IsFlying())
		{
			// The flying miner stays where it settled: the landing request is done.
			flags &= ~eLandAtHeight;
		}
		SetPushable(0);
		if (unitState == 19)
		{
			SetUnitStateNotify(21);
			return;
		}
		ClearHeldMark();
		GoIdle();
		return;
	case 21:
		if (!IsLive(deliveryBuilding.Get()))
		{
			markHeld = 0;
			deliveryBuilding.Reset();
			GoIdle();
			return;
		}
		// Taking the mark and waiting for readiness are separate states, because the building is
		// asked about readiness only after it has been given the mark.
		if (deliveryBuilding->IsMinerDockFree())
		{
			deliveryBuilding->SetMinerMark(MarkKind());
			markHeld = 1;
			SetUnitStateNotify(22);
			return;
		}
		SetUnitStateNotify(21);
		return;
	case 22:
	case 23:
		if (!IsLive(deliveryBuilding.Get()))
		{
			// A dead building's mark is nobody's any more.
			markHeld = 0;
			deliveryBuilding.Reset();
			GoIdle();
			return;
		}
		if (unitState == 22)
		{
			if (deliveryBuilding->IsReadyForMiner(MarkKind()))
			{
				// Five loads give 300 ticks of countdown; the loads are booked together on the
				// tick after it reaches zero, so cancelling earlier keeps the whole cargo.
				timer = cargo * eUnloadTicksPerLoad;
				SetUnitStateNotify(23);
				return;
			}
			SetUnitStateNotify(22);
			return;
		}
		if (timer > 0)
		{
			--timer;
			return;
		}
		deliveryBuilding->BookLoads(cargo);
		cargo = 0;
		deliveryBuilding->ClearMinerMark();
		markHeld = 0;
		GoIdle();
		return;
	default: // 24
		ClearHeldMark();
		GoIdle();
		return;
	}
}
