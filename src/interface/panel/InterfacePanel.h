/** @file
 * `CInterfacePanel`: the Units page of the side panel. It shows what the game controller has selected on the current
 * level: a turning preview of the object with its name (or its six value lines), the names of several selected
 * objects, the order list and record buttons of an own unit, the command buttons the controller offers (scrollable)
 * and the status text of an own building or transporter.
 *
 * Files: InterfacePanel.cpp (creation, layout, display modes, messages, refresh), PanelTexts.cpp (names, value lines,
 * order texts), PanelStatus.cpp (building and transporter status texts), PanelCommands.cpp (command buttons, tool
 * tips, preview).
 *
 * The panel runs on the main thread (input, drawing) and on the game thread (the controller's tick calls Refresh),
 * always under the world semaphore; it locks nothing itself.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/controls/ChildDialog.h"
#include "platform/Types.h"

#include <vector>

class CAnimButton;
class CButton;
class CCommandList;
class CListBox;
class CStatic;
class CTabControl;
class CToolTip;
class CWorldObject;

/** Control ids of the panel. */
enum : i32
{
	eIdPanelPreview = 0x6000,
	eIdPanelTitle = 0x6001,
	eIdPanelBaseNumber = 0x6002,
	eIdPanelSelectionList = 0x6003,
	eIdPanelOrderList = 0x6004,
	eIdPanelRecord = 0x6005,
	eIdPanelQuickRecord = 0x6006,
	eIdPanelRepeatRecorded = 0x6007,
	eIdPanelExecuteRecorded = 0x6008,
	eIdPanelScrollBack = 0x6009,
	eIdPanelScrollForward = 0x600A,
	eIdPanelFrame = 0x600B,
	eIdPanelStatus = 0x600C,
	eIdPanelValueLine = 0x6100,
	eIdPanelCommand = 0x6180,
};

/** Console values of the interface (the console's "interface." variables). */
extern i32 ShowResearchNumbers;
extern i32 ShowTabToolTips;
extern i32 ShowShortcutsInToolTips;
/** Appends "\n" and the keys of shortcut id @p shortcutId (after the translated prefix when @p withPrefix is set) to
 * @p text when a key is bound to it; else nothing. */
void AppendShortcutText(CCountedString& text, i32 shortcutId, i32 withPrefix);
extern i32 ShowOtherToolTips;
/** Registers the interface's console variables (once; later calls do nothing). */
void RegisterInterfaceConsoleVariables();

/** The name an object shows on the panel and its pages into @p out (empty without an object or name). */
void GetObjectDisplayName(CWorldObject* object, CCountedString& out);

/** The six value lines of a unit, building or transporter (-1 where it has none). */
struct SUnitPanelValues
{
	i32 disabled = 0;
	i32 hitPoints = 0;
	i32 shield = 0;
	i32 maxShield = 0;
	i32 armour = 0;
	i32 damage = -1;
	i32 range = -1;
	i32 ammunition = -1;
	i32 resources = -1;
};
/** The values of @p object that the value lines show. */
void GetUnitPanelValues(CWorldObject* object, SUnitPanelValues& out);

/** Display modes of the panel. */
enum EPanelMode : u8
{
	ePanelNothing = 0,
	ePanelUnit = 1,
	ePanelSelection = 2,
	ePanelBuilding = 3,
	ePanelTransporter = 4,
};

class CInterfacePanel : public CChildDialog
{
public:
	CInterfacePanel();
	~CInterfacePanel() override;

	i32 GetDialogKind() override { return 1; }
	/** The page's share of its window's messages; 1 when handled. */
	virtual i32 OnMessage(u32 type, i32 id, u32 parameter);

	/** Builds the panel as page @p index of @p tabs; 0 when the tab control refuses it. */
	i32 Create(CTabControl* tabs, i32 index);
	/** Creates every control and shows the selection. */
	i32 BuildLayout();
	/** Shows the controller's selection; @p force redraws an object already shown. */
	i32 UpdateSelectionInfo(i32 force);
	/** The periodic refresh from the controller's tick. */
	void Refresh();
	/** Nothing shown. */
	void ResetInfo();
	void SetModeButton1(i32 pressed);
	void SetModeButton2(i32 pressed);
	/** An object changed (kinds 1 and 2 redraw the preview and title of the shown object). */
	void OnObjectChanged(CWorldObject* object, i32 kind);

	// Display (InterfacePanel.cpp).
	void ArrangeForUnit();
	void ArrangeForSelection();
	void ArrangeForBuilding();
	void ArrangeForTransporter();
	void ClearInfo();
	void ShowUnitInfo(CWorldObject* object);
	void ShowBuildingInfo(CWorldObject* object);
	void ShowTransporterInfo(CWorldObject* object);
	/** Shows a building or transporter: preview and title, and for an own one its commands and the status text that
	 * @p buildStatusText builds afresh. */
	void ShowStatusObject(CWorldObject* object, void (CInterfacePanel::*buildStatusText)());
	void ToggleNameMode();

	// Texts (PanelTexts.cpp).
	void UpdateTitle(CWorldObject* object);
	void UpdateUnitValues(CWorldObject* object);
	void ShowUnitValues(const SUnitPanelValues& values, i32 own);
	void ShowPlatoonTotals(i32 count, i32 hitPoints, i32 maxHitPoints, i32 damage);
	void ShowSelectionInfo();
	void UpdateOrderList();
	void FormatOrderText(CWorldObject* unit, i32 order, CCountedString& out);

	// Status texts (PanelStatus.cpp).
	void BuildBuildingStatusText();
	void BuildTransporterStatusText();
	/** Sets every status cache word to a value no building reports. */
	void InvalidateStatusCache();

	// Command buttons, tool tips and preview (PanelCommands.cpp).
	void UpdateCommandArea();
	void BuildCommandButtons(i32 first);
	void UpdateCommandButtonTexts(i32 withToolTips);
	void RemoveCommandButtons();
	/** Runs record @p index of the controller's command-button list. */
	void ExecuteCommandButton(i32 index);
	void ScrollCommandsBack();
	void ScrollCommandsForward();
	void UpdateScrollButtons();
	void SetScrollBackEnabled(i32 on);
	void SetScrollForwardEnabled(i32 on);
	void UpdateRecordToolTips();
	void RebuildToolTips();
	void UpdateToolTips();
	void UpdateTabToolTips();
	void SetInfoTextsVisible(i32 hide, i32 show);
	void SetCommandToolTipsVisible(i32 on);
	void SetNameToolTipVisible(i32 on);
	void SetRecordToolTipsVisible(i32 on);
	void SelectNextTab();
	void UpdatePreview(CWorldObject* object);
	/** The tab control holding the panel, or null. */
	CTabControl* Tabs() const;
	/** Tool tips made now start shown: the panel is the current page and no full-screen dialog is open. */
	i32 ShowsToolTipsNow() const;

	// Controls (owned by the dialog's list; not counted here).
	CAnimButton* preview = nullptr;
	CStatic* titleText = nullptr;
	CStatic* baseNumber = nullptr;
	CStatic* valueLines[6] = {};
	CListBox* selectionList = nullptr;
	CListBox* orderList = nullptr;
	CButton* recordButtons[4] = {};
	CButton* unitFrame = nullptr;
	CButton* buildingFrame = nullptr;
	CButton* scrollBack = nullptr;
	CButton* scrollForward = nullptr;
	/** The command buttons shown (counted), their tool tips (counted; null where none) and their records' indices. */
	std::vector<CButton*> commandButtons;
	std::vector<CToolTip*> commandToolTips;
	std::vector<i32> commandHasToolTip;
	std::vector<CCountedString> commandToolTipTexts;
	std::vector<i32> commandIndices;
	/** Counted. */
	CToolTip* nameToolTip = nullptr;
	CToolTip* recordToolTips[4] = {};
	std::vector<CToolTip*> tabToolTips;
	CCountedString nameText;

	i32 wide = 0;
	i32 buttonWidth = 0;
	i32 buttonHeight = 0;
	u8 mode = ePanelNothing;
	i32 platoon = 0;
	i32 own = 0;
	// Options as they were when the layout was built.
	i32 commandListOption = 0;
	i32 commandToolTipsOption = 0;
	i32 descriptionToolTipOption = 0;
	i32 scrollersOption = 0;
	i32 tabToolTipsOption = 0;
	// Layout.
	CRect unitFrameRect;
	CRect buildingFrameRect;
	CRect statusArea;
	/** The building frame's rectangle when `statusArea` was laid out: the window may have slid since. */
	CRect statusAnchor;
	i32 framesDx = 0;
	i32 framesDy = 0;
	i32 scrollAtBuilding = 0;
	i32 visibleCount = 0;
	i32 firstCommand = 0;
	i32 lastCommand = -1;
	i32 commandPage = 1;
	// Value, order list and status caches.
	i32 valueCache[11] = {};
	i32 orderCount = -1;
	i32 orderCurrent = -1;
	i32 orderRepeat = -1;
	i32 lastPowerOn = 0;
	i32 lastFlag = 0;
	i32 lastReady = 0;
	i32 lastValue0 = 0;
	i32 lastValue1 = 0;
	i32 lastValue2 = 0;
	i32 lastSupply = 0;
	i32 lastNeeded = 0;
	/** The text of the status control as last built (tests and redraws read it). */
	CCountedString statusText;

private:
	void DropToolTips();
	void PlaceStatusText();
	void ShowFramesFor(bool building);
	CRect CurrentFrame() const;
};

/** The object the panel shows (counted), or null. Program-wide: it survives a rebuild of the panel. */
CWorldObject* GetPanelShownObject();
/** Replaces the shown object (null drops it). */
void SetPanelShownObject(CWorldObject* object);
/** 1 in name mode (preview and title), 0 in values mode (six value lines). */
extern i32 PanelNameMode;
