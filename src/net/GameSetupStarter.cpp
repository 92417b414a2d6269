/*
 * Holds the function pointer through which a game gets started.
 */
#include "net/GameSetupStarter.h"

GameSetupStartFunction GameSetupStarter = nullptr;
