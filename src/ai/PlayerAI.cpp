#include "ai/PlayerAI.h"

CClassRegistration CPlayerAI::classRegistration(0x804, sizeof(CPlayerAI), CreateRegisteredObject<CPlayerAI>);
