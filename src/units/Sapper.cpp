#include "units/Sapper.h"

CClassRegistration CSapper::classRegistration(0x8c00101, sizeof(CSapper), CreateRegisteredObject<CSapper>);
