/*
 * Defines the global profile store, its operations null until installed.
 */
#include "frontend/PlayerProfileStore.h"

SPlayerProfileStore PlayerProfileStore;
