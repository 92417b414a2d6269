#include "game/LevelPlayer.h"

CClassRegistration CLevelPlayer::classRegistration(0x204, sizeof(CLevelPlayer), CreateRegisteredObject<CLevelPlayer>);
