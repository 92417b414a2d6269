/** @file
 * The transporter's commands, its tick, its destruction and its command panel.
 */
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "units/Transporter.h"
#include "units/TransporterInternal.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/CommandList.h"

using namespace TransporterInternal;

namespace
{
/** Ticks of the pause after unloading. */
constexpr i32 PauseTicks = 100;
} // namespace

// Takes the four consecutive kinds 273..276; anything else, null included, answers 0. The answer 1
// means the kind belongs to the transporter, not that it had an effect: RunCommand may ignore the
// order in the current state.
i32 CTransporter::StartCommand(CCommand* command)
{
	if (!command || command->kind < eCommandUnload || command->kind > eCommandPutMoney)
	{
		return 0;
	}
	// These sub-states cover a unit passing the door, in either direction. Unloading or leaving
	// now would overwrite `subState` halfway through the sequence, so those two orders wait; the
	// money orders touch neither state nor door and run at once.
	const bool passing = (mode == eModeLanded && subState >= 4 && subState <= 6) ||
						 (mode == eModeUnloading && subState >= 8 && subState <= 10);
	if (passing && (command->kind == eCommandUnload || command->kind == eCommandMoveToLevel))
	{
		// The holder keeps the command beyond this call, hence the extra count. There is one slot,
		// so a later unload or move order replaces an earlier one still waiting.
		command->AddRef();
		pendingMove.Reset(command);
		return 1;
	}
	RunCommand(command);
	return 1;
}

void CTransporter::RunCommand(CCommand* command)
{
	const bool grounded = mode == eModeLanded || mode == eModeUnloading || mode == eModePause;
	switch (command->kind)
	{
	case eCommandUnload:
		// Unloading starts from the landed state with something aboard. Sub-state 7 then waits for
		// the cell to be free before the door moves.
		if (mode == eModeLanded && unitsAboard.count > 0)
		{
			mode = eModeUnloading;
			SetChanged();
			subState = 7;
			ChooseDropOff();
		}
		break;
	case eCommandMoveToLevel:
		// The panel sends some level slots with 10 added, and both forms end up as the plain slot
		// here: 14 becomes 4, and 4 stays 4.
		MoveToLevel(command->cellX >= 10 ? command->cellX - 10 : command->cellX);
		break;
	case eCommandTakeMoney:
		if (grounded && owner && moneyAboard < MaxMoneyAboard)
		{
			// The amount is the smaller of the free room and the owner's money. With 4200 aboard
			// and 3000 in the account, room is 800, so 800 moves and the hold reaches its limit of
			// 5000.
			const i32 room = MaxMoneyAboard - moneyAboard;
			const i32 amount = owner->money < room ? owner->money : room;
			if (amount > 0)
			{
				owner->RemoveMoney(amount);
				moneyAboard += amount;
			}
			SetChanged();
		}
		break;
	case eCommandPutMoney:
		if (grounded && owner && moneyAboard > 0)
		{
			owner->AddMoney(moneyAboard);
			moneyAboard = 0;
			SetChanged();
		}
		break;
	default:
		break;
	}
	SyncPlayerView();
}

// Handles three cases: the own level calls off a climb, another level during a climb just replaces
// the destination, and another level in the remaining states starts the departure.
void CTransporter::MoveToLevel(i32 slot)
{
	CPlayer* player = owner ? owner->player : nullptr;
	CLevelPlayer* there = player && slot >= 0 && slot < CPlayer::eLevelSlots ? player->levelPlayers[slot] : nullptr;
	// The destination needs a level map that is still in the level table. Once in transit the
	// destination is fixed and further orders are ignored.
	if (!there || !there->GetLevelMap() || FindLevelSlot(there->GetLevelMap()) == -1 || mode == eModeWaiting)
	{
		return;
	}
	if (there == owner)
	{
		// Turning back makes sense only while still climbing over the own level, and needs a
		// transport centre there.
		if (mode != eModeTravelling || !TransportCentreOf(owner))
		{
			return;
		}
		// The new target keeps the present x and y and changes the height alone: ground under the
		// cell plus the definition's landing height. Off the grid the ground counts as 0, which
		// also keeps the index within the height table.
		const i32 ground = IsGridCell(CellX(), CellY(), 0) ? GroundHeights[CellIndex(CellX(), CellY())] : 0;
		CPosition point = position;
		point.z = static_cast<u16>(ground + DefinitionWord(eWordLandingHeight));
		u8 angles[3];
		GetAngles(angles);
		SetFlightTarget(point, angles);
		mode = eModeDescending;
		SetChanged();
		targetLevelPlayer = nullptr;
		return;
	}
	targetLevelPlayer = there;
	if (mode == eModeTravelling)
	{
		return;
	}
	StartClimb();
	// An open ramp has to close first. Landed with sub-state 1 plays track 2 back to frame 0, and
	// Update then switches to the climb.
	if ((flightFlags & eFlightRamp) && animation[2] > 0)
	{
		mode = eModeLanded;
		subState = 1;
	}
	else
	{
		SetChanged();
		mode = eModeTravelling;
	}
	ClearRamp(false);
}

// ---- The tick ----

i32 CTransporter::Update(i32 tickFlags)
{
	(void)CWorldObjectCore::Update(tickFlags);
	// The base call above names CWorldObjectCore and so bypasses CActive::Update; the light step
	// has to be made here.
	UpdateAutoLights();
	i32 answer = 1;
	switch (mode)
	{
	case eModeWaiting:
	{
		// The test uses the value before the decrement: a countdown of 2 answers 0 for two ticks
		// and checks the destination on the third. Resetting it to 0 below repeats the check every
		// tick until landing is possible.
		const i32 before = countdown--;
		if (before > 0)
		{
			answer = 0;
			break;
		}
		countdown = 0;
		// A destination whose `baseLevel` is 2 needs no transport centre; the others do.
		answer =
			targetLevelPlayer && (targetLevelPlayer->baseLevel == 2 || TransportCentreOf(targetLevelPlayer)) ? 1 : 0;
		break;
	}
	case eModeDescending:
		AnimateFlight(-1);
		if (!LandStep())
		{
			Touchdown();
		}
		break;
	case eModeTravelling:
		AnimateFlight(1);
		if (!TakeOffStep())
		{
			LeaveLevel();
		}
		break;
	case eModeLanded:
		AnimateFlight(1);
		LowerSnowCover();
		switch (subState)
		{
		case 0:
			// Track 2 stops on its last frame: with 10 frames it runs up to 9, and the next tick
			// chooses between full and waiting for a unit.
			if (animation[2] + 1 >= TrackFrames(2))
			{
				SetChanged();
				subState = unitsAboard.count >= Capacity() ? 2 : 3;
			}
			else
			{
				++animation[2];
			}
			break;
		case 1:
			if (animation[2] > 0)
			{
				--animation[2];
			}
			else
			{
				SetChanged();
				mode = eModeTravelling;
				if (CBuilding* centre = TransportCentreOf(targetLevelPlayer))
				{
					centre->SetChanged();
				}
			}
			break;
		case 3:
		{
			// The cell code is a cheap first test, so the search for a unit runs only when
			// something stands there and no other transporter holds a lower band.
			const u32 kind = CellKind();
			CRefHolder<CWorldObject> found;
			if ((kind == 2 || kind == 3) && !LowerBandTaken() && FindUnitToBoard(found))
			{
				boardingUnit = found;
				if (CMovingUnit* unit = dynamic_cast<CMovingUnit*>(boardingUnit.Get()))
				{
					(void)unit->OnTaskTime(GetDoorLength() + 2);
				}
				SetChangeFlagsNow(1);
				StartDoorRange(0);
				subState = 4;
			}
			break;
		}
		case 4:
			if (!DoorStep())
			{
				subState = 5;
			}
			break;
		case 5:
		{
			const u32 kind = CellKind();
			CRefHolder<CWorldObject> found;
			// The unit may have driven off while the door opened. The search is repeated and must
			// find the same unit; otherwise nobody boards and the door simply closes again.
			if ((kind == 2 || kind == 3) && FindUnitToBoard(found) && found.Get() == boardingUnit.Get())
			{
				CActive* unit = static_cast<CActive*>(boardingUnit.Get());
				// This count belongs to the array of units aboard; the one in `boardingUnit` is
				// given up separately below.
				unit->AddRef();
				unitsAboard.Add(unit);
				// Leaving the platoon is done explicitly because CActive::RemoveFromMap does that
				// for mode 0, while the mode 2 used here clears the unit's orders instead.
				if (unit->platoon)
				{
					(void)unit->SetPlatoon(nullptr, 1);
				}
				unit->RemoveFromMap(2);
				ClearRamp(false);
				// The heading becomes relative to the transporter, wrapping at 256: a unit at 10
				// on a transporter at 250 gets 16.
				unit->direction = static_cast<u8>(unit->direction - direction);
				ShowOnRamp(unit);
			}
			boardingUnit.Reset();
			StartDoorRange(1);
			subState = 6;
			break;
		}
		case 6:
			if (!DoorStep())
			{
				animation[3] = 0;
				ClearRamp(true);
				if (unitsAboard.count == 1)
				{
					SetChanged();
				}
				subState = unitsAboard.count >= Capacity() ? 2 : 3;
				// Runs after `subState` is set, since a held unload or move order chooses its own
				// state, which the assignment above would otherwise overwrite.
				RunPendingCommand();
			}
			break;
		default:
			break;
		}
		break;
	case eModeUnloading:
		AnimateFlight(1);
		LowerSnowCover();
		switch (subState)
		{
		case 7:
			// The cell must be empty and is then marked, so it stays reserved while the unit comes
			// out. `cellMarked` lets OnDestroyed give it back if the transporter is lost
			// meanwhile.
			if (CellKind() == 0 && !LowerBandTaken())
			{
				SetCellKind(1);
				cellMarked = 1;
				SetChangeFlagsNow(1);
				StartDoorRange(2);
				subState = 8;
				ClearRamp(false);
				if (unitsAboard.count > 0)
				{
					// Units leave in reverse boarding order; the one shown here is the same last
					// entry that sub-state 9 puts out.
					CWorldObject* last = unitsAboard.items[unitsAboard.count - 1];
					last->direction = ExitHeadingOffset;
					ShowOnRamp(last);
				}
			}
			break;
		case 8:
			if (!DoorStep())
			{
				subState = 9;
			}
			break;
		case 9:
			if (unitsAboard.count > 0)
			{
				CWorldObject* unit = unitsAboard.items[unitsAboard.count - 1];
				// Emptying the slot before shrinking the array moves its reference to `unit`,
				// which is released once the unit has been put out.
				unitsAboard.items[unitsAboard.count - 1] = nullptr;
				unitsAboard.SetSize(unitsAboard.count - 1, -1, 1);
				// Off the ramp before it is put out: a unit on the map has no carrier.
				ClearRamp(false);
				UnloadUnit(unit);
				unit->Release();
			}
			StartDoorRange(3);
			subState = 10;
			break;
		case 10:
			if (!DoorStep())
			{
				animation[3] = 0;
				// Each further unit goes through the wait for a free cell again; after the last
				// one the pause begins.
				if (unitsAboard.count > 0)
				{
					subState = 7;
				}
				else
				{
					mode = eModePause;
					countdown = PauseTicks;
					SetChanged();
				}
				RunPendingCommand();
			}
			break;
		default:
			break;
		}
		break;
	case eModePause:
	{
		AnimateFlight(1);
		LowerSnowCover();
		const i32 before = countdown--;
		if (before < 1)
		{
			mode = eModeLanded;
			subState = 3;
		}
		break;
	}
	default:
		break;
	}
	SyncPlayerView();
	return answer;
}

void CTransporter::OnDestroyed()
{
	CPlayer* player = owner ? owner->player : nullptr;
	if (player)
	{
		player->OnAircraftRemoved(this);
		if (player->IsMilitaryUnitsLimitEnabled())
		{
			// The costs are taken off while the array still holds the units; it is emptied
			// afterwards.
			for (i32 i = 0; i < unitsAboard.count; ++i)
			{
				const i32 cost = CLevelPlayer::GetUnitLimitCost(unitsAboard.items[i]);
				if (cost > 0)
				{
					player->RemoveMilitaryUnits(cost);
				}
			}
		}
	}
	unitsAboard.SetSize(0, -1, 1);
	if (cellMarked)
	{
		SetCellKind(0);
		cellMarked = 0;
	}
	CAircraft::OnDestroyed();
}

// ---- The command panel ----

void CTransporter::FillCommandPanel(CCommandList& list)
{
	CPlayer* player = owner ? owner->player : nullptr;
	if (mode == eModeWaiting || !player)
	{
		return;
	}
	const bool grounded = mode == eModeLanded || mode == eModeUnloading || mode == eModePause;
	if (grounded && unitsAboard.count > 0)
	{
		AddPanelButton(list, eCommandUnload, "translateCommandUnloadTransporter", 0);
	}
	// On the ground the levels it may fly to leave out its own.
	auto offered = [&](const CLevelPlayer* there) { return there && (!grounded || there != owner); };
	for (i32 kind = 0; kind <= 1; ++kind)
	{
		CLevelPlayer* there = kind == 0 ? player->FindRole0LevelPlayer() : player->FindRole1LevelPlayer();
		if (offered(there) && TransportCentreOf(there))
		{
			AddPanelButton(list, eCommandMoveToLevel,
						   kind == 0 ? "translateCommandMoveToMission" : "translateCommandMoveToBase",
						   player->SlotOfLevelPlayer(there));
		}
	}
	CDynArray<CLevelPlayer*> visited;
	player->CollectRole2LevelPlayers(visited);
	for (CLevelPlayer* there : visited)
	{
		const i32 slot = player->SlotOfLevelPlayer(there);
		if (!offered(there) || FindLevelSlot(there->GetLevelMap()) == -1)
		{
			continue;
		}
		// The entry names the side whose base the level is: the first player with its base level there.
		for (i32 n = 0; n < MaxPlayers; ++n)
		{
			const CLevelPlayer* host = PlayerTable[n] ? PlayerTable[n]->levelPlayers[slot] : nullptr;
			if (host && host->GetLevelMap() == there->GetLevelMap() && host->baseLevel == 1)
			{
				const i32 race = PlayerTable[n]->race;
				// Slot 4 is sent as 14, which RunCommand turns back into 4. One button per level
				// is enough, so the search ends here.
				AddPanelButton(list, eCommandMoveToLevel,
							   race == 1   ? "translateCommandMoveToBaseRIR"
							   : race == 3 ? "translateCommandMoveToBaseLC"
										   : "translateCommandMoveToBaseED",
							   slot + 10);
				break;
			}
		}
	}
	if (grounded && moneyAboard < MaxMoneyAboard)
	{
		AddPanelButton(list, eCommandTakeMoney, "translateCommandGetMoneyToTransporter", 0);
	}
	if (grounded && moneyAboard > 0)
	{
		AddPanelButton(list, eCommandPutMoney, "translateCommandPutMoneyFromTransporter", 0);
	}
}
