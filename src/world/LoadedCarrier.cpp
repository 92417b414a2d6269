/*
 * Settles carrier links during loading with two per-thread lists: holders whose load is open, and
 * claims waiting for them. AcceptLoadedCarrier decides at once where it can and otherwise queues
 * the claim, which the holder's scope settles on closing.
 */
#include "world/LoadedCarrier.h"

#include "base/DynArray.h"
#include "base/Stream.h"
#include "world/WorldObject.h"

namespace
{
/** A claim waiting for its carrier's Load to end. */
struct CWaitingClaim
{
	CWorldObject* object;
	CWorldObject* carrier;
	HoldsCarriedFunction holds;
	bool attach;
};

thread_local CDynArray<CWorldObject*> OpenHolders;
thread_local CDynArray<CWaitingClaim> WaitingClaims;

bool IsOpenHolder(const CWorldObject* object)
{
	for (const CWorldObject* holder : OpenHolders)
	{
		if (holder == object)
		{
			return true;
		}
	}
	return false;
}

void Accept(CWorldObject& object, CWorldObject& carrier, bool attach)
{
	object.carrier = &carrier;
	if (attach)
	{
		object.flags |= CWorldObject::eFlagAttached;
	}
}

// Keeps an earlier error, since only a good status is replaced.
void Refuse(CStream& stream)
{
	if (stream.status == CStreamBase::eStatusGood)
	{
		stream.status = CStreamBase::eStatusBadData;
	}
}
} // namespace

bool HoldsAsPartOrCargo(CWorldObject& carrier, CWorldObject& carried)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if (carrier.GetPart(i) == &carried || carrier.GetCargo(i) == &carried)
		{
			return true;
		}
	}
	return false;
}

// A nested scope for the same holder stores null, so its destructor leaves the claims to the outer
// scope.
CHolderLoadScope::CHolderLoadScope(CWorldObject& holder, CStream& stream)
	: holder(IsOpenHolder(&holder) ? nullptr : &holder), stream(stream)
{
	if (this->holder)
	{
		OpenHolders.Add(this->holder);
	}
}

CHolderLoadScope::~CHolderLoadScope()
{
	if (!holder)
	{
		return;
	}
	// Scopes end in the reverse order of their opening: this holder is the last entry.
	OpenHolders.SetSize(OpenHolders.count - 1, -1, 1);
	for (i32 i = 0; i < WaitingClaims.count;)
	{
		// The claim is copied because its slot is then overwritten by the last entry. The index
		// stays put after a removal, so the entry moved in is examined next.
		const CWaitingClaim claim = WaitingClaims[i];
		if (claim.carrier != holder)
		{
			++i;
			continue;
		}
		WaitingClaims[i] = WaitingClaims[WaitingClaims.count - 1];
		WaitingClaims.SetSize(WaitingClaims.count - 1, -1, 1);
		if (claim.holds(*holder, *claim.object))
		{
			Accept(*claim.object, *holder, claim.attach);
		}
		else
		{
			Refuse(stream);
		}
	}
}

void AcceptLoadedCarrier(CStream& stream, CWorldObject& object, CWorldObject* claimed, HoldsCarriedFunction holds,
						 bool attach)
{
	// Cleared first, so a waiting or refused claim leaves no carrier behind.
	object.carrier = nullptr;
	if (!claimed)
	{
		return;
	}
	if (holds(*claimed, object))
	{
		Accept(object, *claimed, attach);
	}
	else if (IsOpenHolder(claimed))
	{
		WaitingClaims.Add(CWaitingClaim{&object, claimed, holds, attach});
	}
	else
	{
		Refuse(stream);
	}
}
