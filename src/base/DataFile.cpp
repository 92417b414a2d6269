#include "base/DataFile.h"

#include "base/Console.h"
#include "base/FileSystem.h"
#include "base/Guid.h"
#include "platform/Files.h"
#include "platform/NewFile.h"
#include "platform/Resources.h"

#include <string>

namespace
{
/** Attempts at a free temporary name beside a file being written. */
constexpr int MaxTemporaryTries = 1000;
/** Buffer size of the string-table texts that name a folder and a file. */
constexpr int NameTextSize = 256;
/** Block size of a stored-bytes copy. */
constexpr i32 CopyBlockSize = 16384;

/** The output folder of the global file system ("" when there is none). */
const char* OutputFolder()
{
	CFileSystem* fileSystem = GetFileSystem();
	return fileSystem ? fileSystem->GetOutputDir().Text() : "";
}

/**
 * Creates an empty temporary file beside @p path (path + "~N.tmp", N the first free number), creating the folders
 * on the way, private to its owner (0600) when @p privateFile is set. Answers its path, or the empty string when none
 * can be made.
 */
CCountedString MakeTemporaryFile(const char* path, int privateFile)
{
	CreateFolders(path);
	for (int n = 0; n < MaxTemporaryTries; ++n)
	{
		const std::string candidate = std::string(path) + "~" + std::to_string(n) + ".tmp";
		const ENewFileResult result = CreateNewDiskFile(candidate.c_str(), privateFile);
		if (result == eNewFileCreated)
			return CCountedString(candidate.c_str());
		if (result == eNewFileFailed)
			break;
	}
	return CCountedString("");
}

/**
 * True when the entry @p info of @p dataName, found at @p path, is an archive member whose stored body lies outside
 * its archive; it is then reported on the console, with the name of the archive. Such a member is never read: its
 * bytes would come from the archive's header or directory, or from past its end.
 */
bool IsOutsideMember(const char* dataName, const CFileInfo& info, const char* path)
{
	if (!info.outside)
		return false;
	CCountedString archive;
	if (CFileSystem* fileSystem = GetFileSystem())
		fileSystem->GetContainerName(archive, dataName);
	if (CConsole* console = GetConsole())
		console->Print("Cannot open %s: its data lies outside the archive %s\n", dataName,
					   archive.IsEmpty() ? path : archive.Text());
	return true;
}

/** Renames a finished temporary file over @p path; the temporary file is deleted when that fails. */
int PutInPlace(const char* temporary, const char* path)
{
	if (RenameDiskFile(temporary, path))
		return 1;
	DeleteDiskFile(temporary);
	return 0;
}
} // namespace

CDataFile::CDataFile(const char* dataName, u32 openMode)
{
	Open(dataName, openMode);
}

CDataFile::CDataFile(const GUID* guid, u32 openMode)
{
	OpenByGuid(guid, openMode);
}

CDataFile::CDataFile(i32 stringId)
{
	OpenByStringId(stringId);
}

CDataFile::~CDataFile()
{
	Close();
}

int CDataFile::Open(const char* dataName, u32 openMode)
{
	if (openMode & eModeWrite)
	{
		// A write stream is set up (and refused) by Init before anything touches the disc.
		if (!IsSafeDataFileName(dataName) || this->mode != 0 || status != 0)
		{
			status = eStatusDeviceError;
			return 0;
		}
		const CCountedString path = ConcatTextString(OutputFolder(), CCountedString(dataName));
		CCountedString temporary = MakeTemporaryFile(path.Text(), (openMode & eModePrivate) ? 1 : 0);
		if (temporary.IsEmpty())
		{
			status = eStatusDeviceError;
			return 0;
		}
		// A writer that keeps an existing file's contents starts from a copy of them.
		if ((openMode & eModeOpenOrCreate) && !CopyDiskFile(path.Text(), temporary.Text()))
		{
			CDiskEntry entry;
			if (GetDiskEntry(path.Text(), entry))
			{
				DeleteDiskFile(temporary.Text());
				status = eStatusDeviceError;
				return 0;
			}
		}
		if (!CFileStream::Open(temporary.Text(), openMode, 0, -1))
		{
			CFileStream::Close();
			status = eStatusDeviceError;
			DeleteDiskFile(temporary.Text());
			return 0;
		}
		name = dataName;
		temporaryPath = temporary;
		return 1;
	}

	CFileSystem* fileSystem = GetFileSystem();
	CFileInfo info;
	const char* path = fileSystem ? fileSystem->FindFile(dataName, &info) : nullptr;
	if (!path || IsOutsideMember(dataName, info, path))
	{
		status = eStatusDeviceError;
		return 0;
	}
	u32 readMode = openMode;
	if (!(info.offset == 0 && info.length == -1 && info.flags == 0))
		readMode = eModeRead;
	if (info.flags & CFileSystem::eCompressed)
		readMode |= eModeZlibLevel6;
	name = "";
	const CCountedString physical(path);
	return CFileStream::Open(physical.Text(), readMode, info.offset, info.length);
}

int CDataFile::OpenByGuid(const GUID* guid, u32 openMode)
{
	CCountedString found;
	CFileSystem* fileSystem = GetFileSystem();
	if (fileSystem && guid)
		fileSystem->FindFileByGuid(found, guid);
	return Open(found.Text(), openMode);
}

int CDataFile::OpenByStringId(i32 stringId)
{
	const std::string folder = LoadStringText(static_cast<u32>(stringId) & ~0xFFu, NameTextSize);
	const std::string file = LoadStringText(static_cast<u32>(stringId), NameTextSize);
	// The file name is joined as it stands: it is not a format.
	CCountedString path(folder.c_str());
	if (!folder.empty() && !file.empty())
		path += '\\';
	path += file.c_str();
	return Open(path.Text(), eModeRead);
}

int CDataFile::OpenFormatted(const char* folder, const char* format, ...)
{
	CCountedString path;
	va_list args;
	va_start(args, format);
	FormatPathArgs(path, folder, format, args);
	va_end(args);
	return Open(path.Text(), eModeRead);
}

int CDataFile::Close()
{
	const bool writing = (mode & eModeWrite) != 0;
	if (writing && status == eStatusGood && handle != InvalidFileHandle)
	{
		const int finished = CStream::Close();
		const int closed = CloseDiskFile(handle);
		handle = InvalidFileHandle;
		const CCountedString path = ConcatTextString(OutputFolder(), name);
		int result = 0;
		if (finished && closed && PutInPlace(temporaryPath.Text(), path.Text()))
		{
			if (CFileSystem* fileSystem = GetFileSystem())
				fileSystem->RegisterFile(fileSystem->GetOutputDir().Text(), name.Text());
			result = 1;
		}
		else
			DeleteDiskFile(temporaryPath.Text());
		temporaryPath = "";
		return result;
	}
	const int result = CFileStream::Close();
	if (writing && !temporaryPath.IsEmpty())
	{
		// The stream failed earlier: its data is incomplete, and the old file stays as it was.
		DeleteDiskFile(temporaryPath.Text());
		temporaryPath = "";
		return 0;
	}
	return result;
}

// ---- Copies ----

namespace
{
/** Copies @p length stored bytes at @p offset of @p source into a new file @p destination; 1 when all went. */
int CopyStoredBytes(const char* source, i32 offset, i32 length, const char* destination)
{
	CFileStream from;
	if (!from.Open(source, CStream::eModeRead, offset, length))
		return 0;
	CFileStream to;
	if (!to.Open(destination, CStream::eModeWrite))
		return 0;
	u8 block[CopyBlockSize];
	i32 left = length;
	while (left > 0 && from.status == 0 && to.status == 0)
	{
		const i32 n = left < CopyBlockSize ? left : CopyBlockSize;
		from.Read(block, static_cast<u32>(n));
		if (from.status != 0)
			break;
		to.Write(block, static_cast<u32>(n));
		left -= n;
	}
	const bool good = left == 0 && from.status == 0 && to.status == 0;
	from.Close();
	const int closed = to.Close();
	return good && closed ? 1 : 0;
}
} // namespace

int CopyDataFile(const char* destName, const char* srcName)
{
	CFileSystem* fileSystem = GetFileSystem();
	if (!fileSystem || !IsSafeDataFileName(destName) || !IsSafeDataFileName(srcName))
		return 0;
	CFileInfo info;
	const char* found = fileSystem->FindFile(srcName, &info);
	if (!found || IsOutsideMember(srcName, info, found))
		return 0;
	const CCountedString source(found);
	const CCountedString path = ConcatTextString(fileSystem->GetOutputDir().Text(), CCountedString(destName));

	// A member's body holds the bytes of its loose form, line ends included, so the text bit changes nothing: a
	// text member whose body has CR LF would otherwise be written with CR CR LF. The copy differs from the stored
	// bytes only where exactly one of the two forms is compressed.
	const bool loose = info.length == -1;
	const bool storedCompressed = (info.flags & CFileSystem::eCompressed) != 0;
	const bool looseCompressed = (info.flags & CFileSystem::eCompressedOnDisc) != 0;
	if (loose || storedCompressed == looseCompressed)
	{
		// Byte copies go to a temporary file that replaces the old copy only when complete.
		const CCountedString temporary = MakeTemporaryFile(path.Text(), 0);
		if (temporary.IsEmpty())
			return 0;
		const int copied = loose ? CopyDiskFile(source.Text(), temporary.Text())
								 : CopyStoredBytes(source.Text(), info.offset, info.length, temporary.Text());
		if (!copied)
		{
			DeleteDiskFile(temporary.Text());
			return 0;
		}
		if (!PutInPlace(temporary.Text(), path.Text()))
			return 0;
		fileSystem->RegisterFile(fileSystem->GetOutputDir().Text(), destName);
		return 1;
	}

	// The member's loose form differs from its stored one: read it through the file system (inflated when stored
	// compressed) and write it anew (compressed when its loose form is).
	CDataFile from(srcName, CStream::eModeRead);
	if (from.mode == 0)
		return 0;
	const u32 writeMode = CStream::eModeWrite | (looseCompressed ? CStream::eModeZlibLevel6 : 0u);
	CDataFile to(destName, writeMode);
	if (to.mode == 0)
		return 0;
	u8 byte = 0;
	for (;;)
	{
		from.ReadByte(byte);
		if (from.status != 0)
			break;
		to.WriteByte(byte);
		if (to.status != 0)
			break;
	}
	if (from.status == CStream::eStatusEnd && to.status == 0)
	{
		from.Close();
		return to.Close();
	}
	to.status = CStream::eStatusDeviceError;
	to.Close();
	return 0;
}

// ---- Paths ----

i32 FormatPathArgs(CCountedString& out, const char* folder, const char* format, va_list args)
{
	const bool hasFolder = folder != nullptr && folder[0] != 0;
	const bool hasFormat = format != nullptr && format[0] != 0;
	if (hasFolder && hasFormat)
	{
		// The folder is a name, not a format: its "%" characters stand for themselves.
		std::string text;
		for (const char* c = folder; *c; ++c)
		{
			text += *c;
			if (*c == '%')
				text += '%';
		}
		text += '\\';
		text += format;
		return FormatStringArgs(out, text.c_str(), args);
	}
	if (hasFolder)
		return FormatStringArgs(out, folder, args);
	if (hasFormat)
		return FormatStringArgs(out, format, args);
	out = "";
	return 0;
}

i32 FormatPath(CCountedString& out, const char* folder, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	const i32 length = FormatPathArgs(out, folder, format, args);
	va_end(args);
	return length;
}
