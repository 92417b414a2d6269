/*
 * Builds a data-file path from string-table texts and looks it up in the file system; the variadic
 * entry points share one va_list helper.
 */
#include "base/ResourcePaths.h"

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "platform/Resources.h"

#include <cstdarg>
#include <string>

namespace
{
CCountedString& MakeResourcePathArgs(CCountedString& out, i32 id, const char* format, va_list args)
{
	// Clearing the low byte gives the folder's id: 5122 & ~0xFF = 5120.
	const std::string folder = LoadStringText(static_cast<u32>(id) & ~0xFFu, ResourceTextSize);
	std::string ownFormat;
	if (!format || !*format)
	{
		// The text lives in a string declared outside this block, so the format pointer stays
		// valid through the formatting call below.
		ownFormat = LoadStringText(static_cast<u32>(id), ResourceTextSize);
		format = ownFormat.c_str();
	}
	(void)FormatPathArgs(out, folder.c_str(), format, args);
	return out;
}
} // namespace

CCountedString& MakeResourcePath(CCountedString& out, i32 id, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	MakeResourcePathArgs(out, id, format, args);
	va_end(args);
	return out;
}

GUID GetResourceFileGuid(i32 id, const char* format, ...)
{
	CCountedString path;
	va_list args;
	va_start(args, format);
	MakeResourcePathArgs(path, id, format, args);
	va_end(args);
	const CFileSystem* files = GetFileSystem();
	CFileInfo info;
	// The order matters: info is consulted only after FindFile has succeeded.
	if (!files || !files->FindFile(path.Text(), &info) || !info.Guid())
	{
		return GUID{};
	}
	return *info.Guid();
}

int ResourceFileExists(i32 id, const char* format, ...)
{
	CCountedString path;
	va_list args;
	va_start(args, format);
	MakeResourcePathArgs(path, id, format, args);
	va_end(args);
	const CFileSystem* files = GetFileSystem();
	return files && files->FileExists(path.Text()) ? 1 : 0;
}
