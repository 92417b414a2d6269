#include "app/Session.h"

#include "base/TranslationTable.h"

void InitSessionHashTables()
{
	if (CTranslationTable* table = GetTranslationTable())
	{
		table->SetBucketCount(CTranslationTable::eSessionBuckets);
	}
}
