// Keyboard shortcuts and the controller's keyboard commands, the selection groups and the restart question.
#include "controller/KeyCommands.h"

#include "buildings/Building.h"
#include "controller/ConsoleLines.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "controller/InterfaceMessages.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ShortcutTable.h"

namespace
{
/** The range of the controller's own keyboard commands. */
constexpr i32 eFirstKeyCommand = 122;
// Ids outside this range are treated by HandleKey as unit commands, which need an enabled button.
constexpr i32 eLastKeyCommand = 241;
/** Command ids of the shortcuts read here. */
constexpr i32 eKeyConstructor = 138;
constexpr i32 eKeyResearch = 139;
constexpr i32 eKeyWeapon = 140;
constexpr i32 eKeySave = 135;
constexpr i32 eKeyLoad = 136;
constexpr i32 eKeyQuickSave = 137;
constexpr i32 eKeyPause = 154;
constexpr i32 eKeyEdgeGrid = 216;
/** Tick rates at which a speed key of a network game sends nothing. */
constexpr u32 eSlowestRate = 5;
constexpr u32 eFastestRate = 50;
constexpr u32 eDefaultRate = 20;
/** Selection-by-category modes of ids 195..199. */
constexpr i32 CategoryModes[5] = {0, 2, 1, 3, 4};

CControllerView DefaultView;
// Null selects DefaultView, so users of GetControllerView need no null test.
CControllerView* InstalledView = nullptr;

bool IsOfClass(CWorldObject* object, u32 mask)
{
	return object && IsClassId(object->GetTypeId(), mask);
}

} // namespace

CControllerView& GetControllerView()
{
	return InstalledView ? *InstalledView : DefaultView;
}

// Null goes back to the default view. The pointer is kept as it is and not deleted here, so the
// view must outlive its installation.
void SetControllerView(CControllerView* view)
{
	InstalledView = view;
}

i32 IsShortcutKey(i32 entry, i32 key)
{
	// Every in-game shortcut acts on a press, a release or both: matching either is matching the key.
	return ShortcutMatchesKey(entry, key, eShortcutInGame, 0) || ShortcutMatchesKey(entry, key, eShortcutInGame, 1) ? 1
																													: 0;
}

i32 IsShortcutHeld()
{
	const i32 entry = FindShortcutRecord(eKeyEdgeGrid);
	const i32 key = entry >= 0 ? KeyBindings[entry].key : 0;
	// The range test comes before the array access, so an unbound key (0) or a missing record
	// never indexes the keyboard state. Bit 0x80 marks a key that is down; IsShortcutKey then adds
	// the modifier condition.
	return key > 0 && key < 256 && (KeyboardState[key] & 0x80) != 0 ? IsShortcutKey(entry, key) : 0;
}

i32 CGameController::IsNetworkGame()
{
	return (Link().SessionFlags() & eSessionRunning) != 0 ? 1 : 0;
}

i32 CGameController::OnKeyDown(i32 key)
{
	return OnKey(key, 1);
}

i32 CGameController::OnKeyUp(i32 key)
{
	return OnKey(key, 0);
}

i32 CGameController::OnKey(i32 key, i32 pressed)
{
	// While a network game stands still only the pause key passes.
	if (IsNetworkGame() && Link().IsGamePaused() && !IsShortcutKey(FindShortcutRecord(eKeyPause), key))
	{
		// Answering 1 reports the key as handled although nothing was done with it.
		return 1;
	}
	return HandleKey(key, pressed);
}

// Walks the shortcut table in order, and the first matching record that can act ends the search.
// Several records may share a key, so the table order decides between them. The answer 0 means
// that no record used the key.
i32 CGameController::HandleKey(i32 key, i32 pressed)
{
	for (i32 i = 0; i < ShortcutCount; ++i)
	{
		if (!ShortcutMatchesKey(i, key, eShortcutInGame, pressed ? 0 : 1))
		{
			continue;
		}
		const i32 id = ShortcutTable[i].id;
		if (id >= eFirstKeyCommand && id <= eLastKeyCommand)
		{
			ExecuteKeyCommand(id, pressed);
			return 1;
		}
		// A unit command acts only when the selection offers its button; else the next shortcut of the key may.
		const i32 button = commandButtons.FindKind(id);
		if (button >= 0 && commandButtons.items[button].enabled)
		{
			GetControllerView().PressCommandButton(id);
			return 1;
		}
	}
	return 0;
}

// Lets a dialog react to a few of the controller's shortcuts. The answer 1 means the key was used,
// and pauseActed tells the caller whether that use was the pause. In a network game the pause key
// is passed over, so it leaves both at 0.
i32 CGameController::HandleDialogShortcut(i32 key, i32& pauseActed)
{
	pauseActed = 0;
	for (const i32 id : {eKeyConstructor, eKeyResearch, eKeyWeapon, eKeyPause})
	{
		if (!IsShortcutKey(FindShortcutRecord(id), key))
		{
			continue;
		}
		if (id == eKeyPause)
		{
			if (IsNetworkGame())
			{
				continue;
			}
			TogglePause();
			pauseActed = 1;
			return 1;
		}
		// The command always runs as a press, because the branches that open a dialog or designer
		// ignore releases.
		ExecuteKeyCommand(id, 1);
		return 1;
	}
	return 0;
}

// Runs one controller command. Saves and loads of a network game are stopped first, then a dialog
// may open, then the switch handles single ids and the chain after it handles id ranges. Cases
// that do not look at pressed act on a press and a release alike, so how often they run depends on
// which of the two the shortcut matches.
void CGameController::ExecuteKeyCommand(i32 id, i32 pressed)
{
	if (id < eFirstKeyCommand || id > eLastKeyCommand)
	{
		return;
	}
	CControllerView& view = GetControllerView();
	if (IsNetworkGame() && (id == eKeySave || id == eKeyLoad || id == eKeyQuickSave))
	{
		// A network game cannot be saved or loaded for every player (its game menu leaves both out): the keys say so.
		if (pressed)
		{
			CCountedString text;
			WriteInterfaceMessage(CachedTranslation(text, "translateConsoleNoSaveInNetworkGame").Text());
		}
		return;
	}
	// Opening the dialog does not end the command: the same id still goes through the switch
	// below.
	if (pressed && IsDialogCommand(id))
	{
		OpenDialogForCommand(id);
	}
	switch (id)
	{
	case 122:
		orderMarkers.RotatePlacement();
		return;
	case eKeyConstructor:
		// Designs wait for the content exchange of a network game.
		if (IsNetworkGame() && !Link().IsContentExchangeComplete())
		{
			return;
		}
		// With the designer installed a release ends here too, so the interface never sees half of
		// the key stroke. Without it both press and release go to the interface.
		if (OpenDesignerHook)
		{
			if (pressed)
			{
				OpenDesignerHook(*this, 0, nullptr);
			}
			return;
		}
		view.RunInterfaceCommand(id, pressed);
		return;
	case eKeyWeapon:
		if (OpenDesignerHook)
		{
			if (pressed)
			{
				// The selected building when it is an own one; the designer lists the others.
				CWorldObject* first = FirstSelected();
				const bool own = IsOfClass(first, eMaskBuilding) && IsOwn(first);
				OpenDesignerHook(*this, 1, own ? first : nullptr);
			}
			return;
		}
		view.RunInterfaceCommand(id, pressed);
		return;
	case eKeyQuickSave:
		// The message is written only after the request reports success; a failed quicksave leaves
		// no line here.
		if (pressed && RequestQuickSave())
		{
			CCountedString text;
			WriteInterfaceMessage(CachedTranslation(text, "translateConsoleQuickSaveMessage").Text());
		}
		return;
	case 144:
		ShowDestinationPoint();
		return;
	case 146:
		orderMarkers.ToggleRanges();
		return;
	case 147:
		orderMarkers.ToggleOrders();
		return;
	case 148:
		orderMarkers.ToggleUnitOrders();
		return;
	case 149:
		orderMarkers.ToggleTunnelView();
		return;
	case 150:
		ShowLastTalkEvent();
		return;
	case 151:
		FollowSelectedUnit();
		return;
	case 145:
		if (pressed)
		{
			// A teleport shows where it leads.
			CBuilding* teleport = dynamic_cast<CBuilding*>(GetSoleSelected());
			// The cast gives null when nothing or something other than a building is selected, so
			// the kind is read only from a real building.
			if (teleport && teleport->buildingKind == 16 && teleport->GetLinkedBuilding())
			{
				CenterViewOnObject(teleport->GetLinkedBuilding());
			}
		}
		return;
	case 152:
		CenterViewOnFirstSelected();
		return;
	case 153:
		if (pressed)
		{
			view.FaceNorth();
		}
		return;
	case eKeyPause:
		TogglePause();
		return;
	case 155:
	case 156:
	case 157:
		ChangeGameSpeed(id);
		return;
	case 161:
		// One key switches the mode on and off. Switching on needs own mobile units in the
		// selection, but switching off does not, so a mode can be ended after the selection has
		// changed.
		if (panelToggleMode != 0)
		{
			IssueToggleCommand(243); // mode 1 off
			panelToggleMode = 0;
		}
		else if (IsSelectionOwnMobile())
		{
			IssueToggleCommand(242); // mode 1 on
			panelToggleMode = 1;
		}
		return;
	case 162:
		// This mode lasts while the key is held: the press starts it and the release ends it. The
		// release tests the mode and not the selection, so it still ends the mode when the units
		// were deselected meanwhile.
		if (pressed && IsSelectionOwnMobile())
		{
			IssueToggleCommand(245); // mode 2 on
			panelToggleMode = 2;
		}
		else if (!pressed && panelToggleMode != 0)
		{
			IssueToggleCommand(246); // mode 2 off
			panelToggleMode = 0;
		}
		return;
	case 163:
		if (panelToggleMode != 0)
		{
			IssueToggleCommand(244); // cancel
			panelToggleMode = 0;
		}
		return;
	case 164:
		EndToggleMode();
		return;
	default:
		break;
	}
	// Each block of ten ids maps to the indices 0 to 9, so 165 creates group 0 and 174 group 9.
	if (id >= 165 && id <= 174)
	{
		CreateGroup(id - 165);
	}
	else if (id >= 175 && id <= 184)
	{
		SelectGroup(id - 175);
	}
	else if (id >= 185 && id <= 194)
	{
		// A second press shows the platoon; the index is shared with the selection groups.
		const i32 n = id - 185;
		if (n == lastSelectionGroup)
		{
			CenterViewOnPlatoon(n);
		}
		else
		{
			SelectPlatoon(n, 0, 0);
		}
		lastSelectionGroup = n;
	}
	else if (id >= 205 && id <= 209)
	{
		view.ShowPanelPage(id - 205);
	}
	else if (id == 210)
	{
		view.NextPanelTab();
	}
	else if (id == 211)
	{
		view.NextBuilderTab();
	}
	else if (id >= 212 && id <= 215)
	{
		view.ScrollPanel(id - 212);
	}
	else if (id >= 195 && id <= 199)
	{
		// The input mode is left before the selection changes, and the change is announced once
		// afterwards. Id 196 gives index 1 and so mode 2.
		LeaveInputMode();
		(void)SelectSimilarInView(CategoryModes[id - 195], HeldSelectionModifier(), nullptr);
		OnSelectionChanged(1, 0);
	}
	else if (id >= 217)
	{
		if (pressed)
		{
			// Building kind and variant (the tower size) of each building key, 217 to 241.
			static const i8 Keys[][2] = {{1, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},  {8, 0},
										 {9, 0},  {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0},
										 {16, 0}, {17, 0}, {18, 0}, {19, 0}, {24, 0}, {25, 0}, {29, 0},
										 {0, 0},  {0, 1},  {0, 2},  {27, 0}};
			// The table has 25 rows for the ids 217 to 241, and the range test at the top of the
			// method keeps the index inside it. Id 239 gives row 22, which is kind 0 with variant
			// 1. A new key needs both a row here and a higher eLastKeyCommand.
			StartBuildingPlacement(Keys[id - 217][0], Keys[id - 217][1]);
		}
	}
	else if (id != 125 && !(id >= 126 && id <= 134) && !(id >= 158 && id <= 160) && id != eKeyEdgeGrid)
	{
		// The camera keys, 158..160 and the edge grid are read where they act; the rest is the interface's.
		view.RunInterfaceCommand(id, pressed);
	}
}

// In a network game the change travels as a command; otherwise the link changes the speed
// directly. At a rate of 50 the key 155 sends nothing, at 5 the key 156, and at 20 the key 157.
void CGameController::ChangeGameSpeed(i32 id)
{
	CControllerLink& session = Link();
	const u32 rate = session.GetTickRate();
	if (IsNetworkGame())
	{
		// A key that would not change the rate sends nothing.
		if ((id == 155 && rate >= eFastestRate) || (id == 156 && rate <= eSlowestRate) ||
			(id == 157 && rate == eDefaultRate))
		{
			return;
		}
		CCommand* command = new CCommand(id);
		IssueCommand(command);
		// Gives up the reference held since creation, so the pointer must not be used after this.
		command->Release();
		return;
	}
	(void)session.StepGameSpeed(id, 0);
}

// Stores the current selection as group n, from 0 to 9. Only the first live object is tested for
// ownership. An empty or foreign selection returns early and leaves the stored group as it was.
void CGameController::CreateGroup(i32 n)
{
	if (n < 0 || n > 9)
	{
		return;
	}
	CLazyList*& list = *GetSelection();
	FirstLiveInHeldArray(list);
	CWorldObject* first = list && list->count > 0 ? list->items[0] : nullptr;
	if (!first || !IsOwn(first))
	{
		return;
	}
	// The array only grows here: storing group 5 first makes six entries, and a later group 2
	// reuses its existing slot.
	if (selectionGroups.count < n + 1)
	{
		selectionGroups.SetSize(n + 1, -1, 1);
	}
	CSelectionGroup& group = selectionGroups.items[n];
	group.levelSlot = currentLevel;
	group.objects.SetSize(0, -1, 1);
	for (CWorldObject* member : *list)
	{
		// The group holds its own counted reference to each member, apart from the one of the
		// selection.
		member->AddRef();
		(void)group.objects.Add(member);
	}
	lastSelectionGroup = n;
}

// The first call for a group selects its members; a repeated call centres the view on it. A group
// on another level switches the view there and is centred at once.
void CGameController::SelectGroup(i32 n)
{
	if (n < 0 || n >= selectionGroups.count)
	{
		return;
	}
	CSelectionGroup& group = selectionGroups.items[n];
	i32 index = 0;
	// A negative slot marks a group that has no level, and its objects are then not looked at.
	CWorldObject* first = group.levelSlot >= 0 ? NextLiveObject(&group.objects, index) : nullptr;
	if (!first)
	{
		return;
	}
	if (IsOfClass(first, eMaskTransporter))
	{
		// A group follows its transporter from level to level; off the map it cannot be selected.
		if (!(first->flags & CWorldObject::eFlagOnGrid))
		{
			return;
		}
		if (CLevelPlayer* owner = first->GetLevelPlayer())
		{
			group.levelSlot = owner->GetLevelIndex();
		}
	}
	// This must be read before lastSelectionGroup is updated at the end, or each call would count
	// as a repeat.
	bool centre = n == lastSelectionGroup;
	if (group.levelSlot != currentLevel)
	{
		// When the view cannot switch, the selection and lastSelectionGroup stay unchanged.
		if (!GetControllerView().SwitchViewToLevel(group.levelSlot))
		{
			return;
		}
		centre = true;
	}
	if (n != lastSelectionGroup)
	{
		LeaveInputMode();
		(void)ClearSelection(nullptr);
		for (i32 i = 0; CWorldObject* member = NextLiveObject(&group.objects, i); ++i)
		{
			// Members that no longer belong to the local player are left out, although the group
			// still lists them.
			if (localPlayer && member->GetLevelPlayer() == localPlayer)
			{
				(void)AddToSelection(member, 1);
			}
		}
		OnSelectionChanged(1, 0);
	}
	if (centre)
	{
		// The scan starts again from the front, so the view goes to the first live member.
		index = 0;
		CenterViewOnObject(NextLiveObject(&group.objects, index));
	}
	lastSelectionGroup = n;
}

void CGameController::ShowDestinationPoint()
{
	CWorldObject* only = GetSoleSelected();
	if (!IsOfClass(only, eMaskBuilding) || !IsOwn(only))
	{
		return;
	}
	CBuilding* building = static_cast<CBuilding*>(only);
	const i32 kind = building->buildingKind;
	// Other kinds of building end here without moving the view.
	if (!building->IsFactory() && kind != 8 && kind != 16 && kind != 25 && kind != 29)
	{
		return;
	}
	CPosition point;
	building->GetDestinationPoint(point);
	CControllerView& view = GetControllerView();
	// A nonzero value above the low 13 bits of z means the tunnel level, so 0x2000 gives 1. The
	// shifts by 8 turn positions into cells: 0x1280 gives cell 18.
	const i32 tunnels = (point.z >> 13) != 0 ? 1 : 0;
	if (view.IsViewInTunnels() != tunnels)
	{
		view.SwitchViewSurface(tunnels);
	}
	view.CenterViewAt(point.x >> 8, point.y >> 8);
}

// Steps through the player's last three event positions. The first call after a new event shows
// the newest; further calls go back one event at a time and wrap round to the newest.
void CGameController::ShowLastTalkEvent()
{
	const CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	if (!player)
	{
		return;
	}
	constexpr u16 Empty = 0xFFFF;
	// The ring index is one past the newest entry, so 1 gives 0 and 2 gives 1. Index 0 wraps to 2,
	// and so does a value out of range.
	const i32 newestIndex = player->eventRingIndex >= 1 && player->eventRingIndex <= 2 ? player->eventRingIndex - 1 : 2;
	const CPosition& newest = player->eventPositions[newestIndex];
	if (newest.z == Empty)
	{
		return;
	}
	i32 index = newestIndex;
	// The newest position is compared with the one remembered from the last call, so an event at
	// exactly the same position does not count as new.
	if (newest.x != lastEventPosition.x || newest.y != lastEventPosition.y || newest.z != lastEventPosition.z)
	{
		lastEventPosition = CMapPoint{newest.x, newest.y, newest.z};
	}
	else
	{
		index = eventIndex >= 0 && eventIndex <= 2 ? eventIndex : newestIndex;
		for (i32 step = 0; step < 3; ++step)
		{
			// Going down by one reaches the next older entry: from 0 the search tries 2, then 1,
			// then 0. Three steps cover the whole ring, and the newest entry is known to be
			// filled, so the search ends on a filled one.
			index = index == 0 ? 2 : index - 1;
			if (player->eventPositions[index].z != Empty)
			{
				break;
			}
		}
	}
	eventIndex = index;
	const CPosition& shown = player->eventPositions[index];
	const i32 x = shown.x >> 8;
	const i32 y = shown.y >> 8;
	CControllerView& view = GetControllerView();
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		const CLevelMap* level = LevelTable[slot];
		// The right and bottom edges are exclusive. When no level contains the cell, the loop ends
		// without a switch and the view is centred on the level it already shows.
		if (level && x >= level->x0 && x < level->x1 && y >= level->y0 && y < level->y1)
		{
			if (view.GetViewLevelSlot() != slot && !view.SwitchViewToLevel(slot))
			{
				return;
			}
			break;
		}
	}
	const i32 tunnels = (shown.z >> 13) != 0 ? 1 : 0;
	if (view.IsViewInTunnels() != tunnels)
	{
		view.SwitchViewSurface(tunnels);
	}
	view.CenterViewAt(x, y);
}

// Works as a toggle: while something is followed, the call only stops that and does not look at
// the selection. Buildings and transporters are never followed from here.
void CGameController::FollowSelectedUnit()
{
	CControllerView& view = GetControllerView();
	if (view.GetFollowedObject())
	{
		view.FollowObject(nullptr);
		return;
	}
	CWorldObject* first = FirstSelected();
	if (first && !IsOfClass(first, eMaskBuilding) && !IsOfClass(first, eMaskTransporter))
	{
		view.FollowObject(first);
	}
}
