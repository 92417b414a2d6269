/** @file
 * Clicks to commands: the situation of a ground cell or an object, the row of the click table that it gives, the
 * command that a ground or object click issues, the click table of the selection and the cursor code.
 */
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "units/MovingUnit.h"
#include "units/Transporter.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"

namespace
{
/** How an object's owner stands to the local player. */
struct SRelation
{
	// The four answers are not exclusive: enemy and neutral come from the local player's masks,
	// ownOrAllied from the vision mask, and own from equal bits.
	bool enemy = false;
	bool neutral = false;
	bool ownOrAllied = false;
	bool own = false;
};

/** The owner of @p object against @p local's masks; an object without owner, or no local player, is neither. */
SRelation RelationOf(CWorldObject* object, const CLevelPlayer* local)
{
	SRelation relation;
	const CLevelPlayer* owner = object->GetLevelPlayer();
	if (!owner || !local || !local->player)
	{
		return relation;
	}
	// Each mask is tested against the owner's bit: an owner bit of 0x4 with an enemyMask of 0x6
	// makes the object an enemy.
	const u16 bit = owner->ownBit;
	relation.enemy = (local->player->enemyMask & bit) != 0;
	relation.neutral = (local->player->neutralMask & bit) != 0;
	relation.ownOrAllied = (local->visionMask & bit) != 0;
	relation.own = bit == local->ownBit;
	return relation;
}

bool IsDisabled(const CWorldObject* object)
{
	return (object->flags & CWorldObject::eFlagDisabled) != 0;
}

/** Not disabled and not damaged. */
bool IsIntact(CWorldObject* object)
{
	// A single missing hit point already counts as damaged.
	return !IsDisabled(object) && object->GetHP() >= object->GetMaxHP();
}

/** Entry @p intact or @p damaged by the object's state. */
i32 ByState(CWorldObject* object, i32 intact, i32 damaged)
{
	return IsIntact(object) ? intact : damaged;
}

/** Cursor feedback of a command: 33 move and enter, 34 attacks, 35 the others. */
u32 FeedbackStyleOf(i32 kind)
{
	if (kind == 7 || kind == 25)
	{
		return 33;
	}
	return kind == 8 || kind == 9 || kind == 248 ? 34 : 35;
}

/** The situation of a click on ground cell (@p x, @p y) by its cell class (@p tunnel: the tunnel level); -1 for the
 * classes that are always refused. */
i32 GroundEntry(i32 x, i32 y, bool tunnel)
{
	const u32 word = CellWords[CellIndex(x, y)];
	// On the surface the class is the low four bits of the cell word. In the tunnel level only bit
	// 19 matters: set gives class 0, passable, and clear gives class 15, which ends up as entry 1.
	// Classes 13 and 14 fall to the default and are refused.
	const u32 cellClass = tunnel ? ((word & (1u << 19)) ? 0 : 15) : (word & 0xF);
	switch (cellClass)
	{
	case 0:
	case 1:
	case 2:
	case 3:
	case 4:
	case 7:
		// Resources are looked up for the surface only; a tunnel cell with the same coordinates is
		// plain passable.
		return !tunnel && ResourceLayer[CellIndex(x, y)] > 0 ? CClickTable::eEntryResources
															 : CClickTable::eEntryPassable;
	case 5:
	case 11:
	case 12:
	case 15:
		return 1;
	case 6:
		return 2;
	case 8:
	case 10:
		return CClickTable::eEntryWater;
	case 9:
		return 4;
	default:
		return -1;
	}
}

/** The situation of a building of kinds 9, 10, 30, 11 and 31 by the definition's loading flags; -1 for the general
 * case. */
i32 LoadingBuildingEntry(CBuilding* building)
{
	const i32 flags = building->TransportFlags();
	// Either bit of 0x11 is enough, and this flag is tested before the side flag, so a building
	// with both gets the main entry. In the pairs below the first number is for an intact
	// building, the second for a damaged or disabled one.
	const bool mainFlag = (flags & 0x11) != 0;
	const bool sideFlag = (flags & 0x20) != 0;
	switch (building->buildingKind)
	{
	case 9:
		return mainFlag ? ByState(building, 25, 26) : ByState(building, 27, 28);
	case 10:
	case 30:
		if (mainFlag)
		{
			return ByState(building, 29, 30);
		}
		return sideFlag ? ByState(building, 31, 32) : -1;
	case 11:
	case 31:
		if (mainFlag)
		{
			return ByState(building, 35, 36);
		}
		return sideFlag ? ByState(building, 37, 38) : ByState(building, 33, 34);
	default:
		return -1;
	}
}
} // namespace

CWorldObject* CGameController::FirstSelected()
{
	i32 index = 0;
	return NextLiveObject(*GetSelection(), index);
}

i32 CGameController::SelectionTakesOrders()
{
	CWorldObject* first = FirstSelected();
	// Only the first live object is checked. An empty selection also passes, which lets orders
	// that need no unit, such as the weather commands, reach IssueClickCommand.
	return !first || RelationOf(first, localPlayer).own ? 1 : 0;
}

i32 CGameController::GetGroundClickRow(i32 x, i32 y)
{
	// The border is refused before fog or terrain is considered, so the rule for unexplored blocks
	// cannot open it.
	if (IsInBorder(x, y))
	{
		return CClickTable::eRowRefused;
	}
	const bool tunnel = mouseView.tunnelView != 0;
	// An unexplored block can always be walked to when the selection walks.
	if (localPlayer && (FogPlane[(tunnel ? GridBlockCount : 0) + BlockIndexOfCell(x, y)] & localPlayer->ownBit) &&
		(clickTable.entries[CClickTable::eEntryPassable] == CClickTable::eRowMove ||
		 clickTable.entries[CClickTable::eEntryWater] == CClickTable::eRowMove))
	{
		return CClickTable::eRowMove;
	}
	const i32 entry = GroundEntry(x, y, tunnel);
	// GroundEntry names the situation, and the table turns it into a row for the current selection
	// and mode. The same cell can therefore give different rows as the selection changes.
	return entry < 0 ? CClickTable::eRowRefused : clickTable.entries[entry];
}

i32 CGameController::GetObjectClickRow(CWorldObject* object)
{
	if (!object)
	{
		return CClickTable::eRowNothing;
	}
	const SRelation relation = RelationOf(object, localPlayer);
	i32 entry = 49;
	if (IsOfClass(object, eClassBuilding))
	{
		CBuilding* building = static_cast<CBuilding*>(object);
		const i32 kind = building->buildingKind;
		// True when the clicked building is itself the whole selection; kinds 16 and 27 then get
		// the general entry instead of their special ones.
		const bool sole = FirstSelected() == object && !NextLiveAfterFirst();
		const i32 general = ByState(object, CClickTable::eEntryGeneralIntact, CClickTable::eEntryGeneralIntact + 1);
		const bool linked = building->GetLinkedBuilding() != nullptr;
		// This test comes before the enemy and neutral ones, so a linked building of kind 16 gives
		// 22 for any owner who is not own or allied. An unlinked enemy one falls through and gives
		// 16, or 17 when disabled.
		if (kind == 16 && (linked || relation.ownOrAllied))
		{
			if (linked && !relation.ownOrAllied)
			{
				entry = 22;
			}
			else if (sole)
			{
				entry = general;
			}
			else
			{
				entry = linked ? ByState(object, 18, 20) : ByState(object, 19, 21);
			}
		}
		else if (kind == 25)
		{
			// Kind 25 also ignores hostility: damage matters only for an own or allied building,
			// and every other owner's gives 23.
			entry = relation.ownOrAllied && !IsIntact(object) ? 24 : 23;
		}
		else if (relation.enemy)
		{
			entry = IsDisabled(object) ? 17 : 16;
		}
		else if (relation.neutral)
		{
			entry = 15;
		}
		else if (kind == 8 && relation.own)
		{
			entry = ByState(object, 39, 40);
		}
		else if (kind == 27 && !sole)
		{
			entry = ByState(object, 41, 42);
		}
		else if (kind == 33 || kind == 8 || kind == 27)
		{
			entry = general;
		}
		else
		{
			// Kinds without a loading entry come back as -1 and use the general pair.
			const i32 loading = LoadingBuildingEntry(building);
			entry = loading >= 0 ? loading : general;
		}
	}
	else if (IsOfClass(object, eClassMovingUnit))
	{
		CMovingUnit* unit = static_cast<CMovingUnit*>(object);
		// In the air only the relation counts; damage and the disabled flag play no part until the
		// unit has landed.
		if (unit->IsFlying() && !unit->IsLanded())
		{
			entry = relation.enemy ? 10 : (relation.neutral ? 9 : 6);
		}
		else if (relation.enemy)
		{
			// Chassis kind 2 has entries of its own: 12 instead of 11 for a disabled enemy, and 8
			// instead of 7 for a damaged or disabled unit that is neither enemy nor neutral.
			entry = IsDisabled(object) ? (unit->ChassisKind() == 2 ? 12 : 11) : 10;
		}
		else if (relation.neutral)
		{
			entry = 9;
		}
		else
		{
			entry = IsIntact(object) ? 6 : (unit->ChassisKind() == 2 ? 8 : 7);
		}
	}
	else if (IsOfClass(object, eClassPassiveObject))
	{
		const CPassiveObject* passive = static_cast<const CPassiveObject*>(object);
		entry = passive->IsContainer() ? 48 : (passive->IsBridgeSegment() ? 50 : 49);
	}
	else if (IsOfClass(object, eClassTransporter))
	{
		if (relation.enemy)
		{
			entry = 47;
		}
		else if (relation.own)
		{
			// CanBoard is asked only for the player's own transporter; allied, neutral and
			// ownerless ones share entry 46.
			entry = static_cast<CTransporter*>(object)->CanBoard() ? 43 : 44;
		}
		else
		{
			entry = 46;
		}
	}
	else if (IsOfClass(object, eClassAircraft))
	{
		entry = relation.enemy ? 47 : (relation.neutral ? 46 : 45);
	}
	return clickTable.entries[entry];
}

CWorldObject* CGameController::NextLiveAfterFirst()
{
	i32 index = 1;
	return FirstSelected() ? NextLiveObject(*GetSelection(), index) : nullptr;
}

void CGameController::IssueClickCommand(i32 kind, i32 x, i32 y, i32 layer, CWorldObject* target)
{
	const CCommandKindInfo* info = GetCommandKindInfo(kind);
	// An unknown kind, or one whose rule excludes this layer, ends the click without feedback or
	// command.
	if (!info || !IsLevelAllowedByLayerRule(info->layerRule, layer))
	{
		return;
	}
	// The coming CursorCode calls carry this style, for example 34 for kind 8.
	ShowFeedback(FeedbackStyleOf(kind));
	CCommand* command = new CCommand(static_cast<u16>(kind));
	command->cellX = static_cast<u8>(x);
	command->cellY = static_cast<u8>(y);
	command->cellLayer = static_cast<u8>(layer);
	command->SetTarget(target);
	IssueCommand(command);
	command->Release();
}

/** The command kind of @p kind from a click row: the pending kind in place of 52. */
static i32 ResolveRowKind(u16 kind, i32 pendingKind)
{
	return kind == CClickTable::PendingKind ? pendingKind : kind;
}

void CGameController::ClickGround(i32 x, i32 y)
{
	const i32 row = GetGroundClickRow(x, y);
	const CClickRow* rowRecord = CClickTable::GetRow(row);
	// Rows up to eRowSelect carry no order for the ground, so clicking there neither issues a
	// command nor changes the selection.
	if (!rowRecord || row <= CClickTable::eRowSelect || !SelectionTakesOrders())
	{
		return;
	}
	// A row holding PendingKind takes the order chosen beforehand: with pendingCommandKind at 262,
	// the click issues 262.
	const i32 kind = ResolveRowKind(rowRecord->groundKind, pendingCommandKind);
	if (kind == CClickTable::NoKind)
	{
		return;
	}
	IssueClickCommand(kind, x, y, mouseView.tunnelView ? 1 : 0, nullptr);
}

// Takes over one reference to the object and releases it at the end, so the caller must add one
// first and not rely on it afterwards. The row decides between changing the selection and issuing
// an order.
void CGameController::ClickObject(CWorldObject* object)
{
	if (!object)
	{
		return;
	}
	const i32 row = GetObjectClickRow(object);
	const CClickRow* rowRecord = CClickTable::GetRow(row);
	if (row == CClickTable::eRowSelect)
	{
		if (IsOfClass(object, eClassActive))
		{
			// The mode is left before the selection changes; a building placement of kind 292 or
			// 293 stays active.
			LeaveInputMode(0);
			const u8 modifier = HeldSelectionModifier();
			if (modifier == 1)
			{
				// Objects already selected are skipped, so none is added twice.
				if (!static_cast<CActive*>(object)->IsSelected())
				{
					AddToSelection(object, 1);
					ShowFeedback(32);
				}
			}
			else if (modifier == 2)
			{
				if (static_cast<CActive*>(object)->IsSelected())
				{
					ClearSelection(object);
					ShowFeedback(32);
				}
			}
			else
			{
				ShowFeedback(32);
				ClearSelection(nullptr);
				AddToSelection(object, 1);
			}
			OnSelectionChanged(1, 0);
		}
	}
	else if (rowRecord && row > CClickTable::eRowSelect && SelectionTakesOrders())
	{
		const i32 kind = ResolveRowKind(rowRecord->objectKind, pendingCommandKind);
		if (kind != CClickTable::NoKind)
		{
			const CPosition& at = object->position;
			// The layer is the top three bits of the z word: 0x1FFF gives layer 0 and 0x2000 gives
			// layer 1. It comes from the object, not from the view.
			IssueClickCommand(kind, at.x >> 8, at.y >> 8, at.z >> 13, object);
		}
	}
	object->Release();
}

void CGameController::UpdateClickTable()
{
	switch (inputMode)
	{
	case 0:
	{
		CWorldObject* first = FirstSelected();
		// An empty or foreign selection gets the defaults for looking and selecting; only an own
		// one asks its objects for orders.
		if (!first || !RelationOf(first, localPlayer).own)
		{
			clickTable.SetNoSelectionDefaults();
			return;
		}
		clickTable.SetOwnSelectionDefaults();
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*GetSelection(), i); ++i)
		{
			CClickTable rows;
			// Each object starts from the same defaults and adjusts its own copy, which is then
			// merged, so an object that is not active contributes the plain defaults.
			rows.SetOwnSelectionDefaults();
			if (IsOfClass(object, eClassActive))
			{
				static_cast<CActive*>(object)->FillClickCommandTable(rows);
			}
			clickTable.Merge(rows);
		}
		return;
	}
	case 1:
		// During a drag no situation leads to an order, whatever lies under the pointer.
		clickTable.Fill(CClickTable::eRowSelect);
		return;
	case 2:
	case 3:
		// While a target is being chosen, ground and objects all give targetRow, regardless of
		// what is selected.
		clickTable.Fill(static_cast<i32>(targetRow));
		return;
	case 4:
		clickTable.Fill(placementAllowed ? static_cast<i32>(targetRow) : CClickTable::eRowRefused);
		return;
	default:
		return;
	}
}

u32 CGameController::CursorCode(i32 row)
{
	const CClickRow* rowRecord = CClickTable::GetRow(row);
	u32 base = rowRecord ? rowRecord->cursorBase : 0;
	u32 shift = 8;
	if (panelToggleMode != 0)
	{
		// With a panel toggle active, 0x1C00 occupies the second byte, so the selection code moves
		// up to the third.
		shift = 16;
		base += 0x1C00;
	}
	u32 extra = 0;
	if (CWorldObject* first = FirstSelected())
	{
		// Several objects give 30 whatever their classes; a single object that is neither platoon
		// nor building leaves 0.
		if (NextLiveAfterFirst())
		{
			extra = 30;
		}
		else if (IsOfClass(first, eClassPlatoon))
		{
			extra = 31;
		}
		else if (IsOfClass(first, eClassBuilding))
		{
			extra = 29;
		}
	}
	// The feedback style fills the top byte. With style 33, a cursorBase of 0 and one building
	// selected, the code is 0x21001D00, or 0x211D1C00 during a panel toggle.
	return (feedbackStyle << 24) + base + (extra << shift);
}

u32 CGameController::GetCellCursor(i32 x, i32 y)
{
	// Uses the same row lookup as ClickGround, so the cursor and the click agree on the cell.
	return CursorCode(GetGroundClickRow(x, y));
}

u32 CGameController::GetObjectCursor(CWorldObject* object)
{
	return CursorCode(GetObjectClickRow(object));
}
