#include "ai/ProductionPlanner.h"

CClassRegistration CProductionPlanner::classRegistration(0x1004, sizeof(CProductionPlanner),
														 CreateRegisteredObject<CProductionPlanner>);
