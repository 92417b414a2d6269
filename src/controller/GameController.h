/** @file
 * `CGameController` (class id 0x104): the object that runs a game in progress.
 */
#pragma once

#include "base/ObjectArray.h"
#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/WorldObject.h"

// Command buttons, orders and console lines
#include "base/CountedString.h"
#include "base/Guid.h"
#include "controller/ControllerLink.h"
#include "game/LevelPlayer.h"
#include "world/CommandList.h"

#include <vector>

class CCommand;
class CLevelMap;
class CLevelPlayer;
class CUnitDesign;

/**
 * The object that runs a game in progress. So far its class id and registration; the rest follows with the class's own
 * code.
 */
class CGameController : public CFlaggedSerializable
{
public:
	/** Node of the class registry (class id 0x104). */
	static CClassRegistration classRegistration;

	CGameController() = default;

	/** 0x104. */
	u32 GetTypeId() const override { return 0x104; }

	/** Removes @p object from the current selection of its level and refreshes the selection panel; nothing when no
	 * game controller exists (controller/ControllerSelection.cpp). */
	static void DropFromSelection(CWorldObject* object);

	/** The local player on the level in view, or null when there is none (the terrain then draws nothing). */
	CLevelPlayer* GetLocalPlayer() const { return localPlayer; }

	CObjectArray<CWorldObject> selection; ///< the selected objects (counted)
	CLevelPlayer* localPlayer = nullptr;  ///< see GetLocalPlayer; not owned

	// Command buttons, orders and console lines
	// ---- Issuing commands and the network messages (controller/ControllerOrders.cpp) ----

	/** The one entry for orders of the local player: queued at once outside a network session, else sent as an order
	 * message that every machine applies with its turn. The caller keeps its reference. */
	void IssueCommand(CCommand* command);
	/** Writes the order message of @p command into the message buffer (@p out points at it); answers its length. */
	u32 SerializeCommand(const u8** out, CCommand* command);
	/** Adds a design to, or removes it from, the local player's designs (queued, or sent in a network session). */
	void AddUnitDesign(const CUnitDesign& design);
	void RemoveUnitDesign(const CUnitDesign& design);
	/** Writes the unit-design message of @p design (type byte 0) into the message buffer; answers its length. */
	u32 SerializeUnitDesign(const u8** out, const CUnitDesign& design);
	/** Reads a unit-design message into @p design; 0 for a refused message. */
	[[nodiscard]] static i32 ReadUnitDesign(const u8* message, u32 length, CUnitDesign& design);
	/** Applies one game message of player @p sender (0..15, as the network turn names him), on every machine in turn
	 * order; malformed and forged messages are dropped. */
	void ApplyNetworkMessage(const u8* message, u32 length, i32 sender);
	/** The order message step of ApplyNetworkMessage. */
	void ApplyNetworkCommand(const u8* message, u32 length, i32 sender);
	/** Runs a session command (kinds 154..160) at once, or queues any other order for @p units. */
	void ExecuteNetworkCommand(CLevelPlayer* levelPlayer, CCommand* command, CLazyList& units, i32 sender);
	/** The pause key. */
	void TogglePause();
	/** The host's changed network settings, sent to every machine. */
	void SendTicksPerTurn(u32 ticks);
	void SendKeepAliveInterval(u32 ticks);
	/** The host reports that player @p index left the session. */
	void SendPlayerLeft(i32 index);
	/** The link used: the controller's own or the installed one. */
	CControllerLink& Link();

	CControllerLink* link = nullptr;        ///< not owned; null: GetControllerLink ()
	std::vector<u32> lastSentUnits;         ///< unit ids of this machine's last order message that carried ids
	std::vector<u32> currentUnits;          ///< scratch: the selection's ids of the order being written
	std::vector<u8> messageBuffer;          ///< every outgoing message is written here; grows, never shrinks
	std::vector<u32> senderUnits[16];       ///< each sender's unit ids of his last order message that carried ids
	CLazyList resolvedUnits;                ///< the live units of the order being applied (counted), empty between
	i32 pauseCount = 0;                     ///< pauses this player began in this network game
	i32 pausedByMe = 0;                     ///< the current network pause is this player's
	i32 pausesOfSender[16] = {};            ///< pauses each player began, as every machine counted them
	i32 networkPauser = -1;                 ///< the player whose pause holds the session; -1 none
	i32 refreshAfterResume = -1;            ///< -1 idle; 0: pause again after this tick
	i32 commandButtonRefreshCountdown = 15; ///< ticks to the next rebuild of the command buttons

	// ---- Command buttons and panel actions (controller/CommandButtons.cpp) ----

	/** The commands offered for the selection. */
	CCommandList* GetCommandButtons() { return &commandButtons; }
	/** Rebuilds the buttons for the current selection. */
	void BuildCommandButtons();
	/** Every 16th tick: rebuilds the buttons when an own selected object's commands changed. */
	void RefreshCommandButtonsIfNeeded();
	/** Runs button @p button; @p index is its place in the list (value buttons). */
	void ExecuteCommandButton(const CCommandButton& button, i32 index);
	/** The panel's two toggle buttons and their ends. */
	void SetToggleMode1(i32 on);
	void SetToggleMode2(i32 on);
	void EndToggleMode();
	void CancelToggleMode();
	/** The keyboard forms of the toggle commands 242..247. */
	void IssueToggleCommand(i32 kind);
	/** 1 when the selection is the local player's and starts with a moving unit or a platoon. */
	i32 IsSelectionOwnMobile();
	/** 1 when the selection is made of the local player's moving units that belong to no platoon. */
	i32 IsSelectionOwnUnitsOnly();
	// The player-level commands of the dialogs and pages.
	void StartResearch(i32 research);
	void CancelResearch(i32 research);
	void ToggleResearchPause(i32 research);
	void DeleteDesign(i32 designId);
	void ReplaceDesign(i32 oldId, i32 newId);
	void OrderProduction(i32 design, i32 add);
	void ChangeUnitParts(CWorldObject* unit, i32 a, i32 b, i32 c, i32 d);
	void ChangeUnitPart(CWorldObject* unit, i32 value);
	void IssueResearchCommand(i32 value);
	void RequestAlliance(i32 player);
	void OfferNeutrality(i32 player);
	void DeclareEnemy(i32 player);
	void AnswerAlliance(i32 player, i32 answer);
	void GiveUnits(i32 player);
	void GiveMoney(i32 player, i32 amount);
	void SetUnitScript(const GUID& guid);
	void CancelConstructionOrder(i32 orderNumber);

	CCommandList commandButtons;   ///< the buttons of the selection
	u8 inputMode = 0;              ///< 0 normal, 2/3 waiting for targets, 4 placing order markers
	i32 pendingCommandKind = 2;    ///< the command waiting for a target; 2 none
	i32 targetRow = 0;             ///< the click-table row while waiting for a target
	u8 markerStyle = 0;            ///< the order-marker style of the command waiting for its points
	i32 commandParameters[2] = {}; ///< parameters of the command waiting for a target
	u8 panelToggleMode = 0;        ///< 0 none, 1 or 2: a panel toggle button is pressed
	i32 scriptChangeFlag = 0;      ///< set when a unit script was chosen; cleared by the refresh
	i32 allianceDialogDelay = 0;   ///< ticks before an alliance-request dialog may open
	i32 currentLevel = 0;          ///< level slot of the level in view

	// ---- Console lines and texts of the bars (controller/ConsoleLines.cpp) ----

	/** Sets level @p level's console line to a copy of @p text (null: empty) and shows it when it is in view. */
	void SetConsoleText(CLevelMap* level, const char* text);
	/** The same, sharing @p text. */
	void SetConsoleTextString(CLevelMap* level, const CCountedString& text);
	/** The text in player @p player's colour. */
	void SetConsoleTextCol(CLevelMap* level, i32 player, const char* text);
	void SetConsoleTextColString(CLevelMap* level, i32 player, const CCountedString& text);
	/** The pause text (1) or the current level's console line (0) into the information bar. */
	void ShowPauseText(i32 show);
	/** A paused network game runs again. */
	void RefreshAfterNetworkPause(i32 flag);
	/** The next RefreshResourceBar writes both values. */
	void ResetResourceBarValues();
	/** Writes the local player's money and power into the resource bar. */
	void RefreshResourceBar();
	/** The wind text: strength and direction of the vector (@p x, @p y). */
	static void FormatWindText(i32 strength, i32 x, i32 y, CCountedString& out);
	/** The clock text of @p hour (0..24) and @p minute. */
	static void FormatClockText(i32 hour, i32 minute, CCountedString& out);
	/** The notice of an alliance change between players @p a and @p b (kind 0..4) for the local player. */
	void ShowAllianceMessage(i32 a, i32 b, i32 kind);
	/** The question asked before the mission is ended. */
	void FormatEndMissionQuestion(CCountedString& out);

	CCountedString consoleLines[4];  ///< the console line of each level slot
	CCountedString shownConsoleLine; ///< the console line the information bar shows
	i32 lastMoney = 0;               ///< values last shown in the resource bar; -1 after a reset
	i32 lastPower = 0;
	i32 lastTemperature = static_cast<i32>(0x80000000u); ///< 0x80000000: never shown
	i32 lastWind[2] = {static_cast<i32>(0x80000000u), static_cast<i32>(0x80000000u)};
	u8 lastClockHour = 255; ///< 255: never shown
	u8 lastClockMinute = 255;
};

/** The game controller of the running game, or null. */
extern CGameController* GameController;
