#include "objects/PartExchange.h"

CPartExchange::~CPartExchange()
{
	if (oldPart)
	{
		CWorldObject* part = oldPart;
		oldPart = nullptr;
		part->Release();
	}
}

void CPartExchange::Start(CPartExchange* exchange, CWorldObject* carrier, i32 exchangeFlags, i32 slot, i32 firstId,
						  i32 secondId)
{
	if (!exchange || !carrier || slot < 0 || slot > 3)
	{
		return;
	}
	exchange->exchangeFlags = exchangeFlags;
	exchange->slot = slot;
	exchange->firstId = firstId;
	exchange->secondId = secondId;
	CWorldObject* old = carrier->GetPart(slot);
	if (old)
	{
		old->AddRef();
		carrier->DetachPart(old, slot);
	}
	carrier->AttachPart(exchange, slot, 0);
	if (exchange->oldPart)
	{
		exchange->oldPart->Release();
	}
	exchange->oldPart = old;
}
