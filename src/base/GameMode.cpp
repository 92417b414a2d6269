/*
 * Defines the shared mode, starting outside the game thread's modes.
 */
#include "base/GameMode.h"

int GameMode = eModeStartUp;
