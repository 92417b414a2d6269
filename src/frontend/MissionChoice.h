/** @file
 * The mission choice of a campaign: the mission button, a small window with an animated 3D button at a corner of the
 * main view that appears while the campaign offers the choice of the next mission or the end of the current one,
 * and the full-screen mission choice screen that it opens: a slowly turning globe with one marker per campaign
 * mission, the list of the missions that may be chosen, the chosen mission's description and the computer players'
 * difficulty. The choice goes to the campaign controller, which starts the mission on its next tick.
 *
 * Campaign data read: the mission table (a mission's script name gives its shown name, its title is its description,
 * word 3 its state and marks, words 5 and 6 its longitude and latitude in whole degrees) and the campaign value, which
 * is non-zero while a choice is offered; the globe stage, the show-all flag, the difficulty and the end-of-mission
 * save number are kept here.
 *
 * The interface drives it: OpenMissionScreen once per frame, ShowMissionButton whenever the views are laid out,
 * ResetMissionButtonFlags when the interface opens. Nothing happens outside a campaign.
 *
 * Main thread only, inside a frame (under the world semaphore).
 */
#pragma once

#include "gui/Window.h"
#include "platform/Types.h"

class CDialog;

/** Bits of the mission state word. */
enum : u32
{
	eMissionScreenMade = 0x1,     ///< the screen has been created for the current request
	eMissionOfferChoose = 0x2,    ///< the mission button offers the choice of a mission
	eMissionOfferEnd = 0x4,       ///< the mission button offers the end of the mission
	eMissionScreenWanted = 0x8,   ///< the screen is requested or open
	eMissionCursorFirst = 0x10,   ///< the cursor marker moves in its first angle
	eMissionCursorSecond = 0x20,  ///< the cursor marker moves in its second angle
	eMissionYawTurning = 0x40,    ///< the globe's yaw turns towards a target
	eMissionPitchTurning = 0x80,  ///< the globe's pitch turns towards a target
	eMissionPausedGame = 0x100,   ///< the screen paused the game and resumes it when it closes
	eMissionAimPending = 0x200,   ///< a new mission was chosen: the globe is aimed at the next timer message
	eMissionHighlighting = 0x400, ///< the highlight ramp runs
};

/** Control ids of the mission choice screen and the mission button. */
enum : i32
{
	eIdMissionButton = 1374,
	eIdMissionSpace = 1375,
	eIdMissionDescription = 1376,
	eIdMissionList = 1377,
	eIdMissionDifficulty = 1378,
	eIdMissionChoose = 1379,
	eIdMissionCancel = 1380,
	eIdMissionGlobe = 1381,
	eIdMissionGlow = 1382,
};

/** The key of the cursor marker on the globe; mission markers are keyed by their mission index. */
constexpr u32 MissionCursorKey = 4096;

/** The state of the mission button and the mission choice screen. */
struct SMissionChoiceState
{
	u32 flags = 0;
	CDialog* buttonWindow = nullptr; ///< the mission button window (counted), null when none
	CRect buttonRect;                ///< where the button window was made
	i32 chosen = -1;                 ///< the chosen mission, -1 none
	i32 previous = -1;               ///< the mission chosen before it
	i32 endAnswer = -1;              ///< the end-of-mission question's answer, -1 while none
	i32 listed = 0;                  ///< missions in the list
	float yaw = 0.0f;                ///< the globe's view
	float backgroundYaw = 0.0f;
	float pitch = 0.0f;
	float cursor[2] = {}; ///< the cursor marker's angles, their steps and targets
	float cursorStep[2] = {};
	float cursorTarget[2] = {};
	float yawStep = 0.0f;
	float yawTarget = 0.0f;
	float pitchStep = 0.0f;
	float pitchTarget = 0.0f;
	i32 lastX = 0; ///< the pointer at the last timer message, pixels
	i32 lastY = 0;
	i32 highlight = 0;       ///< 0..12
	u32 highlightColour = 0; ///< the ramp's colour word, the counter in all four bytes

	// What the campaign sets besides its mission table.
	i32 globeStage = 1;      ///< 1..7: the globe's models
	i32 showAll = 0;         ///< every mission is listed and marked
	i32 difficulty = 1;      ///< the computer players': 0 easy, 1 medium, 2 hard
	i32 endMissionSave = -1; ///< the save written when the player ends a mission, -1 none
};
extern SMissionChoiceState MissionChoice;

/** Once per frame: 1 while the mission choice screen is requested, else 0 (0 at once outside a campaign). */
i32 OpenMissionScreen();
/** Shows the mission button window when the campaign offers a choice or the end of the mission. */
void CheckMissionButton();
/** After the views were laid out: keeps, moves, re-creates or removes the mission button window. */
void ShowMissionButton(i32 show, i32 levelFlag);
/** Clears the button's offers (the interface opened). */
void ResetMissionButtonFlags();
/** The rectangle the mission button takes at the top right corner of the main view: a square whose side is the
 * square root of the view's area / 6. */
CRect MissionButtonRect();
/** 1 when mission @p index can be chosen. */
i32 IsMissionListed(i32 index);
/** The marker model of mission @p index, or null for none. */
const char* MissionMarkerModel(i32 index);

i32 MissionButtonProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 MissionScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
void BuildMissionScreen(CDialog* dialog);
void BuildMissionPanel(CDialog* dialog);
void ShowMissionDescription(CDialog* dialog, i32 row);
void TurnMissionGlobe(CDialog* dialog);
void AimMissionGlobe(CDialog* dialog);

/** Empties the state (the button window released); the campaign settings back to their defaults. */
void ResetMissionChoice();
/** Installs the front end's screens of this library (the credits) and the interface's mission choice hooks. */
void InstallMissionChoiceScreens();
