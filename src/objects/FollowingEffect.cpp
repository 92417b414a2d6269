#include "objects/FollowingEffect.h"

constinit CObjectPool FollowingEffectPool(sizeof(CFollowingEffect));

CClassRegistration CFollowingEffect::classRegistration(0x80401, sizeof(CFollowingEffect),
													   CreateRegisteredObject<CFollowingEffect>);
