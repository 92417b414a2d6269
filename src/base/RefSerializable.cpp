/*
 * Counted release; the inherited virtual destructor makes the delete destroy whole subclass
 * objects.
 */
#include "base/RefSerializable.h"

i32 CRefSerializable::Release()
{
	i32 left = --refCount;
	if (left == 0)
	{
		delete this;
	}
	return left;
}
