/*
 * Holds the storage for the object the header declares extern.
 */
#include "controller/PlayerProfileRecord.h"

SPlayerProfile CurrentProfile;
