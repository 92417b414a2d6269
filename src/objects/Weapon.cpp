#include "objects/Weapon.h"

CClassRegistration CWeapon::classRegistration(0x102, sizeof(CWeapon), CreateRegisteredObject<CWeapon>);
