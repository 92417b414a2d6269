// Data-file searches over the name table, and numbered file names.

#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "base/StringArray.h"
#include "base/Wildcard.h"
#include "platform/NewFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Numbers tried after the first candidate before NextNumberedFileName gives up. */
constexpr i32 MaxNumberTries = 100000;

/** Searches answer these. */
constexpr int SearchExhausted = -1;
constexpr int SearchBadHandle = -2;

/** Search states of CFileSearch. */
constexpr i32 StateNotStarted = -1;
constexpr i32 StateRunning = 1;
constexpr i32 StateExhausted = 0;
constexpr i32 StateClosed = -2;

/** A string array that keeps its strings in ascending byte order as they are inserted. */
class CSortedStringArray : public CStringArray
{
public:
	void Insert(const CCountedString& text)
	{
		i32 low = 0;
		i32 high = count;
		while (low < high)
		{
			const i32 middle = (low + high) / 2;
			if (std::strcmp(items[middle].Text(), text.Text()) <= 0)
				low = middle + 1;
			else
				high = middle;
		}
		SetSize(count + 1);
		for (i32 i = count - 1; i > low; --i)
			items[i] = items[i - 1];
		items[low] = text;
	}
};

/** Adds one to a string of digits as a decimal number; all "9" becomes all "0". */
void IncrementNumberText(std::string& number)
{
	for (size_t i = number.size(); i-- > 0;)
	{
		if (number[i] != '9')
		{
			++number[i];
			return;
		}
		number[i] = '0';
	}
}

/** The pattern with its "?" characters replaced, in order, by the characters of @p number. */
std::string FillNumberedPattern(const char* pattern, const std::string& number)
{
	std::string result(pattern);
	size_t next = 0;
	for (char& c : result)
	{
		if (c == '?' && next < number.size())
			c = number[next++];
	}
	return result;
}
} // namespace

int CFileSystem::FindFirst(const char* pattern, CCountedString& name)
{
	CFileSearch search;
	search.pattern = pattern != nullptr ? pattern : "";
	search.state = names.Count() > 0 ? StateNotStarted : StateExhausted;
	const int handle = searches.Add(search);
	if (FindNext(handle, name) == 0)
		return handle;
	FindClose(handle);
	return SearchExhausted;
}

int CFileSystem::FindNext(int handle, CCountedString& name)
{
	if (handle < 0 || handle >= searches.Count() || searches[handle].state == StateClosed)
		return SearchBadHandle;
	CFileSearch& search = searches[handle];
	if (search.state == StateExhausted)
		return SearchExhausted;
	if (search.state == StateNotStarted)
	{
		search.state = StateRunning;
		search.bucket = 0;
		search.position = 0;
	}
	// The cursor is a bucket and a place in its chain rather than a node, so that a table changed during the search
	// (entries removed, buckets grown) can at worst skip or repeat a name, never reach a node that is gone.
	CNameNode** buckets = names.Buckets();
	while (buckets && search.bucket < names.BucketCount())
	{
		CNameNode* node = buckets[search.bucket];
		for (i32 i = 0; node && i < search.position; ++i)
			node = node->next;
		if (!node)
		{
			++search.bucket;
			search.position = 0;
			continue;
		}
		++search.position;
		if (MatchWildcard(node->key.Text(), search.pattern.Text()))
		{
			name = node->key;
			return 0;
		}
	}
	search.state = StateExhausted;
	return SearchExhausted;
}

int CFileSystem::FindClose(int handle)
{
	if (handle < 0 || handle >= searches.Count() || searches[handle].state == StateClosed)
		return SearchBadHandle;
	searches[handle].state = StateClosed;
	searches[handle].pattern = "";
	// Closed records at the end of the table go; closed ones before an open one wait for it.
	i32 keep = searches.Count();
	while (keep > 0 && searches[keep - 1].state == StateClosed)
		--keep;
	if (keep < searches.Count())
		searches.SetSize(keep);
	return SearchExhausted;
}

void CFileSystem::NextNumberedFileName(CCountedString& out, const char* pattern)
{
	out = "";
	if (pattern == nullptr)
		return;
	const size_t length = std::strlen(pattern);
	std::vector<size_t> places;
	for (size_t i = 0; i < length; ++i)
	{
		if (pattern[i] == '?')
			places.push_back(i);
	}

	CSortedStringArray numbers;
	CCountedString found;
	const int handle = FindFirst(pattern, found);
	for (int result = handle >= 0 ? 0 : -1; result == 0; result = FindNext(handle, found))
	{
		// Only names laid out like the pattern carry a number in its places.
		if (static_cast<size_t>(found.Length()) != length)
			continue;
		std::string number;
		for (size_t place : places)
			number += found[static_cast<i32>(place)];
		if (!number.empty() && number[0] == '!')
			continue;
		numbers.Insert(CCountedString(number.c_str()));
	}
	if (handle >= 0)
		FindClose(handle);

	std::string number(places.size(), '0');
	if (numbers.Count() > 0)
	{
		number = numbers[numbers.Count() - 1].Text();
		IncrementNumberText(number);
	}

	// Reserve the name: the first number from there whose name is free in the table and on disc is created, empty,
	// in one step that fails when another writer got there first.
	for (i32 tries = 0; tries < MaxNumberTries; ++tries)
	{
		const std::string name = FillNumberedPattern(pattern, number);
		if (!names.Find(name.c_str()))
		{
			const std::string path = std::string(outputDir.Text()) + name;
			CreateFolders(path.c_str());
			const ENewFileResult created = CreateNewDiskFile(path.c_str());
			if (created != eNewFileExists)
			{
				// eNewFileFailed: the folder cannot be written; the name is as free as can be told.
				out = name.c_str();
				return;
			}
		}
		IncrementNumberText(number);
		if (places.empty())
			break;
	}
}
