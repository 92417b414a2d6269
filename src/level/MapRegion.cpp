/*
 * Defines the shared pool whose slots each fit one CMapRegion.
 */
#include "level/MapRegion.h"

constinit CObjectPool RegionPool(sizeof(CMapRegion));
