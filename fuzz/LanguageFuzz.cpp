// Fuzz target: the language file. The input is written to the data folder as Language\language.lan, the file system
// is built over the folder and the program's start-up steps load it into a fresh translation table (with the
// session's bucket count). Every key read is translated again, in both forms, and a key the file lacks is added,
// as the interface does; then the table is destroyed.

#include "FuzzSupport.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (!WriteFuzzDataFile(LanguageFileName, data, size))
	{
		return 0;
	}
	BuildFuzzFileSystem();
	CreateTranslationTable();
	CTranslationTable& table = *GetTranslationTable();
	table.SetBucketCount(CTranslationTable::eSessionBuckets);
	if (LoadLanguageFile())
	{
		std::vector<std::string> keys;
		for (auto* node = table.First(); node; node = table.Next(node))
		{
			keys.push_back(node->key.Text());
		}
		for (const std::string& key : keys)
		{
			Translate(key.c_str());
			CCountedString text;
			TranslateToString(text, key.c_str());
		}
	}
	Translate("translateFuzzMissingKey");
	DestroyTranslationTable();
	DestroyFileSystem();
	return 0;
}
