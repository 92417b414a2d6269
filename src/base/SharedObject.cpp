#include "base/SharedObject.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"

int CSharedObject::Load(CStream& stream)
{
	i32 storedCount = refCount;
	stream.Read(&flags, sizeof(flags)).Read(&storedCount, sizeof(storedCount));
	// Inside an object archive the archive counts the holders it hands the object to: a stored count below the real
	// number of holders would destroy the object under them. Only a lone object read from a plain stream takes it.
	if (!CObjectArchive::Of(stream))
	{
		refCount = storedCount;
	}
	return 1;
}

int CSharedObject::Save(CStream& stream)
{
	stream.Write(&flags, sizeof(flags)).Write(&refCount, sizeof(refCount));
	return 1;
}

i32 CSharedObject::Release()
{
	i32 left = --refCount;
	if (left == 0)
	{
		if (flags & 1)
		{
			ClearAttached();
		}
		delete this;
	}
	return left;
}
