/*
 * Gives a map object a tick countdown that removes it from the map at zero, and derives animation
 * progress from the same two lifetime words.
 */
#include "objects/TransientObject.h"

#include "base/Stream.h"
#include "world/RecordIo.h"

CClassRegistration CTransientObject::classRegistration(0x401, sizeof(CTransientObject),
													   CreateRegisteredObject<CTransientObject>);

namespace
{
/** The record of the two lifetime words, for Load and Save alike. */
void LifetimeFields(CRecordIo& io, CTransientObject& object)
{
	io.Value(object.lifetimeRemaining);
	io.Value(object.lifetimeTotal);
}
} // namespace

int CTransientObject::Load(CStream& stream)
{
	if (!CMapObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	LifetimeFields(io, *this);
	return 1;
}

int CTransientObject::Save(CStream& stream)
{
	const int result = CMapObject::Save(stream);
	CRecordIo io(stream, false);
	LifetimeFields(io, *this);
	return result;
}

int CTransientObject::InitFromDefinition(i32 id)
{
	return CMapObject::InitFromDefinition(id) ? 1 : 0;
}

i32 CTransientObject::Update(i32)
{
	// An object without a running lifetime stays. After SetLifetime(3), two updates return 1 and
	// the third removes the object.
	if (lifetimeRemaining <= 0)
	{
		return 1;
	}
	--lifetimeRemaining;
	if (lifetimeRemaining == 0)
	{
		RemoveFromMap(0);
		return 0;
	}
	return 1;
}

i32 CTransientObject::SetLifetime(i32 ticks)
{
	lifetimeRemaining = ticks;
	lifetimeTotal = ticks;
	return 1;
}

i32 CTransientObject::GetLifetimeProgress(i32 scale) const
{
	if (lifetimeTotal <= 0)
	{
		return 0;
	}
	// With total 40, remaining 10 and scale 16 this is 30 * 16 / 40 = 12. The 64-bit product keeps
	// a large lifetime times scale from overflowing.
	return static_cast<i32>(static_cast<i64>(lifetimeTotal - lifetimeRemaining) * scale / lifetimeTotal);
}
