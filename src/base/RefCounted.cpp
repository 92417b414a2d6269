/*
 * Counted release that answers from a local, since deletion ends refCount's life.
 */
#include "base/RefCounted.h"

i32 CRefCounted::Release()
{
	i32 left = --refCount;
	if (left == 0)
	{
		delete this;
	}
	return left;
}
