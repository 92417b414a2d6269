/*
 * Holds the process's one pointer to the installed calls and answers with a default object while
 * it is null.
 */
#include "net/NetControllerCalls.h"

namespace
{
CNetControllerCalls DefaultNetControllerCalls;
CNetControllerCalls* InstalledNetControllerCalls = nullptr;
} // namespace

CNetControllerCalls& GetNetControllerCalls()
{
	return InstalledNetControllerCalls ? *InstalledNetControllerCalls : DefaultNetControllerCalls;
}

void SetNetControllerCalls(CNetControllerCalls* calls)
{
	InstalledNetControllerCalls = calls;
}
