/*
 * Registers the class, giving its size and creation function to the registry.
 */
#include "units/MarkedActive.h"

CClassRegistration CMarkedActive::classRegistration(0x80101, sizeof(CMarkedActive),
													CreateRegisteredObject<CMarkedActive>);
