#include "objects/TrailRecord.h"

constinit CObjectPool TrailPool(sizeof(CTrailRecord));
