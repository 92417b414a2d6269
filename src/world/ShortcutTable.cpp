/*
 * Turns key events into shortcut matches and bindings into readable text. The constant table fixes
 * the record index of each shortcut; ShortcutIndex maps an id to that index, and KeyBindings runs
 * parallel to the table, so one index serves both. BuildShortcutIndex must run before a lookup by
 * id, and the bindings must be filled before a key can match. ShortcutMatchesKey and
 * FormatShortcutKeys take a record index, while FindShortcutRecord and GetShortcutKey take an id;
 * the two number ranges overlap, so mixing them up can pick another shortcut without an error.
 */
#include "world/ShortcutTable.h"

#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "world/KeyNames.h"
#include "world/ShortcutKeyState.h"

#include <string>

// Default keys are DirectInput key codes; the comment of each row names them.
const CShortcutRecord ShortcutTable[ShortcutCount] = {
	{125, 0x3d, "translateShortcutCameraLeft", 0xCB, 0},                          // LEFT
	{126, 0x3d, "translateShortcutCameraRight", 0xCD, 0},                         // RIGHT
	{127, 0x3d, "translateShortcutCameraUp", 0xC8, 0},                            // UP
	{128, 0x3d, "translateShortcutCameraDown", 0xD0, 0},                          // DOWN
	{129, 0x3d, "translateShortcutCameraZoomIn", 0xC9, 0},                        // PRIOR
	{130, 0x3d, "translateShortcutCameraZoomOut", 0xD1, 0},                       // NEXT
	{131, 0x3d, "translateShortcutCameraAngleUp", 0xCF, 0},                       // END
	{132, 0x3d, "translateShortcutCameraAngleDown", 0xC7, 0},                     // HOME
	{133, 0x3d, "translateShortcutCameraRotateLeft", 0xD3, 0},                    // DELETE
	{134, 0x3d, "translateShortcutCameraRotateRight", 0xD2, 0},                   // INSERT
	{135, 0x15, "translateShortcutSave", 0x3C, 0x38},                             // LMENU + F2
	{136, 0x15, "translateShortcutLoad", 0x3D, 0x38},                             // LMENU + F3
	{137, 0x15, "translateShortcutQuickSave", 0x3B, 0x38},                        // LMENU + F1
	{138, 0x15, "translateShortcutConstruction", 0x3B, 0},                        // F1
	{139, 0x15, "translateShortcutResearch", 0x3C, 0},                            // F2
	{140, 0x15, "translateShortcutChangeWeapon", 0x3D, 0},                        // F3
	{141, 0x15, "translateShortcutAlliances", 0x3F, 0},                           // F5
	{143, 0x15, "translateShortcutGiveMoneyToAlly", 0x40, 0},                     // F6
	{146, 0x15, "translateShortcutPowerNetwork", 0x43, 0},                        // F9
	{147, 0x15, "translateShortcutCommandSelection", 0x44, 0},                    // F10
	{148, 0x15, "translateShortcutExtendedCommandSelection", 0x57, 0},            // F11
	{149, 0x15, "translateShortcutTunnelSelection", 0x58, 0},                     // F12
	{150, 0x15, "translateShortcutShowLastTalkEvent", 0x39, 0},                   // SPACE
	{151, 0x15, "translateShortcutFollow", 0x21, 0},                              // F
	{152, 0x15, "translateShortcutShowSelectedUnit", 0x52, 0},                    // NUMPAD0
	{153, 0x35, "translateShortcutShowNorth", 0x53, 0},                           // DECIMAL
	{154, 0x15, "translateShortcutPause", 0x45, 0},                               // NUMLOCK
	{155, 0x15, "translateShortcutIncreaseSpeed", 0x4E, 0},                       // ADD
	{156, 0x15, "translateShortcutDecreaseSpeed", 0x4A, 0},                       // SUBTRACT
	{157, 0x15, "translateShortcutDefaultSpeed", 0x37, 0},                        // MULTIPLY
	{161, 0x15, "translateShortcutRecord", 0x13, 0},                              // R
	{162, 0x17, "translateShortcutQuickRecord", 0x3A, 0},                         // CAPITAL
	{163, 0x15, "translateShortcutRepeat", 0x2C, 0},                              // Z
	{164, 0x15, "translateShortcutExecute", 0x2D, 0},                             // X
	{165, 0x15, "translateShortcutCreateGroup1", 0x02, 0x1D},                     // LCONTROL + 1
	{166, 0x15, "translateShortcutCreateGroup2", 0x03, 0x1D},                     // LCONTROL + 2
	{167, 0x15, "translateShortcutCreateGroup3", 0x04, 0x1D},                     // LCONTROL + 3
	{168, 0x15, "translateShortcutCreateGroup4", 0x05, 0x1D},                     // LCONTROL + 4
	{169, 0x15, "translateShortcutCreateGroup5", 0x06, 0x1D},                     // LCONTROL + 5
	{170, 0x15, "translateShortcutCreateGroup6", 0x07, 0x1D},                     // LCONTROL + 6
	{171, 0x15, "translateShortcutCreateGroup7", 0x08, 0x1D},                     // LCONTROL + 7
	{172, 0x15, "translateShortcutCreateGroup8", 0x09, 0x1D},                     // LCONTROL + 8
	{173, 0x15, "translateShortcutCreateGroup9", 0x0A, 0x1D},                     // LCONTROL + 9
	{174, 0x15, "translateShortcutCreateGroup10", 0x0B, 0x1D},                    // LCONTROL + 0
	{175, 0x15, "translateShortcutSelectGroup1", 0x02, 0},                        // 1
	{176, 0x15, "translateShortcutSelectGroup2", 0x03, 0},                        // 2
	{177, 0x15, "translateShortcutSelectGroup3", 0x04, 0},                        // 3
	{178, 0x15, "translateShortcutSelectGroup4", 0x05, 0},                        // 4
	{179, 0x15, "translateShortcutSelectGroup5", 0x06, 0},                        // 5
	{180, 0x15, "translateShortcutSelectGroup6", 0x07, 0},                        // 6
	{181, 0x15, "translateShortcutSelectGroup7", 0x08, 0},                        // 7
	{182, 0x15, "translateShortcutSelectGroup8", 0x09, 0},                        // 8
	{183, 0x15, "translateShortcutSelectGroup9", 0x0A, 0},                        // 9
	{184, 0x15, "translateShortcutSelectGroup10", 0x0B, 0},                       // 0
	{185, 0x15, "translateShortcutSelectPlatoon1", 0x02, 0x38},                   // LMENU + 1
	{186, 0x15, "translateShortcutSelectPlatoon2", 0x03, 0x38},                   // LMENU + 2
	{187, 0x15, "translateShortcutSelectPlatoon3", 0x04, 0x38},                   // LMENU + 3
	{188, 0x15, "translateShortcutSelectPlatoon4", 0x05, 0x38},                   // LMENU + 4
	{189, 0x15, "translateShortcutSelectPlatoon5", 0x06, 0x38},                   // LMENU + 5
	{190, 0x15, "translateShortcutSelectPlatoon6", 0x07, 0x38},                   // LMENU + 6
	{191, 0x15, "translateShortcutSelectPlatoon7", 0x08, 0x38},                   // LMENU + 7
	{192, 0x15, "translateShortcutSelectPlatoon8", 0x09, 0x38},                   // LMENU + 8
	{193, 0x15, "translateShortcutSelectPlatoon9", 0x0A, 0x38},                   // LMENU + 9
	{194, 0x15, "translateShortcutSelectPlatoon10", 0x0B, 0x38},                  // LMENU + 0
	{195, 0x1d, "translateShortcutSelectVisible", 0x33, 0},                       // COMMA
	{197, 0x1d, "translateShortcutSelectGroundVisible", 0x35, 0},                 // SLASH
	{196, 0x1d, "translateShortcutSelectAirVisible", 0x34, 0},                    // PERIOD
	{198, 0x1d, "translateShortcutSelectMilitaryVisible", 0x27, 0},               // SEMICOLON
	{199, 0x1d, "translateShortcutSelectCivilVisible", 0x28, 0},                  // APOSTROPHE
	{200, 0x35, "translateShortcutToggleMap", 0x32, 0x38},                        // LMENU + M
	{201, 0x35, "translateShortcutTogglePanel", 0x19, 0x38},                      // LMENU + P
	{202, 0x35, "translateShortcutToggleTunnels", 0x0F, 0},                       // TAB
	{203, 0x15, "translateShortcutNextWorld", 0x10, 0},                           // Q
	{204, 0x35, "translateShortcutViewMode", 0x2F, 0},                            // V
	{205, 0x15, "translateShortcutSelectSelectedTab", 0x2C, 0x38},                // LMENU + Z
	{206, 0x15, "translateShortcutSelectBuildTab", 0x30, 0x38},                   // LMENU + B
	{207, 0x15, "translateShortcutSelectBuildingsTab", 0x2D, 0x38},               // LMENU + X
	{208, 0x15, "translateShortcutSelectPlatoonsTab", 0x2E, 0x38},                // LMENU + C
	{209, 0x15, "translateShortcutSelectUnitsTab", 0x2F, 0x38},                   // LMENU + V
	{122, 0x35, "translateShortcutRotateBuilding", 0x9C, 0},                      // NUMPADENTER
	{210, 0x15, "translateShortcutNextPanelTab", 0x47, 0},                        // NUMPAD7
	{211, 0x15, "translateShortcutNextBuilderTab", 0x49, 0},                      // NUMPAD9
	{212, 0x15, "translateShortcutScrollHorzPrev", 0x4B, 0},                      // NUMPAD4
	{213, 0x15, "translateShortcutScrollHorzNext", 0x4D, 0},                      // NUMPAD6
	{214, 0x15, "translateShortcutScrollVertPrev", 0x48, 0},                      // NUMPAD8
	{215, 0x15, "translateShortcutScrollVertNext", 0x50, 0},                      // NUMPAD2
	{216, 0x35, "translateShortcutShowEdgeGrid", 0x22, 0x38},                     // LMENU + G
	{8, 0x11, "translateShortcutAttack", 0x1E, 0},                                // A
	{10, 0x11, "translateShortcutEscort", 0x12, 0},                               // E
	{11, 0x11, "translateShortcutHoldPosition", 0x23, 0},                         // H
	{5, 0x11, "translateShortcutStop", 0x1F, 0},                                  // S
	{26, 0x11, "translateShortcutSupplyRequest", 0x15, 0},                        // Y
	{27, 0x11, "translateShortcutFlyForReload", 0x15, 0},                         // Y
	{44, 0x11, "translateShortcutSetLights", 0x26, 0},                            // L
	{43, 0x11, "translateShortcutKeepFormation", 0x25, 0},                        // K
	{277, 0x11, "translateShortcutCreatePlatoon", 0x19, 0},                       // P
	{37, 0x11, "translateShortcutMine", 0x32, 0},                                 // M
	{29, 0x11, "translateShortcutDitch", 0x20, 0},                                // D
	{30, 0x11, "translateShortcutFlatten", 0x14, 0},                              // T
	{34, 0x11, "translateShortcutNarrowBridge", 0x30, 0},                         // B
	{33, 0x11, "translateShortcutWideBridge", 0x30, 0x2A},                        // LSHIFT + B
	{36, 0x11, "translateShortcutNarrowTunnel", 0x16, 0},                         // U
	{35, 0x11, "translateShortcutWideTunnel", 0x16, 0x2A},                        // LSHIFT + U
	{31, 0x11, "translateShortcutWall", 0x11, 0},                                 // W
	{17, 0x11, "translateShortcutRepairerUpgrade", 0x16, 0},                      // U
	{124, 0x11, "translateShortcutChangeUnitsScript", 0x1F, 0x38},                // LMENU + S
	{248, 0x11, "translateShortcutSuperAttack", 0x1E, 0},                         // A
	{249, 0x11, "translateShortcutUpgrade", 0x30, 0},                             // B
	{269, 0x11, "translateShortcutCallTransporter", 0x14, 0},                     // T
	{251, 0x11, "translateShortcutSetAssemblyPoint", 0x19, 0},                    // P
	{144, 0x11, "translateShortcutShowAssemblyPoint", 0x1F, 0},                   // S
	{274, 0x11, "translateShortcutTransporterMoveToMissionBase", 0x32, 0},        // M
	{273, 0x11, "translateShortcutTransporterUnload", 0x16, 0},                   // U
	{48, 0x11, "translateShortcutPlatoonAddUnit", 0x0D, 0},                       // EQUALS
	{49, 0x11, "translateShortcutPlatoonRemoveUnit", 0x0C, 0},                    // MINUS
	{47, 0x11, "translateShortcutPlatoonDispose", 0x2B, 0x2A},                    // LSHIFT + BACKSLASH
	{50, 0x11, "translateShortcutPlatoonRotateLeft", 0x1A, 0},                    // LBRACKET
	{51, 0x11, "translateShortcutPlatoonRotateRight", 0x1B, 0},                   // RBRACKET
	{217, 0x15, "translateShortcutBuildPowerPlant", 0, 0},                        // none
	{218, 0x15, "translateShortcutBuildEnergyTransmitter", 0, 0},                 // none
	{219, 0x15, "translateShortcutBuildEnergyBattery", 0, 0},                     // none
	{220, 0x15, "translateShortcutBuildBase", 0, 0},                              // none
	{221, 0x15, "translateShortcutBuildFactory", 0, 0},                           // none
	{222, 0x15, "translateShortcutBuildWaterBase", 0, 0},                         // none
	{223, 0x15, "translateShortcutBuildSupplyCenter", 0, 0},                      // none
	{224, 0x15, "translateShortcutBuildMine", 0, 0},                              // none
	{225, 0x15, "translateShortcutBuildRefinery", 0, 0},                          // none
	{226, 0x15, "translateShortcutBuildResourceTransportBase", 0, 0},             // none
	{227, 0x15, "translateShortcutBuildResearchCenter", 0, 0},                    // none
	{228, 0x15, "translateShortcutBuildHeadquater", 0, 0},                        // none
	{229, 0x15, "translateShortcutBuildBCC", 0, 0},                               // none
	{230, 0x15, "translateShortcutBuildPlasmaControl", 0, 0},                     // none
	{231, 0x15, "translateShortcutBuildTeleport", 0, 0},                          // none
	{232, 0x15, "translateShortcutBuildSDIDefence", 0, 0},                        // none
	{233, 0x15, "translateShortcutBuildShadowTower", 0, 0},                       // none
	{234, 0x15, "translateShortcutBuildRadar", 0, 0},                             // none
	{235, 0x15, "translateShortcutBuildWeatherControl", 0, 0},                    // none
	{236, 0x15, "translateShortcutBuildTunnelEntrance", 0, 0},                    // none
	{237, 0x15, "translateShortcutBuildTransportCenter", 0, 0},                   // none
	{238, 0x15, "translateShortcutBuildSmallTower", 0, 0},                        // none
	{239, 0x15, "translateShortcutBuildMediumTower", 0, 0},                       // none
	{240, 0x15, "translateShortcutBuildBigTower", 0, 0},                          // none
	{241, 0x15, "translateShortcutBuildLaserWall", 0, 0},                         // none
	{336, 0x25, "translateShortcutEditorNew", 0x31, 0x38},                        // LMENU + N
	{337, 0x25, "translateShortcutEditorSave", 0x3B, 0x38},                       // LMENU + F1
	{338, 0x25, "translateShortcutEditorSaveAs", 0x3C, 0x38},                     // LMENU + F2
	{339, 0x25, "translateShortcutEditorOpen", 0x3D, 0x38},                       // LMENU + F3
	{340, 0x25, "translateShortcutEditorProperties", 0x19, 0x1D},                 // LCONTROL + P
	{332, 0x25, "translateShortcutEditorTimeMidday", 0x3F, 0},                    // F5
	{333, 0x25, "translateShortcutEditorTimeEvening", 0x40, 0},                   // F6
	{334, 0x25, "translateShortcutEditorPrevMidnight", 0x41, 0},                  // F7
	{335, 0x25, "translateShortcutEditorPrevMorning", 0x42, 0},                   // F8
	{314, 0x25, "translateShortcutEditorPrevBrush", 0x02, 0},                     // 1
	{313, 0x25, "translateShortcutEditorNextBrush", 0x03, 0},                     // 2
	{301, 0x25, "translateShortcutEditorTrashOnOff", 0x04, 0},                    // 3
	{319, 0x25, "translateShortcutEditorSelectBrushFlatAverage", 0x05, 0},        // 4
	{320, 0x25, "translateShortcutEditorSelectBrushRandomSin", 0x06, 0},          // 5
	{321, 0x25, "translateShortcutEditorSelectBrushCone", 0x07, 0},               // 6
	{322, 0x25, "translateShortcutEditorSelectBrushFlat", 0x08, 0},               // 7
	{323, 0x25, "translateShortcutEditorSelectBrushMinMax", 0x09, 0},             // 8
	{324, 0x25, "translateShortcutEditorSelectBrushAverage", 0x0A, 0},            // 9
	{325, 0x25, "translateShortcutEditorSelectBrushEnlargeDifferences", 0x0B, 0}, // 0
	{326, 0x25, "translateShortcutEditorSelectModeAltitudes", 0x1E, 0},           // A
	{327, 0x25, "translateShortcutEditorSelectModeTerrain", 0x14, 0},             // T
	{328, 0x25, "translateShortcutEditorSelectModeResource", 0x13, 0},            // R
	{329, 0x25, "translateShortcutEditorNormalize", 0x1F, 0},                     // S
	{330, 0x25, "translateShortcutEditorUpdateAll", 0x16, 0},                     // U
	{331, 0x25, "translateShortcutEditorZeroLevel", 0x19, 0},                     // P
	{315, 0x25, "translateShortcutEditorRangeUp", 0x4E, 0},                       // ADD
	{316, 0x25, "translateShortcutEditorRangeDown", 0x4A, 0},                     // SUBTRACT
};

// Static storage starts as zeros, and 0 is a valid record index, so before BuildShortcutIndex has
// run each id from 0 to 340 would seem to belong to the first record. The size is the highest id
// of the table plus one; a row with a higher id needs a larger ShortcutIndexSize.
i32 ShortcutIndex[ShortcutIndexSize];

// Entry i belongs to ShortcutTable[i], so inserting or moving a table row changes which shortcut
// the later bindings stand for, those in a stored settings record included.
CKeyBinding KeyBindings[ShortcutCount];

// The first pass marks all ids as absent, the second enters the rows that exist. Id 125 gets 0, id
// 135 gets 10, and 142, which no row uses, keeps -1. Running it again gives the same result, as it
// depends on the constant table alone.
void BuildShortcutIndex()
{
	for (i32& entry : ShortcutIndex)
	{
		entry = -1;
	}
	for (i32 index = 0; index < ShortcutCount; ++index)
	{
		const i32 id = ShortcutTable[index].id;
		// Guards the array write. A row with an id outside the index could still match keys by its
		// record index but could not be found by id.
		if (id >= 0 && id < ShortcutIndexSize)
		{
			// If two rows shared an id, the later one would win, so ids must stay unique.
			ShortcutIndex[id] = index;
		}
	}
}

// Reads the answer straight from the index without a search. Callers must test for -1 before they
// use it on the table or the bindings.
i32 FindShortcutRecord(i32 id)
{
	if (id < 0 || id >= ShortcutIndexSize)
	{
		return -1;
	}
	return ShortcutIndex[id];
}

// Overwrites all live bindings, the player's own changes included. Rows without a default key,
// such as id 217, end up set but with key 0, which GetShortcutKey and ShortcutMatchesKey treat
// like an unset binding.
void ResetKeyBindings()
{
	for (i32 index = 0; index < ShortcutCount; ++index)
	{
		KeyBindings[index].set = 1;
		KeyBindings[index].key = ShortcutTable[index].defaultKey;
		// Key and modifier belong together, since some rows differ in the modifier alone: ids 165,
		// 175 and 185 share key 0x02, with LCONTROL, no modifier and LMENU.
		KeyBindings[index].modifier = ShortcutTable[index].defaultModifier;
	}
}

// Goes from the id to the record index to the live binding, so it answers the key now bound and
// not the default one. The modifier is not part of the answer: after a reset, id 137 (LMENU + F1)
// and id 138 (F1) both give 0x3B.
i32 GetShortcutKey(i32 id)
{
	const i32 index = FindShortcutRecord(id);
	// The index is tested before it is used; -1 would read in front of the array.
	if (index < 0 || !KeyBindings[index].set || KeyBindings[index].key == 0)
	{
		return -1;
	}
	return KeyBindings[index].key;
}

// Applies its tests in turn and gives up at the first that fails, without changing any state. A
// match is not exclusive: after a reset, ids 8 and 248 are both bound to A without a modifier and
// both active in a game, so one press matches both and the caller has to choose. The modifiers are
// read as they stand at the time of the call, not as they were when the key event arose.
i32 ShortcutMatchesKey(i32 index, i32 key, i32 contextFlag, i32 keyUp)
{
	// Protects both array reads below, so a -1 from FindShortcutRecord may be passed in and
	// matches nothing.
	if (index < 0 || index >= ShortcutCount)
	{
		return 0;
	}
	const CShortcutRecord& record = ShortcutTable[index];
	const CKeyBinding& binding = KeyBindings[index];
	// Key 0 is refused even for a key event of 0, as otherwise all shortcuts without a key would
	// match it. The context test lets the game and the editor share keys: after a reset, LMENU +
	// F1 is id 137 in a game (flags 0x15 hold 0x10) and id 337 in the editor (flags 0x25 hold
	// 0x20). A contextFlag of 0 matches nothing.
	if (!binding.set || binding.key == 0 || binding.key != key || !(record.flags & contextFlag))
	{
		return 0;
	}
	// Rows with this bit, such as the camera keys (flags 0x3d), keep working while a modifier is
	// held for something else.
	if (!(record.flags & eShortcutAnyModifier))
	{
		// Bound with a modifier: that key must be down; bound without one: no modifier may be down.
		const bool modifierOk =
			binding.modifier != 0 ? IsShortcutKeyDown(binding.modifier) != 0 : GetPressedModifierKey() == 0;
		// The two cases differ in strictness. With a modifier bound, other modifiers are ignored:
		// with LCONTROL and LMENU both down, key 0x02 matches ids 165 and 185 alike under the
		// default bindings. Without one, any pressed modifier refuses the match, which keeps F1
		// (id 138) from acting along with LMENU + F1 (id 137).
		if (!modifierOk)
		{
			return 0;
		}
	}
	// Brings the flag test to exactly 1 or 0, since the release bit itself would give 2. Id 162
	// (flags 0x17) is the only row with that bit, so it matches on press and on release, while the
	// other rows match on a press alone.
	return (record.flags & (keyUp ? eShortcutOnRelease : eShortcutOnPress)) ? 1 : 0;
}

// Builds the text from the key and modifier passed in, not from KeyBindings, so a binding can be
// shown without being stored. For record 10 with key 0x3C and modifier 0x38 the two translated
// names are joined by " + "; with modifier 0 the key name stands alone.
void FormatShortcutKeys(i32 shortcut, i32 key, i32 modifier, CCountedString& out, i32 withPrefix)
{
	// Emptied before the checks, so that the early return leaves no earlier text in a string the
	// caller reuses.
	out = "";
	// The range test must come before the table is read below. Returning here also leaves out the
	// prefix, so a shortcut without a key gives an empty text even with withPrefix set.
	if (key == 0 || shortcut < 0 || shortcut >= ShortcutCount)
	{
		return;
	}
	std::string modifierText;
	// Leaves out a modifier that ShortcutMatchesKey would not check: for record 0 (flags 0x3d)
	// with modifier 0x38 only the key name appears.
	if (modifier != 0 && !(ShortcutTable[shortcut].flags & eShortcutAnyModifier))
	{
		const char* name = GetKeyNameText(modifier);
		modifierText = name ? Translate(name) : "";
	}
	const char* keyName = GetKeyNameText(key);
	// GetKeyNameText gives a translation key, not the final text; for null, Translate is not
	// called and the name stays empty.
	const std::string keyText = keyName ? Translate(keyName) : "";
	std::string text;
	if (withPrefix)
	{
		text = std::string(Translate("translateShortcutKeyPrefix")) + " ";
	}
	// An empty modifierText covers each case without a modifier to show: none bound, ignored by
	// the flags, or without a name. The " + " then drops out too. The whole conditional is worked
	// out before it is appended, so a prefix stays in front either way.
	text += modifierText.empty() ? keyText : modifierText + " + " + keyText;
	out = text.c_str();
}
