#include "app/QueryCommands.h"

#include "app/GameThread.h"
#include "app/MainLoop.h"
#include "app/Session.h"
#include "base/Console.h"
#include "base/CountedString.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "dialogs/EndMissionScreen.h"
#include "editor/ReliefGenerators.h"
#include "engine/effect/EffectDraw.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "frontend/SessionList.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/TechnologyState.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/Menu.h"
#include "gui/WindowManager.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Control.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "interface/tabs/ProductionTab.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "level/TerrainSet.h"
#include "net/ControllerLink.h"
#include "net/NetGameStart.h"
#include "net/NetworkFlags.h"
#include "render/RenderDriver.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"
#include "world/WorldObject.h"

#include <cstdlib>
#include <set>

namespace
{
/**
 * "screen game G interface I frontend S frames F": the game mode, the interface mode, the code of the front-end
 * screen last shown and the frames drawn so far.
 */
i32 QueryScreen()
{
	CConsole* console = GetConsole();
	(void)console->Print("screen game %d interface %d frontend %u frames %u\n", GameMode, InterfaceMode,
						 (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF, GetFrameCount());
	return 1;
}

/** The interface's name of one of its windows, "dialog" for the others. */
const char* WindowName(const CDialog* dialog)
{
	const struct
	{
		const CDialog* window;
		const char* name;
	} named[] = {{Interface.topBar, "topbar"},
				 {Interface.mapWindow, "minimap"},
				 {Interface.panelWindow, "panel"},
				 {Interface.productionWindow, "production"},
				 {Interface.messageWindow, "messages"},
				 {Interface.frontEndScreen, "frontend"},
				 {Interface.frontEndDialog, "frontenddialog"}};
	for (const auto& n : named)
	{
		if (n.window == dialog)
		{
			return n.name;
		}
	}
	return "dialog";
}

/** One line per shown item of @p menu and its open popups: "menu COMMAND left top right bottom TEXT" (popups -1). */
void PrintMenuItems(CConsole* console, CMenuWindow* menu)
{
	for (CMenuItem* item : menu->items)
	{
		if (!item || !(item->menuState & MenuOpen) || (item->menuState & (MenuHidden | MenuSeparator)))
		{
			continue;
		}
		const CRect& r = item->rect;
		(void)console->Print("menu %d %d %d %d %d %s\n", item->commandId, r.left, r.top, r.right, r.bottom,
							 item->text.Text());
		if (item->menuState & MenuPopup)
		{
			PrintMenuItems(console, static_cast<CMenuWindow*>(item));
		}
	}
}

/** One line per shown row of @p list (of control @p id), where a click chooses it: "row ID N left top right bottom
 * TEXT", N counted from the first shown row. */
void PrintShownRows(CConsole* console, i32 id, const CListBox& list)
{
	for (size_t r = 0; r < list.rows.size(); ++r)
	{
		const CListBoxItem* row = list.rows[r];
		const CRect& rr = row->rect;
		(void)console->Print("row %d %d %d %d %d %d %s\n", id, static_cast<i32>(r), rr.left, rr.top, rr.right,
							 rr.bottom, row->text.Text());
	}
}

/** One line per control of @p dialog that is not hidden: "KIND ID left top right bottom enabled TEXT"; a tab control
 * is followed by its tabs (see PrintTabs). A factory's production page first names the designs it lists, in its
 * order, one "production DESIGN" line each; a builder's page the buildings it offers, one "building DEFINITION" line
 * each; a page of items, which scrolls, first the item in its first slot and the number of its slots, "slots FIRST
 * COUNT". */
void PrintControls(CConsole* console, CDialog* dialog, const char* kind)
{
	if (const auto* production = dynamic_cast<const CProductionTab*>(dialog))
	{
		for (const i32 design : production->designNumbers)
		{
			(void)console->Print("production %d\n", design);
		}
	}
	if (const auto* items = dynamic_cast<const CInterfaceTab*>(dialog))
	{
		(void)console->Print("slots %d %d\n", items->firstVisible, items->visibleSlots);
	}
	if (const auto* buildings = dynamic_cast<const CBuildingsCategoryTab*>(dialog))
	{
		for (const i32 id : buildings->recordIds)
		{
			const char* name = GetDefinitionName(id);
			(void)console->Print("building %s\n", name ? name : "");
		}
	}
	for (i32 c = 0; c < dialog->controls.Count(); ++c)
	{
		CControl* control = dialog->controls[c];
		if (!control || (control->state & ControlHidden))
		{
			continue;
		}
		const CCountedString* text = control->GetText();
		// A combo box shows the text of its edit.
		const char* shown = dynamic_cast<CComboBox*>(control) ? control->GetWindowText() : text ? text->Text() : "";
		const CRect& cr = control->rect;
		(void)console->Print("%s %d %d %d %d %d %d %s\n", kind, control->GetId(), cr.left, cr.top, cr.right, cr.bottom,
							 (control->state & ControlDisabled) ? 0 : 1, shown);
		if (auto* tabs = dynamic_cast<CTabControl*>(control))
		{
			for (size_t t = 0; t < tabs->tabs.size(); ++t)
			{
				const CRect& tr = tabs->tabs[t]->rect;
				(void)console->Print("tab %d %d %d %d %d %d %s\n", static_cast<i32>(t), tr.left, tr.top, tr.right,
									 tr.bottom, static_cast<i32>(t) == tabs->current ? 1 : 0,
									 tabs->tabs[t]->caption.Text());
			}
			if (tabs->current >= 0 && tabs->current < tabs->Count())
			{
				PrintControls(console, tabs->pages[static_cast<size_t>(tabs->current)], "pagecontrol");
			}
		}
		auto* combo = dynamic_cast<CComboBox*>(control);
		if (combo && combo->list && !(combo->list->state & ControlHidden))
		{
			PrintShownRows(console, control->GetId(), *combo->list);
		}
		if (auto* list = dynamic_cast<CListBox*>(control))
		{
			PrintShownRows(console, control->GetId(), *list);
			CCountedString row;
			for (i32 r = 0; r < list->Count(); ++r)
			{
				(void)list->GetItemText(r, row);
				(void)console->Print("item %d %d %s\n", control->GetId(), r, row.Text());
			}
		}
	}
}

/**
 * One line per shown top-level window, "window N left top right bottom NAME", followed by one line per control that is
 * not hidden, "control ID left top right bottom enabled TEXT" (screen pixels, right and bottom exclusive; a combo
 * box's TEXT is its edit's). A tab control's line is followed by one line per tab, "tab INDEX left top right bottom
 * current CAPTION", and by the controls of its shown page as "pagecontrol" lines of the same form; a list's line by
 * one line per row, "item ID ROW TEXT", and by one line per shown row, "row ID N left top right bottom TEXT", as is the
 * open list of a combo box. Then the shown items of the game menu (see PrintMenuItems).
 */
i32 QueryWindows()
{
	CConsole* console = GetConsole();
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		CWindow* window = TopLevelWindows[i];
		if (!window || !window->IsDialog())
		{
			continue;
		}
		CDialog* dialog = static_cast<CDialog*>(window);
		if (!IsWindowShown(dialog))
		{
			continue;
		}
		const CRect& r = dialog->rect;
		(void)console->Print("window %d %d %d %d %d %s\n", i, r.left, r.top, r.right, r.bottom, WindowName(dialog));
		PrintControls(console, dialog, "control");
	}
	if (CMenuWindow* menu = GameController ? GameController->GetMenuWindow() : nullptr)
	{
		PrintMenuItems(console, menu);
	}
	return 1;
}

/**
 * "pointer X Y speed S factor F cell CX CY under HANDLE input M": the pointer in 1/8 pixel, what one count of motion
 * moves it by, the cell and the object under the cursor that the last frame picked (-1 -1 for no cell, (nil) or 0 for
 * no object; the handle is the one "Query.Objects" prints), and what a click of the game controller does now (0
 * selects or orders, 1 drags a rectangle, 2 and 3 take a target, 4 places a building; -1 without a game).
 */
i32 QueryPointer()
{
	CConsole* console = GetConsole();
	(void)console->Print("pointer %d %d speed %.4f factor %.4f cell %d %d under %p input %d\n", PointerX, PointerY,
						 static_cast<double>(MouseSpeed), static_cast<double>(MouseResolutionFactor), PickedCellX,
						 PickedCellY, static_cast<void*>(ObjectUnderCursor),
						 GameController ? static_cast<i32>(GameController->inputMode) : -1);
	return 1;
}

/**
 * The current level as a map maker reads it back: "level cells X0 Y0 X1 Y1 sea S name NAME", then "layers heights H
 * water W kinds K0 ... K7 resources R tunnels T" (the sum of the cells' terrain heights, the cells under water, the
 * cells of each terrain kind code, the sum of the resource amounts and the cells of the tunnel level that are dug,
 * over the level's cells), "objects N scenery S" (the objects on the level's blocks, and those of them that are
 * passive scenery: trees, stones, wrecks), "terrain NAME" (the loaded terrain set), "marks N" (its mark points),
 * "minimap shown S player P" (1 when the minimap shows this level, and the number of the player it shows it for, -1
 * none), "slopes steep N" (the edges between neighbouring corners of the level, along a row or a column, that rise
 * more than the editor's slope limit lets them) and one line "start N X Y" per set start point. "level none" without
 * one.
 */
i32 QueryLevel()
{
	CConsole* console = GetConsole();
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		(void)console->Print("level none\n");
		return 1;
	}
	(void)console->Print("level cells %d %d %d %d sea %d name %s\n", level->x0, level->y0, level->x1, level->y1,
						 level->seaLevel, level->description.name.Text() ? level->description.name.Text() : "");
	u64 heights = 0;
	u64 resources = 0;
	i32 water = 0;
	i32 tunnels = 0;
	i32 kinds[8] = {};
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			const i32 cell = CellIndex(x, y);
			heights += TerrainHeights[cell];
			resources += ResourceLayer[cell];
			water += (WaterLayer[cell] & WaterLevelMask) ? 1 : 0;
			tunnels += (CellWords[cell] & CellTunnelOpen) ? 1 : 0;
			++kinds[CornerKindLayer[cell] & 7];
		}
	}
	(void)console->Print("layers heights %llu water %d kinds %d %d %d %d %d %d %d %d resources %llu tunnels %d\n",
						 static_cast<unsigned long long>(heights), water, kinds[0], kinds[1], kinds[2], kinds[3],
						 kinds[4], kinds[5], kinds[6], kinds[7], static_cast<unsigned long long>(resources), tunnels);
	// An object that spans blocks is listed in each: counted once.
	std::set<const CWorldObject*> objects;
	i32 scenery = 0;
	for (i32 by = level->y0 / 4; by < (level->y1 + 3) / 4; ++by)
	{
		for (i32 bx = level->x0 / 4; bx < (level->x1 + 3) / 4; ++bx)
		{
			const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				const CWorldObject* object = list->items[i];
				if (object && (object->flags & CWorldObject::eFlagAttached) && objects.insert(object).second &&
					IsOfClass(object, eClassPassiveObject))
				{
					++scenery;
				}
			}
		}
	}
	(void)console->Print("objects %d scenery %d\n", static_cast<i32>(objects.size()), scenery);
	(void)console->Print("terrain %s\n", TerrainSetName.Text() ? TerrainSetName.Text() : "");
	(void)console->Print("marks %d\n", level->CountPoints());
	const SMinimapInfo minimap = GetMinimapInfo();
	(void)console->Print("minimap shown %d player %d\n", minimap.level == level ? 1 : 0,
						 minimap.player ? static_cast<i32>(minimap.player->number) : -1);
	i32 steep = 0;
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			const i32 h = TerrainHeights[CellIndex(x, y)];
			steep += x + 1 < level->x1 && std::abs(TerrainHeights[CellIndex(x + 1, y)] - h) > NormalSlopeStep ? 1 : 0;
			steep += y + 1 < level->y1 && std::abs(TerrainHeights[CellIndex(x, y + 1)] - h) > NormalSlopeStep ? 1 : 0;
		}
	}
	(void)console->Print("slopes steep %d\n", steep);
	for (i32 n = 0; n < CLevelDescription::eStartPoints; ++n)
	{
		const CStartPoint& point = level->description.startPoints[n];
		if (point.flags & CStartPoint::eSet)
		{
			(void)console->Print("start %d %d %d\n", n, point.x, point.y);
		}
	}
	return 1;
}

/** "state tick T paused P outofstep O": the game's tick counter, whether the game is paused (in a network game: the
 * session's pause, whoever began it) and the tick at which the network game was found out of step (0: in step, or
 * no network game); then "check TICK HASH" for each state check the network game keeps, oldest first (the hash in
 * hexadecimal), which two machines compare tick by tick. */
i32 QueryState()
{
	CConsole* console = GetConsole();
	// The pause as the game knows it: in a network game the session's, which holds every machine.
	(void)console->Print("state tick %u paused %d outofstep %u\n", GameTickCounter, GetControllerLink().IsGamePaused(),
						 NetworkOutOfStepTick());
	for (const auto& [tick, hash] : NetworkStateChecks())
	{
		(void)console->Print("check %u %016llx\n", tick, static_cast<unsigned long long>(hash));
	}
	return 1;
}

/**
 * "network flags F session S local L players N", then "player ID SLOT NAME" for each player of the program's network
 * session in its table's order, and "listed NAME" for each session the session list shows, in its rows' order: the
 * network state word (hexadecimal), the session's own state word (hexadecimal; 0 without a network game), the local
 * player's slot (255 for none) and the players. A person at the console and a test of two programs read from it
 * which sessions were found and who sits where.
 */
i32 QueryNetwork()
{
	CConsole* console = GetConsole();
	CNetSession* session = ProgramNetworkGame ? &ProgramNetworkGame->Session() : nullptr;
	const std::vector<SNetworkPlayerEntry> players =
		session ? session->PlayerTable() : std::vector<SNetworkPlayerEntry>();
	(void)console->Print(
		"network flags %x session %x local %u players %u\n", NetworkFlags, session ? session->Flags() : 0u,
		session ? static_cast<u32>(session->LocalSlot()) : static_cast<u32>(NoSlot), static_cast<u32>(players.size()));
	for (const SNetworkPlayerEntry& player : players)
	{
		(void)console->Print("player %u %u %s\n", player.id, static_cast<u32>(player.slot), player.name.c_str());
	}
	for (const std::string& name : SessionList ? SessionList->ListedNames() : std::vector<std::string>())
	{
		(void)console->Print("listed %s\n", name.c_str());
	}
	return 1;
}

/**
 * "camera VIEW x X y Y distance D angle A tilt T height H layer L maxdistance M margin B": the camera of the active
 * view (VIEW -1 and nothing more without one): its target in cells, its distance, heading and tilt, the ground height
 * it keeps under the target and the level it shows (0 surface, 1 tunnels); then the cameras' farthest distance and
 * whether they keep the level's border away from their target (the editor's View page sets both).
 */
i32 QueryCamera()
{
	CConsole* console = GetConsole();
	const CCamera* camera = Interface.activeView >= 0 ? GetViewCamera(Interface.activeView) : nullptr;
	if (!camera)
	{
		(void)console->Print("camera -1\n");
		return 1;
	}
	(void)console->Print("camera %d x %.3f y %.3f distance %.3f angle %.3f tilt %.3f height %.3f layer %d "
						 "maxdistance %.3f margin %d\n",
						 Interface.activeView, static_cast<double>(camera->X), static_cast<double>(camera->Y),
						 static_cast<double>(camera->Distance), static_cast<double>(camera->Angle),
						 static_cast<double>(camera->PlacedTilt), static_cast<double>(camera->Height), camera->Layer,
						 static_cast<double>(CameraLimits.MaxDistance), CameraLimits.BorderMargin);
	return 1;
}

/** Prints the live objects of @p list of player @p number as "object" lines (see QueryObjects). */
void PrintObjects(CConsole* console, i32 number, const char* kind, CLazyList* list)
{
	i32 index = 0;
	while (CWorldObject* object = NextLiveObject(list, index))
	{
		++index;
		const CPosition& at = object->position;
		// Where the object's middle is on the screen, in the view the player looks through; y from the top.
		const CScreenPoint screen = ProjectWorldPoint(at.x / 256.0f, at.y / 256.0f, at.z / 256.0f + 0.2f);
		const float screenY = ScreenScaleY > 0.0f ? ScreenHeightF - screen.p[1] : screen.p[1];
		const i32 selected = static_cast<CMapObject*>(object)->IsSelected();
		// Units and buildings are active objects; the command a unit works on, -1 for none.
		const CCommand* command =
			IsOfClass(object, eClassActive) ? static_cast<CActive*>(object)->GetCurrentCommand() : nullptr;
		// How far a building has risen: a construction dome by the build time gone, anything else stands whole.
		const CBuilding* building = IsOfClass(object, eClassBuilding) ? static_cast<CBuilding*>(object) : nullptr;
		const i32 built = building && building->IsDome() && building->stageTicks > 0
							  ? (building->stageTicks - building->workTicks) * 100 / building->stageTicks
							  : 100;
		const char* name = GetDefinitionName(object->definitionId);
		const i32 design = IsOfClass(object, eClassActive) ? static_cast<CActive*>(object)->GetDesignNumber() : -1;
		(void)console->Print(
			"object %d %s %p %d %d screen %d %d selected %d command %d hp %d name %s built %d design %d\n", number,
			kind, static_cast<void*>(object), at.x / 256, at.y / 256, static_cast<i32>(screen.p[0]),
			static_cast<i32>(screenY), selected, command ? static_cast<i32>(command->kind) : -1,
			static_cast<i32>(object->GetHP()), name ? name : "-", built, design);
	}
}

/**
 * For the time of a query, the view matrix of the view the player looks through: the selected view's, built anew from
 * its camera. A window that draws a model preview after the views (the production window) leaves the preview's matrix
 * behind. The world scale cancels out of the screen places, so any value serves.
 */
class CPlayersViewMatrix
{
public:
	CPlayersViewMatrix() : saved(CurrentView), level(CurrentLevel)
	{
		if (CurrentView.SelectedView >= 0 && SelectView(CurrentView.SelectedView))
		{
			CurrentView.CurrentCamera.Scale = 1.0f;
			BuildViewMatrix();
		}
	}
	~CPlayersViewMatrix()
	{
		CurrentView = saved;
		CurrentLevel = level;
	}
	CPlayersViewMatrix(const CPlayersViewMatrix&) = delete;
	CPlayersViewMatrix& operator=(const CPlayersViewMatrix&) = delete;

private:
	CCurrentView saved;
	CLevelMap* level;
};

/**
 * "local N level L cells X0 Y0 X1 Y1", then one line per live unit and building of every player on the local player's
 * level: "object PLAYER unit|building|site HANDLE CELLX CELLY screen X Y selected S command K hp H name N built B
 * design D" (the screen place of the object's middle as the selected view shows it, y from the top; the handle names
 * the object while it lives; K the kind of the command it works on, -1 for none; H its hit points; N its definition's
 * name; B how far a building has risen in percent: a construction dome's share of its build time gone, 100 for
 * anything else; D the unit design it was made from, -1 for none). A site is a construction site that raises a
 * building.
 */
i32 QueryObjects()
{
	CConsole* console = GetConsole();
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	CLevelMap* level = local ? local->GetLevelMap() : nullptr;
	if (!level)
	{
		(void)console->Print("local none\n");
		return 1;
	}
	const i32 slot = FindLevelSlot(level);
	const CPlayersViewMatrix view;
	(void)console->Print("local %d level %d cells %d %d %d %d\n", local->playerNumber, slot, level->x0, level->y0,
						 level->x1, level->y1);
	for (CPlayer* player : PlayerTable)
	{
		CLevelPlayer* here = player && slot >= 0 ? player->GetLevelPlayer(slot) : nullptr;
		if (!here)
		{
			continue;
		}
		PrintObjects(console, player->number, "unit", *here->GetUnitList());
		PrintObjects(console, player->number, "building", *here->GetBuildingListAddress());
		PrintObjects(console, player->number, "site", *here->GetConstructionSiteList());
	}
	return 1;
}
/**
 * "player N": the local player's number (-1 without one), then one line per project of its research queue, "research
 * NUMBER STATE" (the research table's index; 0 waiting, 1 paused, 2 in progress), one per unit design of its
 * lists, "design NUMBER NAME", and for every player on the local player's level "money PLAYER MONEY" and the
 * counters of its statistics there, sixteen a line, "statistics PLAYER FIRST W…" (FIRST the first word's number).
 */
/** The statistics words of one player as lines "@p label @p number first w w ..." of sixteen words each, which keep
 * within the console's line buffer. */
void PrintStatisticsWords(CConsole& console, const char* label, i32 number, const CPlayerStatistics& statistics)
{
	for (i32 first = 0; first < CPlayerStatistics::eCounterWords; first += 16)
	{
		CCountedString line;
		(void)FormatString(line, "%s %d %d", label, number, first);
		for (i32 word = first; word < first + 16 && word < CPlayerStatistics::eCounterWords; ++word)
		{
			CCountedString value;
			(void)FormatString(value, " %d", statistics.words[word]);
			line += value;
		}
		(void)console.Print("%s\n", line.Text());
	}
}

i32 QueryPlayer()
{
	CConsole* console = GetConsole();
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	CPlayer* player = local ? local->player : nullptr;
	(void)console->Print("player %d\n", player ? player->number : -1);
	// The figures that a shown statistics screen of a game's end holds, in the order of its rows.
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		CWindow* window = TopLevelWindows[i];
		const auto* screen = window && window->IsDialog() && IsWindowShown(static_cast<const CDialog*>(window))
								 ? dynamic_cast<const CMissionEndScreen*>(window)
								 : nullptr;
		for (i32 row = 0; screen && row < screen->statistics.Count(); ++row)
		{
			PrintStatisticsWords(*console, "ended", row, screen->statistics[row]);
		}
	}
	if (!player)
	{
		return 1;
	}
	for (const CResearchListEntry& entry : player->researchList)
	{
		(void)console->Print("research %d %d\n", entry.researchNumber, static_cast<i32>(entry.state));
	}
	const CTechnologyState& technology = player->technology;
	for (const CUnitDesignArray* list :
		 {&technology.militaryDesigns, &technology.civilDesigns, &technology.waterDesigns})
	{
		for (const CUnitDesign& design : *list)
		{
			(void)console->Print("design %d %s\n", design.number, design.name.Text());
		}
	}
	const i32 slot = FindLevelSlot(local->GetLevelMap());
	for (CPlayer* other : PlayerTable)
	{
		CLevelPlayer* here = other && slot >= 0 ? other->GetLevelPlayer(slot) : nullptr;
		if (!here)
		{
			continue;
		}
		(void)console->Print("money %d %d\n", other->number, here->money);
		PrintStatisticsWords(*console, "statistics", other->number, here->statistics);
	}
	return 1;
}
} // namespace

void RegisterQueryCommands()
{
	CConsole* console = GetConsole();
	if (console == nullptr)
	{
		return;
	}
	CConsoleCommand entry;
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Screen", &QueryScreen));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Windows", &QueryWindows));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Pointer", &QueryPointer));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Objects", &QueryObjects));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Camera", &QueryCamera));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Player", &QueryPlayer));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.State", &QueryState));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Network", &QueryNetwork));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Query.Level", &QueryLevel));
}
