/** @file
 * CGameController: the command buttons of the selection, what a chosen button does, the panel's toggle buttons and
 * the player-level commands that the dialogs and pages issue. Every command ends in IssueCommand.
 */
#include "buildings/Building.h"
#include "controller/ConsoleLines.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ParameterDatabase.h"

#include <vector>

namespace
{
/** The entries of the current selection list, in order (none while it is empty). */
std::vector<CWorldObject*> SelectionOf(CGameController& controller)
{
	std::vector<CWorldObject*> entries;
	// The list pointer may be null, which gives an empty result. The entries are copied, so a
	// caller's loop does not depend on the selection list staying unchanged, but the copied
	// pointers hold no references.
	if (CLazyList* list = *controller.GetSelection())
	{
		entries.assign(list->items, list->items + list->count);
	}
	return entries;
}

enum : i32
{
	// Lies inside the keyboard range 122..241 below, so ExecuteCommandButton returns without
	// acting on this button.
	eKindGiveUnitsButton = 142,
	eKindFormPlatoon = 277,
	// The six toggle kinds must stay consecutive, 242 to 247, because IssueToggleCommand accepts
	// them as a range.
	eKindToggle1On = 242,
	eKindToggle1Off = 243,
	eKindToggleCancel = 244,
	eKindToggle2On = 245,
	eKindToggle2Off = 246,
	eKindToggleEnd = 247,
	eFirstKeyboardKind = 122,
	eLastKeyboardKind = 241,
};

/** Argument signatures that decide the first parameter byte of a button's command. */
enum : u8
{
	eSignatureToggle = 1,
	eSignatureValue = 2,
};

/** The flags word of the give-units button. */
constexpr i32 GiveUnitsButtonFlags = 0x100;

/** Issues a command of @p kind, filled by @p fill, and lets go of it. */
template <class Fill>
void IssueFilled(CGameController& controller, i32 kind, Fill fill)
{
	// The new command starts with a reference held here, which the Release below gives up. It must
	// therefore be filled before IssueCommand and not touched after Release.
	CCommand* command = new CCommand(static_cast<u16>(kind));
	fill(*command);
	controller.IssueCommand(command);
	command->Release();
}

void IssueKind(CGameController& controller, i32 kind)
{
	IssueFilled(controller, kind, [](CCommand&) {});
}

/** A button that the controller adds itself, with its two texts translated once. */
void AddControllerButton(CCommandList& list, i32 kind, i32 flags, CCountedString& text, const char* textKey,
						 CCountedString& description, const char* descriptionKey)
{
	CCommandButton button;
	button.kind = kind;
	button.active = 1; // the mark of the buttons the controller adds
	button.value2 = flags;
	button.text = CachedTranslation(text, textKey);
	button.text2 = CachedTranslation(description, descriptionKey);
	list.Add(button);
}

bool IsLive(const CWorldObject* object)
{
	return object && (object->flags & CWorldObject::eFlagAttached);
}
} // namespace

// ---- The buttons of the selection ----

void CGameController::BuildCommandButtons()
{
	// The list is rebuilt from nothing: first the buttons of the selected objects, then the
	// controller's own, and last the sort that sets the panel order.
	commandButtons.RemoveAll();
	i32 contributors = 0;
	for (CWorldObject* object : SelectionOf(*this))
	{
		if (!IsLive(object))
		{
			continue;
		}
		if (IsOfClass(object, eClassActive))
		{
			static_cast<CActive*>(object)->FillCommandPanel(commandButtons);
		}
		// Marks the object's changes as shown. Without this, RefreshCommandButtonsIfNeeded would
		// rebuild the list on each call.
		object->flags &= ~static_cast<u32>(CWorldObject::eFlagCommandsChanged);
		++contributors;
	}
	// A platoon needs at least two live objects. They are counted whether or not they added a
	// button.
	if (contributors > 1)
	{
		static CCountedString text, description;
		AddControllerButton(commandButtons, eKindFormPlatoon, 0, text, "translateCommandFormPlatoon", description,
							"translateCommandFormPlatoonDescription");
	}
	const CPlayer* owner = localPlayer ? localPlayer->player : nullptr;
	// Giving units needs an ally to receive them, a selection of nothing but own units, and no
	// more than one loaded level.
	if (owner && owner->allyMask != 0 && IsSelectionOwnUnitsOnly() && LoadedLevelCount() <= 1)
	{
		static CCountedString text, description;
		AddControllerButton(commandButtons, eKindGiveUnitsButton, GiveUnitsButtonFlags, text,
							"translateCommandGiveUnits", description, "translateCommandGiveUnitsDescription");
	}
	// The order must be set before Sort, which works by it.
	commandButtons.compare = IsBeforeInPanelOrder;
	commandButtons.Sort();
}

void CGameController::RefreshCommandButtonsIfNeeded()
{
	bool changed = false;
	for (CWorldObject* object : SelectionOf(*this))
	{
		if (!IsLive(object))
		{
			continue;
		}
		// The first live object of another player ends the search, but a change already found
		// before it still leads to a rebuild.
		if (object->GetLevelPlayer() != localPlayer)
		{
			break;
		}
		changed = changed || (object->flags & CWorldObject::eFlagCommandsChanged);
	}
	if (changed)
	{
		// The old count is read before the rebuild, so the view can be told whether the number of
		// buttons changed (1) or only their contents (0).
		const i32 before = commandButtons.Count();
		BuildCommandButtons();
		scriptChangeFlag = 0;
		GetControllerView().CommandButtonsRebuilt(commandButtons.Count() != before ? 1 : 0);
	}
}

// ---- Running a button ----

namespace
{
/** Starts the order markers' mode of a command whose panel mode picks cells (3..5 and 7..11). */
void BeginMarkerMode(COrderMarkers& orderMarkers, const CCommandKindInfo& info, i32 viewLevel)
{
	const i32 levels = info.layerRule;
	switch (info.panelMode)
	{
	// The numbers are panel modes. Mode 6 is absent because ExecuteCommandButton starts it itself
	// with the selected building. Bridges also need the level in view, tunnels only the permitted
	// levels.
	case 3:
		orderMarkers.BeginCellMarker(levels, info.markerParameter, 0);
		return;
	case 4:
		orderMarkers.BeginLine(levels, info.kind);
		return;
	case 5:
		orderMarkers.BeginEdgeLine(levels, info.kind);
		return;
	case 7:
		orderMarkers.BeginArea(levels, info.kind);
		return;
	case 8:
		orderMarkers.BeginWideBridge(levels, viewLevel);
		return;
	case 9:
		orderMarkers.BeginNarrowBridge(levels, viewLevel);
		return;
	case 10:
		orderMarkers.BeginWideTunnel(levels);
		return;
	case 11:
		orderMarkers.BeginNarrowTunnel(levels);
		return;
	default:
		return;
	}
}
} // namespace

void CGameController::ExecuteCommandButton(const CCommandButton& button, i32 index)
{
	if (button.kind >= eFirstKeyboardKind && button.kind <= eLastKeyboardKind)
	{
		return; // the keyboard handler's commands
	}
	const CCommandKindInfo* info = GetCommandKindInfo(button.kind);
	if (!info)
	{
		return;
	}
	// Leftovers of the previous choice are cleared before the new mode is chosen. The marker mode
	// must be ended while inputMode still says 4, as the assignment below removes that sign.
	commandParameters[0] = 0;
	commandParameters[1] = 0;
	chosenDefinition = -1;
	if (inputMode == 4)
	{
		orderMarkers.EndMode();
	}
	inputMode = 0;
	switch (info->panelMode)
	{
	case 0:
	{
		// Kind 2 means that nothing is pending: a mode 0 button acts at once and waits for no
		// click.
		pendingCommandKind = 2;
		// The value is read from the stored button at this index, not from the button passed in.
		// An index outside the list gives null, and the command then goes out without a value.
		const CCommandButton* valued = index >= 0 && index < commandButtons.count ? &commandButtons[index] : nullptr;
		IssueFilled(*this, button.kind,
					[&](CCommand& command)
					{
						if (info->argumentSignature == eSignatureToggle)
						{
							// A nonzero parameter2 sends 0 and a zero one sends 255, so the
							// command asks for the opposite of that parameter.
							command.cellX = button.parameter2 != 0 ? 0 : 255;
						}
						else if (info->argumentSignature == eSignatureValue && valued)
						{
							command.cellX = static_cast<u8>(valued->value);
						}
					});
		if (info->argumentSignature == eSignatureToggle && !(Link().SessionFlags() & eSessionRunning))
		{
			commandButtonRefreshCountdown = 0; // the button shows its new state at the next tick
		}
		return;
	}
	case 1:
	case 2:
		// Panel mode 1 becomes input mode 2, and panel mode 2 becomes input mode 3. The command
		// itself is not issued here, only remembered as the pending kind.
		inputMode = info->panelMode == 1 ? 2 : 3;
		pendingCommandKind = button.kind;
		targetRow = info->cursor;
		return;
	case 6:
	{
		// A connection: a cell beside the first selected building, while it takes another one.
		CWorldObject* first = FirstSelected();
		CBuilding* building = IsOfClass(first, eClassBuilding) ? static_cast<CBuilding*>(first) : nullptr;
		// Only the first selected object is asked. On a refusal no marker is started, and
		// inputMode stays 0 from above.
		if (!building || building->IsConnectionFull() || !building->CanAddModule())
		{
			return;
		}
		inputMode = 4;
		markerStyle = 8;
		pendingCommandKind = button.kind;
		targetRow = info->cursor;
		// Placement starts as not allowed, so a leftover permission from an earlier marker cannot
		// count for this one.
		placementAllowed = 0;
		orderMarkers.BeginBuildingCell(building, info->layerRule);
		return;
	}
	default:
		// The style table has 12 entries, so a higher mode must return before it is used as an
		// index.
		if (info->panelMode > 11)
		{
			return;
		}
		{
			// Marker styles of the placements: 3 cell, 4 and 5 lines, 7 area, 8..11 bridges and tunnels.
			static const u8 styles[12] = {0, 0, 0, 0, 1, 1, 0, 6, 2, 3, 4, 5};
			inputMode = 4;
			// The index is the panel mode, the value the style: modes 4 and 5 give style 1, mode 7
			// gives 6, and modes 8 to 11 give 2 to 5.
			markerStyle = styles[info->panelMode];
			pendingCommandKind = button.kind;
			targetRow = info->cursor;
			BeginMarkerMode(orderMarkers, *info, mouseView.tunnelView ? 1 : 0);
		}
		return;
	}
}

// ---- The toggle buttons ----

void CGameController::SetToggleMode1(i32 on)
{
	// Switching on needs a selection of own mobile units; switching off is allowed with any
	// selection, so a mode can still be left after the selection changed.
	if (on && !IsSelectionOwnMobile())
	{
		return;
	}
	IssueKind(*this, on ? eKindToggle1On : eKindToggle1Off);
	panelToggleMode = on ? 1 : 0;
}

void CGameController::SetToggleMode2(i32 on)
{
	if (on && !IsSelectionOwnMobile())
	{
		return;
	}
	IssueKind(*this, on ? eKindToggle2On : eKindToggle2Off);
	// Both toggles share this one field, so switching on the second replaces the first, and
	// switching either off leaves 0.
	panelToggleMode = on ? 2 : 0;
}

void CGameController::EndToggleMode()
{
	// Sends the end command only while a mode is on, so repeated calls issue nothing more.
	// CancelToggleMode sends its command in any case.
	if (panelToggleMode != 0)
	{
		IssueKind(*this, eKindToggleEnd);
		panelToggleMode = 0;
	}
}

void CGameController::CancelToggleMode()
{
	IssueKind(*this, eKindToggleCancel);
	panelToggleMode = 0;
}

void CGameController::IssueToggleCommand(i32 kind)
{
	// Other kinds are ignored. This path issues the command alone and leaves panelToggleMode as it
	// was.
	if (kind >= eKindToggle1On && kind <= eKindToggleEnd)
	{
		IssueKind(*this, kind);
	}
}

// ---- Player-level commands ----

void CGameController::StartResearch(i32 research)
{
	IssueFilled(*this, 278, [&](CCommand& c) { c.value = research; });
}

void CGameController::CancelResearch(i32 research)
{
	IssueFilled(*this, 279, [&](CCommand& c) { c.value = research; });
}

void CGameController::ToggleResearchPause(i32 research)
{
	IssueFilled(*this, 280, [&](CCommand& c) { c.value = research; });
}

void CGameController::DeleteDesign(i32 designId)
{
	IssueFilled(*this, 281, [&](CCommand& c) { c.value = designId; });
}

void CGameController::ReplaceDesign(i32 oldId, i32 newId)
{
	IssueFilled(*this, 282,
				[&](CCommand& c)
				{
					// The value field already carries the old id, so the new one is split into
					// four bytes, lowest first. 0x00012345 gives cellX 0x45, cellY 0x23, cellLayer
					// 0x01 and cell2X 0. A reader must join them in the same order.
					const u32 id = static_cast<u32>(newId);
					c.value = oldId;
					c.cellX = static_cast<u8>(id);
					c.cellY = static_cast<u8>(id >> 8);
					c.cellLayer = static_cast<u8>(id >> 16);
					c.cell2X = static_cast<u8>(id >> 24);
				});
}

void CGameController::OrderProduction(i32 design, i32 add)
{
	IssueFilled(*this, 261,
				[&](CCommand& c)
				{
					// Only the low byte travels: an add of -1 arrives as 255.
					c.cellX = static_cast<u8>(add);
					c.value = design;
				});
}

void CGameController::ChangeUnitParts(CWorldObject* unit, i32 a, i32 b, i32 c, i32 d)
{
	IssueFilled(*this, 283,
				[&](CCommand& command)
				{
					command.SetTarget(unit);
					// The first two values are cut to one byte each, so they must lie in 0..255 to
					// survive; the last two keep their full width.
					command.cellX = static_cast<u8>(a);
					command.cellY = static_cast<u8>(b);
					command.definitionId1 = c;
					command.definitionId2 = d;
				});
}

void CGameController::ChangeUnitPart(CWorldObject* unit, i32 value)
{
	IssueFilled(*this, 284,
				[&](CCommand& c)
				{
					c.SetTarget(unit);
					c.value = value;
				});
}

void CGameController::IssueResearchCommand(i32 value)
{
	IssueFilled(*this, 21, [&](CCommand& c) { c.cellX = static_cast<u8>(value); });
}

namespace
{
/** The alliance commands 285..287: the local player acts on @p other. */
void IssueRelation(CGameController& controller, i32 kind, i32 other)
{
	if (!controller.localPlayer)
	{
		return;
	}
	IssueFilled(controller, kind,
				[&](CCommand& c)
				{
					// The acting player goes in cellX and the other one in cellY. Without a local
					// player there is nobody to act, and nothing is issued.
					c.cellX = static_cast<u8>(controller.localPlayer->playerNumber);
					c.cellY = static_cast<u8>(other);
				});
}
} // namespace

void CGameController::RequestAlliance(i32 player)
{
	IssueRelation(*this, 287, player);
}

void CGameController::OfferNeutrality(i32 player)
{
	IssueRelation(*this, 286, player);
}

void CGameController::DeclareEnemy(i32 player)
{
	IssueRelation(*this, 285, player);
}

void CGameController::AnswerAlliance(i32 player, i32 answer)
{
	if (!localPlayer)
	{
		return;
	}
	IssueFilled(*this, 288,
				[&](CCommand& c)
				{
					// The reverse of IssueRelation: the other player stands in cellX and the local
					// one, who answers, in cellY. The answer itself travels in cell2X.
					c.cellX = static_cast<u8>(player);
					c.cellY = static_cast<u8>(localPlayer->playerNumber);
					c.cell2X = static_cast<u8>(answer);
				});
	allianceDialogDelay = 3;
}

void CGameController::GiveUnits(i32 player)
{
	// The command names only the receiving player, not the units, so it goes out while they are
	// still selected; the selection is cleared last.
	IssueFilled(*this, 289, [&](CCommand& c) { c.cellX = static_cast<u8>(player); });
	inputMode = 0;
	pendingCommandKind = 2;
	(void)ClearSelection(nullptr);
}

void CGameController::GiveMoney(i32 player, i32 amount)
{
	IssueFilled(*this, 290,
				[&](CCommand& c)
				{
					c.cellX = static_cast<u8>(player);
					c.value = amount;
				});
}

void CGameController::SetUnitScript(const GUID& guid)
{
	IssueFilled(*this, CCommand::eKindIdentifier, [&](CCommand& c) { c.identifier = guid; });
	// Stays set until RefreshCommandButtonsIfNeeded rebuilds the buttons and clears it.
	scriptChangeFlag = 1;
}

void CGameController::BeginConstructionPlacement(i32 recordId)
{
	// An unknown record returns before anything is touched, so a mode already running goes on.
	if (recordId < 0 || !GetDefinitionRecord(recordId))
	{
		return;
	}
	constexpr i32 eWordBuildingKind = 31;
	commandParameters[0] = 0;
	commandParameters[1] = 0;
	if (inputMode == 4)
	{
		// The old marker mode is ended before a new one begins below.
		orderMarkers.EndMode();
	}
	inputMode = 4;
	if (GetDefinitionValue(recordId, eWordBuildingKind, 0) == 27)
	{
		// Laser-wall towers are ordered as a line on the surface, styled as a wall.
		constexpr i32 eKindWall = 31;
		chosenDefinition = recordId;
		markerStyle = 1;
		pendingCommandKind = 293;
		targetRow = 20;
		// The line is drawn under the wall's kind 31, while the pending command stays 293 with the
		// tower's record in chosenDefinition. This 31 has nothing to do with the definition word
		// 31 read above.
		orderMarkers.BeginLine(1, eKindWall);
	}
	else
	{
		markerStyle = 7;
		pendingCommandKind = 292;
		targetRow = 17;
		placementAllowed = 0;
		orderMarkers.BeginObjectPlacement(recordId, 1);
	}
	// Comes last because the mode and the pending kind must be in place before the click table is
	// refreshed.
	RefreshClickTable();
}

void CGameController::BeginBuilderPlacement(i32 recordId)
{
	if (recordId < 0 || !GetDefinitionRecord(recordId))
	{
		return;
	}
	commandParameters[0] = 0;
	commandParameters[1] = 0;
	if (inputMode == 1)
	{
		// A selection drag still under way is dropped here: its start cell goes back to -1, and
		// its rectangle is painted once more with 0 as first argument, using the corners and view
		// of the drag.
		dragStartCell[0] = dragStartCell[1] = -1;
		orderMarkers.PaintDragRect(0, dragCornerA, dragCornerB, dragViewAngle, dragModifier,
								   mouseView.tunnelView ? 1 : 0);
	}
	else if (inputMode == 4)
	{
		orderMarkers.EndMode();
	}
	constexpr i32 eKindBuild = 28;
	const CCommandKindInfo* info = GetCommandKindInfo(eKindBuild);
	// Falls back to layer rule 3 when the kind has no entry in the command table.
	orderMarkers.BeginObjectPlacement(recordId, info ? info->layerRule : 3);
	inputMode = 4;
	markerStyle = 7;
	targetRow = 17;
	placementAllowed = 0;
	pendingCommandKind = eKindBuild;
	RefreshClickTable();
}

void CGameController::StartBuildingPlacement(i32 kind, i32 variant)
{
	constexpr i32 eRaceLC = 3;
	const bool lc = localPlayer && localPlayer->player && localPlayer->player->race == eRaceLC;
	// The same test picks the definition and the route: for that race 0 is passed and the building
	// is ordered by command 292 or 293, for others 1 is passed and command 28 is used. With no
	// local player the second route applies.
	const i32 recordId = GetControllerView().FindBuildableDefinition(kind, variant, lc ? 0 : 1);
	if (recordId < 0)
	{
		return;
	}
	if (lc)
	{
		BeginConstructionPlacement(recordId);
	}
	else
	{
		BeginBuilderPlacement(recordId);
	}
}

void CGameController::CancelConstructionOrder(i32 orderNumber)
{
	const i32 slot = localPlayer ? FindLevelSlot(localPlayer->GetLevelMap()) : -1;
	IssueFilled(*this, 294,
				[&](CCommand& c)
				{
					// 255 stands for no level slot, either without a local player or when the
					// level has none. The order number goes in definitionId1, which keeps its full
					// width.
					c.cellX = slot < 0 ? 255 : static_cast<u8>(slot);
					c.definitionId1 = orderNumber;
				});
}
