/*
 * Keeps one global table that turns text keys into display texts, filled from a counted list of
 * key and text pairs. The free functions forward to that table and fall back to the key itself
 * while none exists. CreateTranslationTable has to run before LoadLanguageFile, because loading
 * without a table only installs the callback. Looking up an unknown key inserts it, so even
 * Translate changes the shared table.
 */
#include "base/TranslationTable.h"

#include "base/DataFile.h"
#include "base/Stream.h"

namespace
{
CTranslationTable* GlobalTranslationTable = nullptr;
} // namespace

int CTranslationTable::ReadLanguageFile(CStream& stream)
{
	u32 magic = 0;
	u32 version = 0;
	u32 count = 0;
	stream.Read(&magic, sizeof(magic));
	if (magic != LanguageFileMagic)
	{
		return 0;
	}
	stream.Read(&version, sizeof(version));
	if (version != LanguageFileVersion)
	{
		return 0;
	}
	stream.Read(&count, sizeof(count));
	// A count larger than the pairs present would read empty pairs until it is used up: stop at the first pair
	// that does not arrive whole and keep the ones before it.
	for (u32 i = 0; i < count && stream.status == CStream::eStatusGood; ++i)
	{
		CCountedString key;
		CCountedString text;
		ReadCountedString(stream, key);
		ReadCountedString(stream, text);
		if (stream.status != CStream::eStatusGood)
		{
			break;
		}
		Insert(key, text);
	}
	return 1;
}

const char* CTranslationTable::Translate(const char* key)
{
	if (!key)
	{
		key = "";
	}
	if (CNode* node = Find(key))
	{
		return node->value.Text();
	}
	CCountedString text(key);
	// The pointer comes from the node's value, not from the local string, which is gone once this
	// returns.
	return Insert(text, text)->value.Text();
}

int CTranslationTable::TranslateToString(CCountedString& out, const char* key)
{
	if (!key)
	{
		key = "";
	}
	if (CNode* node = Find(key))
	{
		out = node->value;
		return 1;
	}
	CCountedString text(key);
	Insert(text, text);
	out = CCountedString(key);
	return 0;
}

void CreateTranslationTable()
{
	DestroyTranslationTable();
	GlobalTranslationTable = new CTranslationTable();
}

void DestroyTranslationTable()
{
	// Only this module's own callback is taken out; one installed by other code stays.
	if (GetTranslationCallback() == &TranslateToString)
	{
		SetTranslationCallback(nullptr);
	}
	CTranslationTable* table = GlobalTranslationTable;
	// Cleared before the delete, so a lookup made during destruction finds no table instead of a
	// half-destroyed one.
	GlobalTranslationTable = nullptr;
	delete table;
}

CTranslationTable* GetTranslationTable()
{
	return GlobalTranslationTable;
}

int LoadLanguageFile()
{
	// Installed before the tests that can fail, so lookups still come here after a failed load.
	SetTranslationCallback(&TranslateToString);
	if (!GlobalTranslationTable)
	{
		return 0;
	}
	CDataFile file;
	if (!file.Open(LanguageFileName, CStream::eModeRead) || file.status != CStream::eStatusGood)
	{
		return 0;
	}
	int result = GlobalTranslationTable->ReadLanguageFile(file);
	(void)file.Close();
	return result;
}

int ReadLanguageFile(CStream& stream)
{
	return GlobalTranslationTable ? GlobalTranslationTable->ReadLanguageFile(stream) : 0;
}

const char* Translate(const char* key)
{
	if (!GlobalTranslationTable)
	{
		return key ? key : "";
	}
	return GlobalTranslationTable->Translate(key);
}

int TranslateToString(CCountedString& out, const char* key)
{
	if (!GlobalTranslationTable)
	{
		out = CCountedString(key);
		return 0;
	}
	return GlobalTranslationTable->TranslateToString(out, key);
}
