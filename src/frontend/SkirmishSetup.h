/** @file
 * The skirmish set-up screen (front-end code 0xA3, dialog resource DIALOGA3): a game type with its options, a level,
 * the occupant and race of each slot (the one human, computer players, open slots), then a single-player game against
 * the computer players at 10 ticks a second.
 *
 * Threading: main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CDialog;

/** The screen's callback, called by the front end before its own handling; 0 after Start, else 1. */
i32 SkirmishSetupProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** Slot @p slot's combo chose row @p selection: the human moves but never leaves, one computer player stays. */
void SetSkirmishSlot(CDialog* dialog, i32 slot, i32 selection);
/** Installs SkirmishSetupProc as the handler of the front-end screens whose low five bits are 3. */
void InstallSkirmishSetupScreen();

/** Tick rate of a skirmish started from this screen. */
constexpr u32 SkirmishTickRate = 10;
