/** @file
 * Names of the keyboard's keys, the modifier keys and the keys that cannot be bound, by DirectInput key code.
 *
 * Constant tables; GetPressedModifierKey reads the keyboard state that the UI thread's input poll refreshes.
 */
#pragma once

#include "platform/Types.h"

/** A key code and the translation key of its name. */
struct CKeyName
{
	i32 code;
	const char* name;
};

/** Number of named keys. */
constexpr i32 KeyNameCount = 120;
/** The named keys, sorted by code; each name is "translateKey" followed by the key's DirectInput name. */
extern const CKeyName KeyNames[KeyNameCount];

/** Number of modifier keys. */
constexpr i32 ModifierKeyCount = 6;
/** The modifier keys in the order GetPressedModifierKey tests them: left Alt, right Alt, left Ctrl, right Ctrl,
 * left Shift, right Shift. */
extern const i32 ModifierKeys[ModifierKeyCount];

/** Number of entries of the reserved-key list (left and right Alt appear twice). */
constexpr i32 ReservedKeyCount = 14;
/** Keys that cannot be bound. */
extern const i32 ReservedKeys[ReservedKeyCount];

/** The translation key of @p code's name (binary search), or null for a code without a name. */
const char* GetKeyNameText(i32 code);

/** 1 when @p code is in the reserved list, else 0. */
i32 IsReservedKey(i32 code);

/** The first modifier key, in the order of ModifierKeys, that ShortcutKeyState shows down (bit 7); 0 when none is. */
i32 GetPressedModifierKey();
