// Fuzz target: the object-reference archive as save games, levels and profiles use it, with every registered class
// of the program linked in. The input is written to the data folder as Saves\Input.sav and read through a data file
// under an archive: object references one after another (each creating its object from the class registry and
// loading it, with the references inside it) until the data ends or is refused. The archive is closed, which keeps
// the graph or releases an abandoned one, and the holders release what they were given.

#include "FuzzGameStart.h"
#include "FuzzSupport.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/ObjectArchive.h"
#include "base/RefSerializable.h"
#include "base/SharedObject.h"
#include "base/TranslationTable.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
/** Top-level references read from one input; a save game's top level holds a few dozen. */
constexpr size_t MaxTopLevel = 256;

/** What the program has set up before it reads a save or a level. */
void StartOnce()
{
	static bool started = false;
	if (started)
	{
		return;
	}
	started = true;
	StartScriptsAndSampleParameters();
}

/** The holder's release: counted objects lose the reference they were given (cycles broken first); an uncounted
 * object belongs to its reader, who deletes it. */
void ReleaseHeld(CSerializable* object)
{
	if (ArchiveClassRegistry.releaseReferences)
	{
		ArchiveClassRegistry.releaseReferences(object);
	}
	if (CSharedObject* shared = dynamic_cast<CSharedObject*>(object))
	{
		shared->Release();
	}
	else if (CRefSerializable* counted = dynamic_cast<CRefSerializable*>(object))
	{
		counted->Release();
	}
	else
	{
		delete object;
	}
}

/**
 * Reads up to @p limit top-level references (stopping early when the archive is not good any more), closes the
 * archive and releases what the holders got. Answers the number of references read while the archive was good.
 */
size_t ReadGraph(size_t limit)
{
	std::vector<CSerializable*> held;
	size_t good = 0;
	{
		CObjectArchive archive(new CDataFile("Saves\\Input.sav", CStream::eModeRead));
		while (good < limit && archive.status == CStream::eStatusGood)
		{
			CSerializable* object = nullptr;
			archive.ReadObjectRef(object);
			if (archive.status != CStream::eStatusGood)
			{
				break;
			}
			good++;
			if (object)
			{
				held.push_back(object);
			}
		}
		// Data that ended or was refused makes an abandoned load: the archive releases the graph it made, apart
		// from the references the holders already got.
		archive.Close();
	}
	for (CSerializable* object : held)
	{
		ReleaseHeld(object);
	}
	return good;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	StartOnce();
	if (!WriteFuzzDataFile("Saves\\Input.sav", data, size))
	{
		return 0;
	}
	BuildFuzzFileSystem();
	CreateTranslationTable();
	// The first pass reads to the end of the data (an abandoned load); the second reads exactly the references that
	// were whole, as a reader that knows the file's layout does, and ends with a load that is kept.
	const size_t whole = ReadGraph(MaxTopLevel);
	if (whole > 0)
	{
		ReadGraph(whole);
	}
	DestroyTranslationTable();
	DestroyFileSystem();
	return 0;
}
