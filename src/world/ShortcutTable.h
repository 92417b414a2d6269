/** @file
 * Keyboard shortcuts: the fixed table of 170 shortcuts with their flags, name keys and default keys, the index by
 * shortcut id, and the live key bindings that the game settings edit and store.
 *
 * Shortcut ids and command kinds share one numbering: a shortcut whose id is a command kind gives that command; ids
 * 122..241 are interface actions and 301..340 map-editor actions. Keys are DirectInput key codes.
 *
 * The table is constant; the index is built once at start-up (InitCommandKindTable). The bindings belong to the UI
 * thread (the interface, the options dialog and the settings record use them under the world semaphore).
 */
#pragma once

#include "platform/Types.h"

class CCountedString;

/** Shortcut flag bits. */
enum : i32
{
	eShortcutOnPress = 0x01,       ///< acts when the key goes down
	eShortcutOnRelease = 0x02,     ///< acts when the key goes up
	eShortcutConflictCheck = 0x04, ///< takes part in the options dialog's conflict check
	eShortcutAnyModifier = 0x08,   ///< the modifier key is not checked
	eShortcutInGame = 0x10,        ///< active in a game
	eShortcutInEditor = 0x20,      ///< active in the map editor
};

/** One shortcut of the table. */
struct CShortcutRecord
{
	i32 id;
	i32 flags;
	/** Translation key of the shortcut's name: "translateShortcut" followed by the name. */
	const char* name;
	i32 defaultKey;      ///< DirectInput key code, 0 for none
	i32 defaultModifier; ///< DirectInput key code of the modifier, 0 for none
};

/** Number of shortcuts. */
constexpr i32 ShortcutCount = 170;
/** The shortcuts in their fixed order (the order of the bindings and of the settings record). */
extern const CShortcutRecord ShortcutTable[ShortcutCount];

/** Entries of the index: one per shortcut id 0 .. 340. */
constexpr i32 ShortcutIndexSize = 341;
/** Record index of the shortcut with each id, or -1. */
extern i32 ShortcutIndex[ShortcutIndexSize];

/** Sets every index entry to -1, then entry id = record index for each record. */
void BuildShortcutIndex();

/** The record index of shortcut @p id, or -1 when the id has no record (ids outside 0 .. 340 included). */
i32 FindShortcutRecord(i32 id);

/** One live key binding, in the order of the shortcut table. */
struct CKeyBinding
{
	i32 set;      ///< non-zero when the entry holds a binding
	i32 key;      ///< DirectInput key code, 0 for none
	i32 modifier; ///< DirectInput key code of the modifier, 0 for none
};

/** The live key bindings, one per shortcut record (all unset until the settings apply or reset them). */
extern CKeyBinding KeyBindings[ShortcutCount];

/** Resets every binding to its record's default key and modifier and marks it set. */
void ResetKeyBindings();

/**
 * The bound key of shortcut @p id: -1 when the id has no record, when its binding is not set, or when the bound key
 * is 0.
 */
i32 GetShortcutKey(i32 id);

/**
 * 1 when key event @p key matches shortcut record @p index (0 .. 169) in the context @p contextFlag
 * (eShortcutInGame or eShortcutInEditor): the key equals the bound key; the record has the context flag; unless the
 * record has eShortcutAnyModifier, the bound modifier is down in ShortcutKeyState or, bound without one, no modifier is
 * down (GetPressedModifierKey answers 0); and the record acts on a press (@p keyUp 0) or a release (@p keyUp
 * non-zero). An unset binding or a bound key of 0 matches nothing.
 */
i32 ShortcutMatchesKey(i32 index, i32 key, i32 contextFlag, i32 keyUp);

/**
 * The text of a binding of shortcut record @p shortcut: "" for key 0 (and for a record outside the table); else the
 * translated modifier name (unless the modifier is 0 or the shortcut ignores it), " + " and the translated key name,
 * after "translateShortcutKeyPrefix" and a blank when @p withPrefix is set.
 */
void FormatShortcutKeys(i32 shortcut, i32 key, i32 modifier, CCountedString& out, i32 withPrefix);
