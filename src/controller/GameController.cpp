#include "controller/GameController.h"

CClassRegistration CGameController::classRegistration(0x104, sizeof(CGameController),
													  CreateRegisteredObject<CGameController>);
