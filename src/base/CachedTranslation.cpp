#include "base/CachedTranslation.h"

#include "base/CountedString.h"

#include <cstring>

const CCountedString& CachedTranslation(CCountedString& cache, const char* key)
{
	// A key that had no translation yet (the language loaded later) is looked up again.
	if (cache.IsEmpty() || std::strcmp(cache.Text(), key) == 0)
	{
		(void)GetTranslationCallback()(cache, key);
	}
	return cache;
}
