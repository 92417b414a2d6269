/** @file
 * `CConstructorDialog`: the full-screen designer. In mode 0 (unit designer) the player puts unit designs together
 * from a chassis, a shield generator, up to four weapons or tools with their ammunition, a name and a unit script;
 * in mode 1 (building upgrade designer) the player changes the weapons and the shield of an own building.
 *
 * The dialog never changes game state: a finished design goes to the game controller as a design message, deleting
 * and moving designs and the building upgrades as player commands; the dialog follows the results through the
 * notifications (OnDesignAdded, OnDesignsChanged, OnResearchCompleted, OnBuildingAdded, RefreshBuildingList,
 * OnObjectChanged) that the game controller passes on from its own (CGameController::DesignerNotices); its tick
 * hook keeps the money and the paused text current.
 *
 * Files: ConstructorDialog.cpp (opening, layout, controls, messages, the controller hook-up), ConstructorSlots.cpp
 * (slot radios, choices and editing), ConstructorDesigns.cpp (values and the actions on designs),
 * ConstructorBuildings.cpp (the building list and the upgrade orders).
 *
 * Main thread, inside the frame's hold of the world semaphore; the notifications come from the controller's tick
 * under the same semaphore.
 */
#pragma once

#include "base/DynArray.h"
#include "base/Guid.h"
#include "gui/Dialog.h"
#include "gui/DragScroll.h"
#include "platform/Types.h"
#include "world/UnitDesign.h"

#include <vector>

class CAnimButton;
class CButton;
class CComboBox;
class CConstructorTab;
class CControl;
class CEdit;
class CGameController;
class CStatic;
class CTechnologyState;
class CTabControl;
class CWorldObject;

/** Control ids of the designer. */
enum EConstructorControl : i32
{
	eIdConstructorPages = 0x6011,
	eIdConstructorSlotBox = 0x601A,
	eIdConstructorChoiceBox = 0x601B,
	eIdConstructorMiddleBox = 0x601C,
	eIdConstructorValuePanel = 0x601D,
	eIdConstructorBuildingBox = 0x601F,
	eIdConstructorChoicesBack = 0x6021,
	eIdConstructorChoicesForward = 0x6022,
	eIdConstructorLabel = 0x6023,
	eIdConstructorBuildingName = 0x6024,
	eIdConstructorName = 0x6025,
	eIdConstructorScript = 0x6026,
	eIdConstructorSecondAction = 0x6027,
	eIdConstructorPrimaryAction = 0x6028,
	eIdConstructorClose = 0x6029,
	eIdConstructorPreview = 0x602A,
	eIdConstructorBodyValues = 0x602B,
	eIdConstructorWeaponValues = 0x602C,
	eIdConstructorCost = 0x602D,
	eIdConstructorTime = 0x602E,
	eIdConstructorNew = 0x602F,
	eIdConstructorNewText = 0x6030,
	eIdConstructorMoveRight = 0x6031,
	eIdConstructorMoveLeft = 0x6032,
	eIdConstructorDelete = 0x6033,
	eIdConstructorSave = 0x6034,
	eIdConstructorBuildingsBack = 0x6035,
	eIdConstructorBuildingsForward = 0x6036,
	eIdConstructorMoney = 0x6037,
	eIdConstructorPaused = 0x6038,
	eIdConstructorFirstRadio = 0x6800,
	eIdConstructorFirstChoice = 0x6880,
	eIdConstructorFirstChoiceName = 0x6900,
	eIdConstructorFirstChoicePrice = 0x6980,
	eIdConstructorFirstBuilding = 0x6A00,
	eIdConstructorFirstBuildingName = 0x6A80,
	eIdConstructorFirstBuildingNumber = 0x6B00,
	eIdConstructorFirstBuildingPower = 0x6B80,
	eIdConstructorFirstBuildingUpgrade = 0x6C00,
};

/** Slot codes of the slot radios. */
enum : i32
{
	eSlotCodeChassis = -2,
	eSlotCodeShield = -1,
	eSlotCodeFirstAmmunition = 4,
};

/** The design kinds of the designer's pages (a design's flag word). */
enum : i32
{
	eDesignKindLand = 1,
	eDesignKindWater = 2,
	eDesignKindAir = 4,
	eDesignKindMilitary = 0x10,
	eDesignKindCivil = 0x20,
};

class CConstructorDialog : public CDialog
{
public:
	CConstructorDialog();
	~CConstructorDialog() override;

	/** 10: the controller recognises the open designer by it. */
	i32 GetDialogKind() override { return 10; }
	/** Right-button drag scrolling of the choice and building grids. */
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;

	// ---- Opening and the controller's notifications (ConstructorDialog.cpp) ----

	/** Opens the dialog in @p newMode (0 unit designer, 1 building upgrade designer) with @p building (mode 1, may
	 * be null); 1, or 0 when the window could not be made. */
	i32 Open(i32 newMode, CWorldObject* building);
	i32 IsUnitConstructor() const { return mode == 0; }
	i32 IsBuildingConstructor() const { return mode == 1; }
	/** The paused text follows the pause state. */
	void UpdatePausedText();
	/** Mode 1: the money text follows the local level player's money. */
	void UpdateMoney();
	/** The controller's tick: the money and the paused text. */
	void Tick();

	// ---- Slots and choices (ConstructorSlots.cpp) ----

	void BuildSlotRadios();
	void AddSlotRadio(i32 row, const char* caption, i32 code);
	void ShowChoicesForSlot();
	void CollectChoices(i32 code);
	i32 FindCurrentChoice(i32 code) const;
	void ShowChoices(i32 first);
	void RemoveChoiceButtons();
	i32 GetChoiceButtonIndex(i32 choice) const;
	/** The choice index that button @p button shows; -1 outside. */
	i32 ChoiceOfButton(i32 button) const;
	void ScrollChoicesBack(i32 page);
	void ScrollChoicesForward(i32 page);
	void ScrollToChoice(i32 choice);
	void UpdateChoiceScrollButtons();
	void OnChoiceClick(i32 button, i32 advance);
	void ApplyChoice(i32 choice);
	void ClearChoice();
	void OnDesignEdited(i32 code, i32 structureChanged, i32 ammunitionCleared);
	void CheckEditedTexts();
	void FillScriptList(const GUID& selected);
	void UpdateActionButtons();
	/** 1 when a chassis is chosen and every slot the chassis has holds a part. */
	i32 IsDesignComplete() const;
	/** The radio caption of @p code as BuildSlotRadios makes it. */
	CCountedString SlotCaption(i32 code) const;
	/** Selects radio @p index (checks it, unchecks the old one) and shows its choices. */
	void SelectRadio(i32 index);

	// ---- Values and designs (ConstructorDesigns.cpp) ----

	void ShowPreview();
	void UpdatePreviewAndValues(i32 reloadModels);
	void GetDesignValues(const CUnitDesign& design, i32& cost, i32& time, i32& hitPoints, i32& shield, i32& armour,
						 i32& speed) const;
	void ShowBodyValues(i32 show, i32 hitPoints, i32 shield, i32 armour, i32 speed);
	void ShowWeaponValues(i32 show, i32 damage, i32 range, i32 air, i32 ammunition);
	void ShowCost(i32 show, i32 cost);
	void ShowTime(i32 show, i32 ticks);
	void Reset();
	void NewDesign();
	void EditDesign(i32 number);
	/** The design that the edited view makes, with the name and the script read from their controls. */
	CUnitDesign DesignFromView() const;
	void ReadNameAndScript();
	void AddDesignToList();
	void UpdateDesign();
	void ShowPageForDesign(const CUnitDesign& design);
	void SelectDesignInPages(i32 number);
	void OnPreviewClick();
	void TogglePredefinedDesign();
	void DeleteSelectedDesign();
	void MoveSelectedDesign(i32 right);
	void OnDesignsChanged(i32 number, i32 other, i32 change);
	void OnDesignAdded(i32 number) { OnDesignsChanged(number, -1, 0); }
	void OnResearchCompleted(i32 research);
	/** Rebuilds every page's items from the player's design lists. */
	void RefreshPages();
	/** Page @p index becomes the tab control's current page; the old one hides its tool tips, the new one shows them.
	 */
	void SetCurrentPage(i32 index);
	/** The tab control's current page, or -1. */
	i32 CurrentPageIndex() const;
	/** Sets the check of item @p item of page @p page (flag and button). */
	void CheckPageItem(i32 page, i32 item, i32 on);
	/** A click on item @p item of page @p page: it becomes the selected design and is loaded for editing. */
	void OnPageItemClick(i32 page, i32 item);

	// ---- Buildings (ConstructorBuildings.cpp) ----

	void CollectBuildings();
	void RefreshBuildingList(CWorldObject* building);
	void OnBuildingAdded(CWorldObject* building);
	void OnObjectChanged(CWorldObject* object, i32 kind);
	void ShowBuildings(i32 first);
	void RemoveBuildingButtons();
	void ScrollBuildingsBack(i32 page);
	void ScrollBuildingsForward(i32 page);
	void ScrollToBuilding(i32 index);
	void UpdateBuildingScrollButtons();
	void OnBuildingClick(i32 button);
	void SelectBuilding(CWorldObject* building);
	i32 GetUpgradeCost() const;
	void OrderUpgrade();
	/** The index of @p building in the building list, or -1. */
	i32 FindBuilding(const CWorldObject* building) const;

	/** Mode 1 after research: the selected building is reloaded and the pending changes move to newer parts. */
	void OnBuildingResearchCompleted();

	// ---- Messages and state (ConstructorDialog.cpp) ----

	/** The callback's work for this dialog; 1 for every message. */
	i32 OnMessage(u32 type, i32 id, u32 parameter);
	/** A command message (type 0) of control @p id. */
	void OnCommand(i32 id);
	/** Creates the controls and the initial state after the window exists. */
	void BuildContents();
	/** Mode 0: the current page's first visible item moves by @p delta (the scroll shortcuts). */
	void ScrollPage(i32 delta);
	/** After a reload that research caused: the slot, choice, name and script the player had are restored. */
	void RestoreAfterResearch(const CUnitDesignView& remembered, i32 code, i32 choice, bool changed, const char* name,
							  i32 script);

	// ---- Helpers ----

	/** The local player's technology, or null without a game. */
	static CTechnologyState* Technology();
	/** Turns scroll button @p id on or off (shown or enabled, by the option). */
	void SetScrollButton(i32 id, i32 on);
	/** Shows (5) or hides (0) control @p id when it exists. */
	void ShowControl(i32 id, i32 show);

	i32 mode = 0;
	i32 phase = 0;
	i32 pausedByDialog = 0;
	i32 selectPending = 0;
	i32 selectDesignNumber = -1;
	CUnitDesign fittedDesign;
	i32 lastMoney = 0;
	i32 designNumber = -1;
	std::vector<GUID> scriptGuids;
	i32 cachedClassId = -1;
	i32 cachedArmed = 13;
	i32 cachedFlag = 13;
	i32 currentRadio = -1;
	i32 currentEntry = -1;
	i32 currentPage = -1;
	i32 currentChoice = -1;
	std::vector<i32> slotCodes;
	CUnitDesignView editedView;
	std::vector<i32> choiceIds;
	std::vector<i32> choicePrices;
	i32 canAdd = 0;
	i32 canUpdate = 0;
	i32 scrollersOnlyIfNeeded = 0;
	i32 descriptionsAsToolTips = 0;
	i32 firstBuilding = 0;
	i32 firstChoiceColumn = 0;
	i32 itemHeight = 80;
	i32 buildingItemWidth = 80;
	i32 choiceItemWidth = 80;
	i32 buildingColumns = 1;
	i32 choiceColumns = 1;
	CRect radioArea;
	CRect choiceArea;
	CRect buildingArea;
	i32 radioRowHeight = 16;
	i32 radioIndent = 10;
	i32 choiceGap = 4;
	i32 choiceRowGap = 8;
	CStatic* moneyText = nullptr;
	CTabControl* tabControl = nullptr;
	CAnimButton* previewButton = nullptr;
	CButton* secondActionButton = nullptr;
	CButton* primaryActionButton = nullptr;
	std::vector<CButton*> slotRadios;        ///< owned through the control list
	std::vector<CAnimButton*> choiceButtons; ///< owned through the control list
	std::vector<CAnimButton*> buildingButtons;
	std::vector<CConstructorTab*> pages; ///< the design pages, in page order (the tab control holds them)
	CDragScroll drag;
	i32 shownPaused = 0; ///< the pause state the paused text shows
};

/** The building handed to Open, then the building selected in mode 1 (counted); null otherwise. */
extern CWorldObject* ConstructorSelectedObject;
/** The buildings listed in mode 1, ascending by definition id (counted). */
extern std::vector<CWorldObject*> ConstructorBuildings;

/** The dialog's message callback; 1 for every message. */
i32 ConstructorDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/** Installs the designer in the game controller's hooks (its designer keys, its tick); idempotent. */
void InstallConstructorDialog();
/** Takes the designer out of the game controller's hooks again. */
void RemoveConstructorDialog();
/** Opens the designer in @p mode as @p controller's open dialog; a designer of the other mode closes first, one of
 * the same mode stays. Null when the window could not be made. */
CConstructorDialog* OpenConstructorDialogFor(CGameController& controller, i32 mode, CWorldObject* building);
/** OpenConstructorDialogFor with the current game controller; null without one. */
CConstructorDialog* OpenConstructorDialog(i32 mode, CWorldObject* building);
