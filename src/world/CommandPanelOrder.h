/** @file
 * The order of the building and transporter command buttons on the command panel, and its index by command kind.
 *
 * Filled once at start-up (InitCommandKindTable) and read-only afterwards.
 */
#pragma once

#include "platform/Types.h"

/** Number of command kinds in the panel order. */
constexpr i32 CommandPanelOrderLength = 36;
/** Command kinds in the order of their buttons on the command panel. */
extern const i32 CommandPanelOrder[CommandPanelOrderLength];

/** Entries of the index: one per command kind 0 .. 294. */
constexpr i32 CommandPanelIndexSize = 295;
/** The kind's position in CommandPanelOrder, or 255 when the kind is not in it. */
extern u16 CommandPanelIndex[CommandPanelIndexSize];

/** Fills CommandPanelIndex from CommandPanelOrder (every entry 255 first; kind 0 is never entered). */
void BuildCommandPanelOrder();

/** The panel position of @p kind: CommandPanelIndex [kind], or 255 for a kind outside 0 .. 294. */
u16 GetCommandPanelPosition(i32 kind);
