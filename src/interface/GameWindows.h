/** @file
 * The two side windows of the game screen that are classes of their own: the panel window, which carries the panel's
 * tab control (the game controller fills its pages), and the production window, which carries the sub-tabs of what
 * the selection can build. Both forward pointer moves to their current page first.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "gui/Dialog.h"
#include "gui/controls/Control.h"
#include "gui/controls/ListBox.h"
#include "level/Minimap.h"
#include "platform/Types.h"

#include <vector>

class CTabControl;
class CTexture;
class CToolTip;
class CWorldObject;

/** The message the shell sends a new panel (parameter 1) or production window (2) so that the controller fills it. */
constexpr u32 PanelFillMessage = 272;

/** The panel window (dialog kind 6). */
class CPanelWindow : public CDialog
{
public:
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 GetDialogKind() override { return 6; }

	/** The panel's tab control (looked up once; not counted). */
	CTabControl* tabs = nullptr;
};

/** The production window (dialog kind 7). */
class CProductionWindow : public CDialog
{
public:
	~CProductionWindow() override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 GetDialogKind() override { return 7; }

	/**
	 * Chooses the sub-tabs for the controller's selection: the first own builder or factory in it decides. 1 when the
	 * window should be shown and is hidden, 2 when it should be hidden and is shown, else 0.
	 */
	i32 UpdateBuildTabsForSelection();
	/** The production pages of @p factory, by its building kind. */
	void ShowProductionTabs(CWorldObject* factory);
	/** The four building category pages of @p builder. */
	void ShowBuildingsTabs(CWorldObject* builder);
	/** Remembers the current page and the pages' first rows for @p object (a builder or factory). */
	void SaveTabState(CWorldObject* object);
	/** Brings back what was remembered for @p object (rows clamped to full pages), else the first page. */
	void RestoreTabState(CWorldObject* object);
	/** Removes the tab control and the tab tool tips. */
	void RemoveSubTabs();
	/** Tab tool tips while the window is shown, upright and the option asks for them. */
	void UpdateSubTabToolTips();
	/** Every 16th game tick: the pages follow the factory, the designs and the options. */
	void TickPages();
	/** Rebuilds every page of the shown set. */
	void RefreshAllPages();

	/** 0 no sub-tabs, 1 building categories of a builder, 2 production categories of a factory. */
	i32 kind = 0;
	/** The control holding the pages (not counted: the window holds it); null for kind 0. */
	CTabControl* subTabs = nullptr;
	/** The sub-tabs' tool tips (counted). */
	std::vector<CToolTip*> toolTips;
	/** The tab tool-tip option when the tips were last built. */
	i32 toolTipOption = 0;
};

/** Forgets the remembered sub-tab states: those of objects no longer alive (@p deadOnly), or all at the end of a
 * game. */
void ForgetProductionTabStates(i32 deadOnly);
/** The production window's callback: the sliding chain first, then its current page. */
i32 ProductionWindowProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The current page of @p tabs takes the move first; true when it ended it. */
bool ForwardToPage(CTabControl* tabs, i32 x, i32 y, u32 keys);
/** The frame counter the sliding windows' timer step runs once per (null: every call). */
extern u32 (*InterfaceTimerFrame)();

/**
 * The minimap in the map window (id 8463): the minimap draws into it. A left click hands the cell under the pointer to
 * the game controller, a right click centres the active view there; both only when the press was in this control.
 */
class CMinimapControl : public CListBase, public CMinimapWindow
{
public:
	/** Detaches itself from the minimap and releases the texture. */
	~CMinimapControl() override;
	/** Creates the control at @p rect in @p owner and hands it to the minimap, which draws it afresh. */
	i32 CreateIn(CDialog* owner, const CRect& rect);

	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override { return OnButtonDown(x, y, keys); }
	i32 OnRButtonDown(i32 x, i32 y, u32 keys) override { return OnButtonDown(x, y, keys); }
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnRButtonUp(i32 x, i32 y, u32 keys) override;
	void Draw(u32 flags) override;

	// The minimap's window.
	void GetClientSize(i32& width, i32& height) override;
	/** A bar for each axis that has cells beyond the window (removed at 0). */
	void SetScrollRanges(i32 horizontal, i32 vertical) override;
	void SetScrollPositions(i32 x, i32 y) override;
	bool BarAlways(bool) const override { return false; }
	bool BarNever(bool) const override { return false; }
	/** A bar moved: with @p on the minimap scrolls its tiles to the bars' positions. */
	void OnHScroll(i32 position, i32 on) override { OnScrollX(position, on); }
	void OnVScroll(i32 position, i32 on) override { OnScrollY(position, on); }
	void OnScrollX(i32 position, i32 on);
	void OnScrollY(i32 position, i32 on);
	void SetMinimapTexture(CTexture* texture, i32 tilesPerSide) override;
	void Redraw() override {}

	/** The texture of tiles (counted), n x n terrain tiles then n x n mark tiles. */
	CTexture* texture = nullptr;
	i32 tiles = 0;
	/** The control holds the pointer between a press and its release. */
	bool pressed = false;

private:
	i32 OnButtonDown(i32 x, i32 y, u32 keys);
	/** Releases the pointer; true when this control held it and (@p x, @p y) lies on it. */
	bool Release(i32 x, i32 y);
};
