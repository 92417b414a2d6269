// Fuzz target: the set-up records peers publish as their player data before a network game. The input is read as a
// host's record and as a client's request; each that reads is written again and must read back to the same bytes.

#include "frontend/SetupRecords.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	SHostSetupRecord host;
	if (ReadHostSetupRecord(data, size, host))
	{
		const std::vector<u8> again = WriteHostSetupRecord(host);
		SHostSetupRecord back;
		// Players and transfers never carry the 0 that ends their lists, so whatever reads writes again.
		if (again.empty() || !ReadHostSetupRecord(again.data(), again.size(), back) ||
			WriteHostSetupRecord(back) != again)
		{
			std::abort();
		}
	}
	SSetupRequest request;
	if (ReadSetupRequest(data, size, request))
	{
		const std::vector<u8> again = WriteSetupRequest(request);
		SSetupRequest back;
		if (!ReadSetupRequest(again.data(), again.size(), back) || WriteSetupRequest(back) != again)
		{
			std::abort();
		}
	}
	return 0;
}
