/*
 * Keeps the save-game hooks, copied whole on installation; initially all null.
 */
#include "interface/SaveInterfaceHooks.h"

SSaveInterfaceHooks SaveInterfaceHooks;

void SetSaveInterfaceHooks(const SSaveInterfaceHooks& hooks)
{
	SaveInterfaceHooks = hooks;
}
