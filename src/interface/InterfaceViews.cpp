/*
 * Runs up to three game views, each holding one counted camera per level slot, and fits them
 * between the interface windows. BuildViews or AddLevelToViews hands cameras to the views;
 * SwitchViewToLevel picks a view's slot and ends in ApplyViewLevel, which sets surface or tunnels.
 * LayoutViews computes the rectangles once the windows stand, and Bind passes rectangle and camera
 * to the renderer. Cameras are known by their index in the dense array Cameras, so removing one
 * renumbers the entries of every view. Interface.activeView is the shared selection, -1 for none.
 */
#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "engine/view/View.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/controls/Button.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "scriptapi/CampaignState.h"

#include <algorithm>

namespace
{
/** The local player may see the level in @p slot (-1: not in the table, tested against bit 31). */
bool LevelOpen(i32 slot)
{
	const u32 mask = GetActiveLevelsMask();
	// A mask of 5 opens slots 0 and 2. The negative slot is split off because shifting by -1 is
	// undefined.
	return slot < 0 ? (mask & 0x80000000u) != 0 : (mask >> slot) & 1u;
}

CCamera* CameraOf(const CViewCamera* entry)
{
	// The range check matters because an entry has index -1 until Init has run, and the array
	// shrinks as cameras go.
	return entry && entry->cameraIndex >= 0 && entry->cameraIndex < Cameras.Count() ? &Cameras[entry->cameraIndex]
																					: nullptr;
}

/** The slot of the local player's level, or -1. */
i32 LocalPlayerSlot()
{
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	return local && local->GetLevelMap() ? FindLevelSlot(local->GetLevelMap()) : -1;
}

/** Fills @p entries with new cameras for the loaded levels (only @p only when given). */
void MakeEntries(CViewCamera* entries[CInterfaceView::eSlots], const CLevelMap* only)
{
	for (i32 slot = 0; slot < CInterfaceView::eSlots; ++slot)
	{
		// Callers pass an uninitialised array, so each slot is written even when no camera is made
		// for it.
		entries[slot] = nullptr;
		CLevelMap* level = LevelTable[slot];
		if (level && (!only || level == only))
		{
			entries[slot] = new CViewCamera();
			entries[slot]->Init(level, slot);
		}
	}
}

void ReleaseEntries(CViewCamera* entries[CInterfaceView::eSlots])
{
	for (i32 slot = 0; slot < CInterfaceView::eSlots; ++slot)
	{
		if (entries[slot])
		{
			entries[slot]->Release();
		}
	}
}

/** Builds the three views, each on its own cameras @p entries (the creation step of SetInterfaceMode and
 * AddLevelToViews); the creation references are released. */
void BuildViews(CViewCamera* entries[3][CInterfaceView::eSlots])
{
	const i32 extras = (InterfaceFlags & eFlagExtraViews) ? 1 : 0;
	const i32 localSlot = LocalPlayerSlot();
	if (localSlot >= 0)
	{
		// CurrentLevel moves to the local player's level first, so that the slot worked out next
		// follows the player.
		CurrentLevel = LevelTable[localSlot];
	}
	const i32 current = CurrentLevel ? FindLevelSlot(CurrentLevel) : -1;
	// With a level in slot 0, views 0 and 1 open on it and view 2 opens on the current level if it
	// has a camera there, otherwise on slot 0 too.
	if (entries[0][0])
	{
		Interface.views[0] = new CInterfaceView(0, entries[0], 0, 1, 1);
		Interface.views[1] = new CInterfaceView(1, entries[1], 0, extras, 0);
		Interface.views[2] =
			new CInterfaceView(2, entries[2], current >= 0 && entries[2][current] ? current : 0, extras, 0);
	}
	else if (GameController && localSlot >= 0 && entries[0][localSlot])
	{
		const i32 main = current >= 0 && entries[0][current] ? current : localSlot;
		Interface.views[0] = new CInterfaceView(0, entries[0], main, 1, 1);
		for (i32 view = 1; view < 3; ++view)
		{
			// Always gives a slot from 1 to 3, since slot 0 is empty in this branch. With the
			// local player in slot 2, view 1 tries slot 1 and view 2 tries slot 2.
			const i32 slot = ((localSlot + view) % 3) + 1;
			const bool open = entries[view][slot] && LevelOpen(slot);
			// A view that found an open level is switched on even when eFlagExtraViews is clear;
			// the others fall back to the main view's slot and follow the flag.
			Interface.views[view] = new CInterfaceView(view, entries[view], open ? slot : main, open ? 1 : extras, 0);
		}
	}
	for (i32 view = 0; view < 3; ++view)
	{
		ReleaseEntries(entries[view]);
	}
	SetActiveView(Interface.views[0] ? 0 : -1);
}

/** Cameras for three views on the loaded levels (only @p only when given), then the views. */
void MakeViews(const CLevelMap* only)
{
	// Each view gets its own camera for each level, so scrolling one view leaves the others alone.
	// Two loaded levels and an empty camera array give indexes 0 and 1 to view 0, 2 and 3 to view
	// 1, 4 and 5 to view 2.
	CViewCamera* entries[3][CInterfaceView::eSlots];
	for (auto& set : entries)
	{
		MakeEntries(set, only);
	}
	BuildViews(entries);
}
} // namespace

// ---- CViewCamera ----

void CViewCamera::Init(CLevelMap* level, i32 slot)
{
	// The old count is the new record's index: with three records present this camera gets index 3
	// and the count becomes 4.
	cameraIndex = Cameras.Count();
	SetCameraCount(cameraIndex + 1);
	// The local player's own level opens on the player's start point, where the base stands and the land is
	// explored; every other level on its middle.
	i32 x = (level->x0 + level->x1) / 2;
	i32 y = (level->y0 + level->y1) / 2;
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	if (local && local->GetLevelMap() == level)
	{
		(void)level->GetStartCell(local->playerNumber, &x, &y);
	}
	InitCamera(cameraIndex, slot, x, y, 0, 1);
}

CViewCamera::~CViewCamera()
{
	const i32 removed = cameraIndex;
	// A camera that never went through Init still has index -1 and owns no record to remove.
	if (removed < 0 || removed >= Cameras.Count())
	{
		return;
	}
	// With six records and index 2 removed, entries 3, 4 and 5 become 2, 3 and 4, matching where
	// the loop below moves their records.
	for (CInterfaceView* view : Interface.views)
	{
		if (view)
		{
			view->RenumberCameras(removed);
		}
	}
	Cameras[removed].SetFollow(nullptr);
	for (i32 i = removed + 1; i < Cameras.Count(); ++i)
	{
		// Runs upwards so that each record is copied down before its own place is overwritten.
		Cameras[i - 1] = Cameras[i];
	}
	SetCameraCount(Cameras.Count() - 1);
}

// ---- CInterfaceView ----

CInterfaceView::CInterfaceView(i32 newIndex, CViewCamera* const newEntries[eSlots], i32 slot, i32 on, i32 select)
	: index(newIndex), currentSlot(slot)
{
	for (i32 i = 0; i < eSlots; ++i)
	{
		entries[i] = newEntries[i];
		if (entries[i])
		{
			// The view takes its own reference; whoever created the camera still has to release
			// theirs, as BuildViews does.
			entries[i]->AddRef();
		}
	}
	if (Views.Count() < index + 1)
	{
		// The renderer's list only grows here, and before Bind, which ignores an index beyond its
		// end. The rectangle is still empty until LayoutViews runs.
		Views.SetSize(index + 1);
	}
	Bind();
	SetEnabled(on);
	if (select)
	{
		SetActiveView(index);
	}
}

CInterfaceView::~CInterfaceView()
{
	for (i32 i = eSlots - 1; i >= 0; --i)
	{
		CViewCamera* entry = entries[i];
		// Cleared before the release because the camera's destructor walks Interface.views, which
		// may still list this view; RenumberCameras then skips the null instead of touching a
		// dying camera.
		entries[i] = nullptr;
		if (entry)
		{
			entry->Release();
		}
	}
}

i32 CInterfaceView::CurrentCamera() const
{
	const CViewCamera* entry = currentSlot >= 0 && currentSlot < eSlots ? entries[currentSlot] : nullptr;
	return entry ? entry->cameraIndex : -1;
}

void CInterfaceView::Bind()
{
	const i32 values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	if (index < Views.Count())
	{
		SetViewRect(index, values, CurrentCamera());
		if (CurrentCamera() < 0)
		{
			Views[index].CameraIndex = -1;
		}
	}
}

void CInterfaceView::SetEnabled(i32 on)
{
	enabled = on ? 1 : 0;
	EnableView(index, enabled);
}

i32 CInterfaceView::SetLevelEntry(CViewCamera* entry, i32 select, i32 slot)
{
	if (slot == -1)
	{
		const CCamera* camera = CameraOf(entry);
		if (!camera)
		{
			return 0;
		}
		// The camera's level must still be loaded; otherwise the slot becomes -1 and the range
		// check below refuses the call.
		slot = GetLevelMapInSlot(camera->LevelSlot) ? camera->LevelSlot : -1;
	}
	if (slot < 0 || slot >= eSlots)
	{
		return 0;
	}
	// Clearing doesn't rebind. A caller that clears the current slot has to choose another slot
	// first, as RemoveLevelFromViews does, or bind afterwards, as SwapViews does.
	if (!entry)
	{
		CViewCamera* old = entries[slot];
		entries[slot] = nullptr;
		if (old)
		{
			old->Release();
		}
		return 1;
	}
	// Taken before the old entry is released, because SwitchViewToLevel stores an entry back into
	// its own slot and would otherwise destroy it.
	entry->AddRef();
	if (entries[slot])
	{
		entries[slot]->Release();
	}
	entries[slot] = entry;
	if (CCamera* camera = CameraOf(entry))
	{
		InitCamera(entry->cameraIndex, -1, static_cast<i32>(camera->X), static_cast<i32>(camera->Y), -1, 0);
	}
	if (select)
	{
		currentSlot = slot;
	}
	// Also true when the current slot's camera was replaced without select, since the renderer
	// would otherwise keep the old index.
	if (currentSlot == slot)
	{
		Bind();
	}
	return 1;
}

void CInterfaceView::RenumberCameras(i32 removed)
{
	const i32 before = CurrentCamera();
	for (CViewCamera* entry : entries)
	{
		// A camera must sit in one view only when another is removed, or its index would be
		// lowered once per view.
		if (entry && entry->cameraIndex > removed)
		{
			--entry->cameraIndex;
		}
	}
	// Only a view whose current index moved needs the renderer told about it; changes in its other
	// slots wait until they are selected.
	if (CurrentCamera() != before)
	{
		Bind();
	}
}

// ---- The view operations ----

void SetActiveView(i32 view)
{
	Interface.activeView = view;
	if (view >= 0)
	{
		(void)SelectView(view);
	}
	else
	{
		// The empty selection is written directly, without going through SelectView.
		CurrentView.SelectedView = -1;
	}
}

void CreateInterfaceViews()
{
	MakeViews(nullptr);
}

void DeleteInterfaceViews()
{
	for (CInterfaceView*& view : Interface.views)
	{
		delete view;
		view = nullptr;
	}
	SetActiveView(-1);
	Views.SetSize(0);
}

// Reports the level the current camera is on, not currentSlot. SaveInterfaceState stores this
// value, with -1 for a view that shows no level.
i32 GetViewLevelSlot(i32 view)
{
	const CInterfaceView* shown = view >= 0 && view < 3 ? Interface.views[view] : nullptr;
	const CCamera* camera = shown ? CameraOf(shown->entries[shown->currentSlot]) : nullptr;
	return camera ? camera->LevelSlot : -1;
}

CRect GetViewRect(i32 view)
{
	return view >= 0 && view < 3 && Interface.views[view] ? Interface.views[view]->rect : CRect();
}

void (*ViewLevelHook)(i32 surface, i32 view) = nullptr;

i32 ApplyViewLevel(i32 surface, i32 view)
{
	CInterfaceView* shown = view >= 0 && view < 3 ? Interface.views[view] : nullptr;
	const i32 camera = shown ? shown->CurrentCamera() : -1;
	if (camera < 0)
	{
		return 1;
	}
	// The camera stays where it is, and only the layer changes: 0 for the surface, 1 for the
	// tunnels.
	InitCamera(camera, -1, static_cast<i32>(Cameras[camera].X), static_cast<i32>(Cameras[camera].Y), surface ? 0 : 1,
			   0);
	if (view == Interface.activeView)
	{
		if (Interface.topBar)
		{
			if (auto* tunnels = static_cast<CButton*>(Interface.topBar->GetControl(eIdTunnelsButton)))
			{
				tunnels->SetCheck(surface ? 0 : 1);
			}
		}
		if (view == Interface.activeView)
		{
			(void)SelectView(view);
		}
		// The minimap of the level in view follows the surface or tunnels the view now shows.
		const i32 slot = Cameras[camera].LevelSlot;
		if (slot >= 0 && slot < MaxLevelSlots && LevelTable[slot] && LevelTable[slot] == GetMinimapLevel())
		{
			RefreshMinimap();
			// While the game is paused the redraws are flushed at once, so the minimap shows the
			// new layer without waiting.
			if (IsGamePaused())
			{
				FlushMinimapRedraws();
			}
		}
	}
	// Called for inactive views as well, but not when the view has no camera, since that case
	// returned above.
	if (ViewLevelHook)
	{
		ViewLevelHook(surface, view);
	}
	return 1;
}

i32 SwitchViewToLevel(CLevelMap* level, i32 view, i32 force)
{
	CInterfaceView* shown = view >= 0 && view < 3 ? Interface.views[view] : nullptr;
	const i32 slot = level ? FindLevelSlot(level) : -1;
	// The slot counts only if the table really holds this level there; anything else becomes -1
	// and is tested against bit 31.
	const i32 listed = slot >= 0 && LevelTable[slot] == level ? slot : -1;
	// The one way to get 0 from here is a level that isn't open. This is tested before the view,
	// so a missing view still reports a closed level.
	if (!LevelOpen(listed))
	{
		return 0;
	}
	if (!shown)
	{
		return 1;
	}
	// Callers pass force when the slot already matches but the player, level name and selection
	// have to be brought up to date, as SwapViews does.
	if (GetViewLevelSlot(view) == listed && listed >= 0 && !force)
	{
		return 1;
	}
	(void)shown->SetLevelEntry(listed >= 0 ? shown->entries[listed] : shown->entries[shown->currentSlot], 1, -1);
	if (view == Interface.activeView)
	{
		CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
		if (local && local->player && listed >= 0)
		{
			// The local player follows the active view, so its level player becomes the one for
			// the level now shown.
			GameController->SetLocalPlayer(local->player->GetLevelPlayer(listed));
		}
		ShowLevelName();
		(void)SelectView(view);
	}
	const CCamera* camera = CameraOf(shown->entries[shown->currentSlot]);
	// Keeps the layer the camera had on its last visit: layer 0 is passed on as surface 1, any
	// other as 0.
	return ApplyViewLevel(camera ? camera->Layer == 0 : 1, view);
}

void ShowLevelName()
{
	const CLevelMap* level = GetLevelMapInSlot(GetViewLevelSlot(Interface.activeView));
	if (level)
	{
		SetTopBarLevelName(Translate(level->name.Text()));
	}
	if (GameController && InterfaceMode != eModeEditor)
	{
		GameController->ResetResourceBarValues();
		GameController->RefreshResourceBar();
	}
}

void SelectNextLevel()
{
	const i32 current = GetViewLevelSlot(Interface.activeView);
	if (current < 0)
	{
		return;
	}
	// At most one round through the other slots: when none is open the view stays where it is.
	for (i32 step = 1; step < CInterfaceView::eSlots; ++step)
	{
		// From slot 2 this tries 3, 0 and 1, then gives up.
		const i32 slot = (current + step) % CInterfaceView::eSlots;
		// With a local player, a level it is present on and the campaign lets it see.
		const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
		const bool open = local && local->player ? local->player->HasActiveLevelPlayer(slot) != 0 : LevelOpen(slot);
		if (LevelTable[slot] && open)
		{
			(void)SwitchViewToLevel(LevelTable[slot], Interface.activeView, 0);
			return;
		}
	}
}

// The views keep their index, rectangle and enabled state; what changes hands is the four cameras
// and the current slot.
void SwapViews(i32 a, i32 b)
{
	CInterfaceView* first = a >= 0 && a < 3 ? Interface.views[a] : nullptr;
	CInterfaceView* second = b >= 0 && b < 3 ? Interface.views[b] : nullptr;
	if (!first || !second || first == second)
	{
		return;
	}
	const i32 firstSlot = first->currentSlot;
	const i32 secondSlot = second->currentSlot;
	for (i32 k = 0; k < CInterfaceView::eSlots; ++k)
	{
		CViewCamera* held = first->entries[k];
		if (held)
		{
			// Storing the second view's camera releases this one from the first view, which may be
			// its last reference, so it is held until the second view has it.
			held->AddRef();
		}
		(void)first->SetLevelEntry(second->entries[k], 0, k);
		(void)second->SetLevelEntry(held, 0, k);
		if (held)
		{
			held->Release();
		}
	}
	first->currentSlot = secondSlot;
	second->currentSlot = firstSlot;
	// SetLevelEntry bound against the old current slots during the loop, so both views are bound
	// again once the slots are exchanged.
	first->Bind();
	second->Bind();
	const i32 active = Interface.activeView;
	if (active >= 0)
	{
		(void)SwitchViewToLevel(GetLevelMapInSlot(GetViewLevelSlot(active)), active, 1);
	}
	ShowLevelName();
}

void LayoutViews()
{
	CDialog* bar = Interface.topBar;
	CDialog* panel = Interface.panelWindow;
	CDialog* production = Interface.productionWindow;
	CDialog* bar1 = Interface.extraViewWindows[0];
	CDialog* bar2 = Interface.extraViewWindows[1];
	if (!bar || !panel || !production || !bar1 || !bar2)
	{
		return;
	}
	const u32 flags = InterfaceFlags;
	const i32 side = static_cast<i32>(flags & eFlagSideMask);
	const bool farEnd = (flags & eFlagFarEnd) != 0;
	CRect area{0, 0, Interface.screenWidth, Interface.screenHeight};
	if (flags & eFlagBarAtBottom)
	{
		area.bottom = bar->rect.top;
	}
	else
	{
		area.top = bar->rect.bottom;
	}
	const CRect p = panel->rect;
	// A panel that is hidden or has slid fully off the screen takes no room from the views.
	const bool panelOnScreen = p.right > 0 && p.bottom > 0 && p.left < Interface.screenWidth &&
							   p.top < Interface.screenHeight && IsWindowShown(panel);
	if (panelOnScreen)
	{
		// Sides 0 to 3 are top, bottom, left and right; the views lose the strip between that
		// screen edge and the panel.
		switch (side)
		{
		case 0:
			area.top = std::max(area.top, p.bottom);
			break;
		case 1:
			area.bottom = std::min(area.bottom, p.top);
			break;
		case 2:
			area.left = std::max(0, p.right);
			break;
		default:
			area.right = std::min(area.right, p.left);
			break;
		}
	}
	if (IsWindowShown(production))
	{
		const CRect q = production->rect;
		// The production window lies across the panel's direction: beside a left or right panel it
		// takes the top (far end) or the bottom, otherwise the left (far end) or the right.
		if (side >= 2)
		{
			(farEnd ? area.top : area.bottom) = farEnd ? q.bottom : q.top;
		}
		else
		{
			(farEnd ? area.left : area.right) = farEnd ? q.right : q.left;
		}
	}
	// Without extra views all three get the whole area, so each view has a usable rectangle
	// whatever its state.
	CRect rects[3] = {area, area, area};
	if (flags & eFlagExtraViews)
	{
		const CRect r1 = bar1->rect;
		const CRect r2 = bar2->rect;
		const i32 l = area.left, t = area.top, r = area.right, b = area.bottom;
		// The first bar parts the main view from the pair, the second parts the pair. For an area
		// of 1024 by 768, a first bar from y 500 to 520 and a second from x 500 to 520 give the
		// main view {0, 0, 1024, 500}, view 1 {520, 520, 1024, 768} and view 2 {0, 520, 500, 768}.
		if (side >= 2)
		{
			if (!farEnd)
			{
				rects[0] = {l, t, r, r1.top};
				rects[1] = {r2.right, r1.bottom, r, b};
				rects[2] = {l, r1.bottom, r2.left, b};
			}
			else
			{
				rects[0] = {l, r1.bottom, r, b};
				rects[1] = {r2.right, t, r, r1.top};
				rects[2] = {l, t, r2.left, r1.top};
			}
		}
		else if (!farEnd)
		{
			rects[0] = {l, t, r1.left, b};
			rects[1] = {r1.right, t, r, r2.top};
			rects[2] = {r1.right, r2.bottom, r, b};
		}
		else
		{
			rects[0] = {r1.right, t, r, b};
			rects[1] = {l, t, r1.left, r2.top};
			rects[2] = {l, r2.bottom, r1.left, b};
		}
	}
	for (i32 view = 0; view < 3; ++view)
	{
		if (CInterfaceView* shown = Interface.views[view])
		{
			shown->rect = rects[view];
			shown->Bind();
		}
	}
	LayoutCompass(Interface.activeView);
	if (MissionChoiceHooks.showButton)
	{
		MissionChoiceHooks.showButton(1, Interface.views[0] ? Interface.views[0]->currentSlot : 0);
	}
}

void LayoutCompass(i32 view)
{
	const CRect rect = GetViewRect(view);
	i64 area = static_cast<i64>(rect.Width()) * rect.Height();
	i64 root = 0;
	// Counts up to the whole square root of the view's area, and the compass side is a sixth of
	// it: 1024 by 768 is 786432, root 886, side 147. An empty view gives 0.
	while ((root + 1) * (root + 1) <= area)
	{
		++root;
	}
	const i32 s = static_cast<i32>(root / 6);
	CRect compass{rect.right - s, rect.top, rect.right, rect.top + s};
	CDialog* map = Interface.mapWindow;
	if (map && IsWindowShown(map) && GameMode < eModeFrontEnd)
	{
		const CRect m = map->rect;
		// Only the two upper corners are tested; right - 1 is used because the right edge lies
		// just outside the rectangle.
		const bool overlaps = (m.Contains(compass.left, compass.top) || m.Contains(compass.right - 1, compass.top));
		if (overlaps)
		{
			// The compass keeps its size and moves along one axis, to the side of the map window
			// that faces away from the panel's edge.
			switch (InterfaceFlags & eFlagSideMask)
			{
			case 0:
				compass.top = m.bottom;
				compass.bottom = m.bottom + s;
				break;
			case 1:
				compass.bottom = m.top;
				compass.top = m.top - s;
				break;
			case 2:
				compass.left = m.right;
				compass.right = m.right + s;
				break;
			default:
				compass.right = m.left;
				compass.left = m.left - s;
				break;
			}
		}
	}
	Interface.compassRect = compass;
}

void SuspendGameViews(i32 on)
{
	const u32 recorded = InterfaceFlags >> eFlagSuspendShift;
	if (on)
	{
		// Suspending doesn't nest: a second call keeps the view recorded first, and a single
		// resume ends the suspension.
		if (recorded)
		{
			return;
		}
		// The active view is stored plus one, so that view 0 becomes 1 and stays distinct from 0,
		// which means not suspended. Resuming subtracts it again.
		InterfaceFlags |= static_cast<u32>((Interface.activeView + 1) & 3) << eFlagSuspendShift;
		for (CInterfaceView* view : Interface.views)
		{
			if (view)
			{
				view->SetEnabled(0);
			}
		}
		return;
	}
	if (!recorded)
	{
		return;
	}
	for (i32 view = 0; view < 3; ++view)
	{
		if (Interface.views[view])
		{
			Interface.views[view]->SetEnabled(view == 0 || (InterfaceFlags & eFlagExtraViews));
		}
	}
	InterfaceFlags &= ~(3u << eFlagSuspendShift);
	SetActiveView(static_cast<i32>(recorded) - 1);
	PlaceExtraViewWindows();
	LayoutViews();
}

i32 SetExtraViewsVisible(i32 show)
{
	InterfaceFlags = show ? (InterfaceFlags | eFlagExtraViews) : (InterfaceFlags & ~static_cast<u32>(eFlagExtraViews));
	for (CDialog* bar : Interface.extraViewWindows)
	{
		if (bar)
		{
			(void)bar->Show(show ? 1 : 0);
		}
	}
	LayoutViews();
	const bool suspended = (InterfaceFlags >> eFlagSuspendShift) != 0;
	for (i32 view = 1; view < 3; ++view)
	{
		if (Interface.views[view])
		{
			// During a suspension only the flag changes; SuspendGameViews switches the extra views
			// on from it when the game views resume.
			Interface.views[view]->SetEnabled(show && !suspended);
		}
	}
	if (!show)
	{
		// The active view may be one of those just hidden, so the selection returns to the main
		// view, and the compass is placed again to match.
		SetActiveView(Interface.views[0] ? 0 : -1);
	}
	LayoutCompass(Interface.activeView);
	if (Interface.topBar)
	{
		if (auto* button = static_cast<CButton*>(Interface.topBar->GetControl(eIdViewButton)))
		{
			button->SetCheck(show ? 1 : 0);
		}
	}
	const i32 active = Interface.activeView;
	if (active >= 0 && Interface.views[active])
	{
		return SwitchViewToLevel(GetLevelMapInSlot(GetViewLevelSlot(active)), active, 1);
	}
	return 1;
}

void AddLevelToViews(CLevelMap* level)
{
	if (GameMode >= eModeFrontEnd || !level)
	{
		return;
	}
	const i32 slot = FindLevelSlot(level);
	if (slot < 0)
	{
		return;
	}
	if (Interface.views[0])
	{
		for (CInterfaceView* view : Interface.views)
		{
			if (view)
			{
				// One camera per view, stored without selecting it, so that each view goes on
				// showing its present level.
				CViewCamera* camera = new CViewCamera();
				camera->Init(level, slot);
				(void)view->SetLevelEntry(camera, 0, slot);
				camera->Release();
			}
		}
	}
	else
	{
		// With no main view yet, the views are created with cameras for this level alone.
		MakeViews(level);
	}
	if (InterfaceMode < eInterfaceFrontEnd)
	{
		LayoutViews();
		ShowLevelName();
	}
}

CInterfaceView* RemoveLevelFromViews(CLevelMap* level)
{
	// The slot comes from the level table, so this has to run while the level is still listed
	// there.
	const i32 slot = level ? FindLevelSlot(level) : -1;
	if (slot < 0)
	{
		return Interface.views[0];
	}
	for (i32 index = 0; index < 3; ++index)
	{
		CInterfaceView* view = Interface.views[index];
		if (!view)
		{
			continue;
		}
		if (view->currentSlot == slot)
		{
			i32 other = -1;
			for (i32 s = 0; s < CInterfaceView::eSlots && other < 0; ++s)
			{
				// Takes the lowest other slot that is loaded, has a camera in this view and is
				// open. Removing slot 0 with 2 and 3 open moves the view to 2.
				other = s != slot && LevelTable[s] && view->entries[s] && LevelOpen(s) ? s : -1;
			}
			if (other < 0)
			{
				// A view with nowhere else to go is deleted, which also releases its remaining
				// cameras.
				delete view;
				Interface.views[index] = nullptr;
				continue;
			}
			(void)view->SetLevelEntry(view->entries[other], 1, other);
		}
		(void)view->SetLevelEntry(nullptr, 0, slot);
	}
	// Null tells the caller that the main view itself is gone, and that nothing is selected any
	// more.
	if (!Interface.views[0])
	{
		SetActiveView(-1);
		Views.SetSize(0);
		return nullptr;
	}
	return Interface.views[0];
}

void CenterCameraOnLevel(i32 view, CLevelMap* level)
{
	CInterfaceView* shown = view >= 0 && view < 3 ? Interface.views[view] : nullptr;
	const i32 camera = shown ? shown->CurrentCamera() : -1;
	const i32 slot = level ? FindLevelSlot(level) : -1;
	if (camera >= 0 && slot >= 0)
	{
		// Uses the middle of the level's bounds even on the local player's level, unlike
		// CViewCamera::Init: bounds 0 and 128 give 64.
		InitCamera(camera, slot, (level->x0 + level->x1) / 2, (level->y0 + level->y1) / 2, -1, 0);
	}
}

void CenterViewAt(i32 view, i32 x, i32 y)
{
	CInterfaceView* shown = view >= 0 && view < 3 ? Interface.views[view] : nullptr;
	const i32 camera = shown ? shown->CurrentCamera() : -1;
	if (camera >= 0)
	{
		// Passes -1 for slot and layer, as SetLevelEntry does when it re-initialises a camera in
		// place, so only the position is given.
		InitCamera(camera, -1, x, y, -1, 0);
	}
}
