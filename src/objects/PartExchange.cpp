#include "objects/PartExchange.h"

CClassRegistration CPartExchange::classRegistration(0x1002, sizeof(CPartExchange),
													CreateRegisteredObject<CPartExchange>);
