/** @file
 * `CObjectArchive`: the stream through which whole object graphs (save games, levels, profiles, multiplayer set-up
 * data) are written and read with their shared objects and cycles intact.
 *
 * Stored form of an object reference:
 *
 * | bytes | meaning |
 * |---|---|
 * | u32 id | 0: no object; otherwise the object's number in this archive (1, 2, 3 ... in the order of first reference)
 * | | u32 class id | only at the object's first reference: the class id written by the class registry | | the object's
 * Save data | only at the first reference; may hold further references |
 *
 * The id is only a key within one archive. The archive never writes addresses: on a 64-bit machine they do not fit
 * the 32-bit id, and cut-down addresses can collide.
 *
 * Reference counts. While reading, the archive counts holders itself instead of trusting the counts stored with the
 * objects (a damaged save could set them below the real number of holders). Every object the archive creates is kept
 * alive by one reference of the archive's own until the archive is closed; every ReadObjectRef that hands a counted
 * object (CSharedObject, CRefSerializable) to a variable gives that variable one reference. Readers therefore add no
 * reference of their own: they take over the one they were given. ReadUncountedRef hands out a pointer without a
 * reference, for links that are not counted (a part's carrier, a unit's level-player). When a successful load is
 * closed the archive drops its own references, so each object ends with one reference per holder that read it.
 * The counts are still written, so older readers of the same files see what they expect.
 *
 * An abandoned load (the status is not 0 when the archive is closed: a class id that no class has, a Load that
 * answered 0, data that ended early) releases the whole partial graph: the archive asks every object it created to
 * drop its references to others (the class registry's release-references hook, which breaks cycles), clears their
 * attached bit, drops its own references, and deletes the uncounted objects that no owning reader took. References
 * that readers outside the archive already hold stay theirs to release.
 *
 * Threading: an archive belongs to one thread; the objects it reads and writes are touched under the world lock.
 */
#pragma once

#include "base/DynArray.h"
#include "base/ObjectArray.h"
#include "base/Stream.h"
#include "platform/Types.h"

#include <cstdint>

class CSerializable;
class CSharedObject;
class CRefSerializable;

/**
 * The class-registry walkers the archive calls. The base library knows no classes: the world object model installs
 * its registry here when its first class registers (before the program's entry point), and tests may install their
 * own. A hook left null makes the corresponding step fail (status 2) or do nothing.
 */
struct CArchiveClassRegistry
{
	/** Reads a class id from the stream and creates an object of that class; null for an unknown id or a failed
	 * read. The new object holds its creation reference, which the archive keeps until it is closed. */
	CSerializable* (*createFromStream)(CStream& stream) = nullptr;
	/** Writes the object's class id; 1 when the class is registered and the stream is still good, else 0. */
	int (*writeTypeId)(CStream& stream, CSerializable* object) = nullptr;
	/** Makes the object release every counted reference it holds to other objects (breaks reference cycles). */
	void (*releaseReferences)(CSerializable* object) = nullptr;
};

/** The installed class registry; null hooks until one is installed. */
extern constinit CArchiveClassRegistry ArchiveClassRegistry;

/**
 * The archive: a CStream laid over an inner stream that moves the bytes (a data file, a file stream, a memory
 * stream). The archive has its own buffer and, when the inner stream's mode carries a compression level, its own
 * zlib state: compression happens once, in the archive; the inner stream only moves raw bytes.
 *
 * An archive is used in one direction from construction to Close: a save fills the written-objects table, a load
 * the read-objects table; references resolve only within one archive.
 */
class CObjectArchive : public CStream
{
public:
	/** Deepest nesting of first references that a load follows; deeper data is refused (status 2) rather than
	 * allowed to exhaust the stack. */
	static constexpr i32 eMaxLoadDepth = 2048;

	/** A closed archive without inner stream; Attach sets it up. */
	CObjectArchive() = default;
	/** Constructs and calls Attach; test mode and status afterwards. */
	explicit CObjectArchive(CStream* inner);
	/** Closes (see Close), then frees both tables. */
	~CObjectArchive() override;

	/**
	 * Takes over @p inner (closed and deleted by the archive from now on, even when this fails) and sets the archive
	 * up with the inner stream's mode, base offset and length; the archive's mode and status then become the inner
	 * stream's. Answers 1 when the archive is open and good, else 0. Refused (0) when an inner stream is already
	 * attached or @p inner is null.
	 */
	int Attach(CStream* inner);

	/**
	 * Writes a reference to @p object: its id, and at its first reference in this archive its class id and its Save
	 * data. The object is entered in the table before Save runs, so references back to it write only the id. A class
	 * that the registry does not know, or a Save that answers 0, sets status 2. Answers the archive.
	 */
	CObjectArchive& WriteObjectRef(CSerializable* object);

	/**
	 * Reads a reference into @p variable: null, an object read earlier, or a new object created from its class id
	 * and loaded (entered in the table before its Load runs, so references back to it resolve to it). A counted
	 * object arrives with one reference that now belongs to the variable; an object without a reference count belongs
	 * to the reader that takes it this way (its owner, who deletes it), so a second reader that would take it this
	 * way is refused. An unknown class id, a Load that answers 0, an object that is not a @p T or such a second owner
	 * sets status 2; whenever the archive is not good afterwards the variable is
	 * null. Answers the archive.
	 */
	template <class T>
	CObjectArchive& ReadObjectRef(T*& variable)
	{
		Deliver(Resolve(), variable, true);
		return *this;
	}

	/**
	 * As ReadObjectRef, but the variable gets the pointer without a reference or ownership: for links that are not
	 * counted (a part's carrier, a unit's level-player). An object that ends a load with such links but without a
	 * holder that read it with ReadObjectRef is bad data (the load fails): it would be destroyed under the links.
	 */
	template <class T>
	CObjectArchive& ReadUncountedRef(T*& variable)
	{
		Deliver(Resolve(), variable, false);
		return *this;
	}

	/**
	 * Ends the archive. A load is finished first: when it succeeded the archive drops its own references to the
	 * objects it created; when it failed the partial graph is released (see the file comment). Then the archive's
	 * own stream is closed (a write archive is flushed with finish, which completes its compressed data), the
	 * compression bits of the inner stream's mode are cleared so that it does not finish a zlib stream of its own,
	 * a failure of the archive is passed on to the inner stream's status (a data file then throws its new file away
	 * instead of registering it), the inner stream is closed and deleted, and the archive takes over its final mode
	 * and status.
	 *
	 * Answers 1 when everything the archive wrote or read went through and the inner stream closed well; 0 for a
	 * failed save (the file is not kept) or an abandoned load.
	 */
	int Close() override;

	/** The inner stream's raw read; a failure the inner stream records is taken over by the archive. */
	int RawRead(void* destination, i32& count, i32 devicePosition) override;
	/** The inner stream's raw write; as RawRead. */
	int RawWrite(const void* source, i32& count, i32 devicePosition) override;
	/** The inner stream's raw flush; as RawRead. */
	int RawFlush() override;

	/** The archive behind @p stream, or null when the stream is not an archive. */
	static CObjectArchive* Of(CStream& stream);

	/** Writes a reference through @p stream, which must be an archive: any other stream gets status 2 for a
	 * non-null object (a null reference is the 4 zero bytes either way). Answers the stream. */
	static CStream& WriteRef(CStream& stream, CSerializable* object);
	/** Reads a counted reference through @p stream; a stream that is not an archive gets status 2 and a null
	 * variable. Answers the stream. */
	template <class T>
	static CStream& ReadRef(CStream& stream, T*& variable)
	{
		if (CObjectArchive* archive = Of(stream))
		{
			archive->ReadObjectRef(variable);
		}
		else
		{
			RefuseRead(stream);
			variable = nullptr;
		}
		return stream;
	}
	/** Reads an uncounted reference through @p stream, as ReadRef. */
	template <class T>
	static CStream& ReadUncountedRef(CStream& stream, T*& variable)
	{
		if (CObjectArchive* archive = Of(stream))
		{
			archive->ReadUncountedRef(variable);
		}
		else
		{
			RefuseRead(stream);
			variable = nullptr;
		}
		return stream;
	}

	/** ReadUncountedRef through @p stream, under its other name. */
	template <class T>
	static CStream& ReadUncounted(CStream& stream, T*& variable)
	{
		return ReadUncountedRef(stream, variable);
	}

	/** The stream that moves the bytes; owned; null before Attach and after Close. */
	CStream* inner = nullptr;

private:
	/** An object written by this archive: its address (only compared, never stored) and its id. */
	struct CWrittenObject
	{
		uintptr_t address;
		u32 id;
	};

	/** An object created by this archive. */
	struct CReadObject
	{
		u32 id;
		CSerializable* object;
		CSharedObject* shared;        ///< the object as a counted shared object, or null
		CRefSerializable* refCounted; ///< the object as a counted serialisable, or null
		i32 counted;                  ///< references handed to holders
		i32 uncounted;                ///< pointers handed out without a reference
	};

	/** Reads an id and finds or creates the object; answers the record's index, or -1 for null or a failure. */
	i32 Resolve();
	/** Hands the object of record @p index to @p variable when it is a T (status 2 otherwise). */
	template <class T>
	void Deliver(i32 index, T*& variable, bool counted)
	{
		T* typed = nullptr;
		if (index >= 0 && status == eStatusGood)
		{
			typed = dynamic_cast<T*>(read[index].object);
			if (!typed || !Hand(index, counted))
			{
				status = eStatusBadData;
				typed = nullptr;
			}
		}
		variable = typed;
	}
	/** Counts a hand-over of record @p index and gives a counted holder its reference. False (nothing handed) when
	 * an object without a reference count would get a second owner: both would delete it. */
	bool Hand(i32 index, bool counted);
	/** Ends a load: keeps the graph (dropping the archive's references) or releases it; may set status 2. */
	void FinishLoad();
	/** Releases every object of an abandoned load. */
	void ReleasePartialGraph();
	/** Sets status 2 on a stream that cannot resolve references. */
	static void RefuseRead(CStream& stream);
	/** Takes over a failure recorded by the inner stream. */
	void TakeInnerStatus();

	CDynArray<CWrittenObject> written; ///< sorted by address
	CDynArray<CReadObject> read;       ///< sorted by id
	u32 lastId = 0;                    ///< the id given to the latest object written
	i32 depth = 0;                     ///< first references being loaded inside each other
	bool loading = false;              ///< the archive has read at least one reference
};

/**
 * Element kind of the object-reference arrays that are saved: counted references to shared objects, written with
 * WriteObjectRef and read with ReadObjectRef (the reference the archive gives becomes the slot's). Only through an
 * archive; any other stream gets status 2 for a non-null element.
 */
template <class T = CSharedObject>
struct CArchivedObjectKind : CObjectKind<T>
{
	static constexpr bool persistent = true;

	static int SaveElement(CStream& stream, T* const& element)
	{
		CObjectArchive::WriteRef(stream, element);
		return 1;
	}
	static int LoadElement(CStream& stream, T*& element)
	{
		T* object = nullptr;
		CObjectArchive::ReadRef(stream, object);
		T* old = element;
		element = object;
		if (old)
		{
			old->Release();
		}
		return 1;
	}
};

/** A counted-reference array that saves and loads its elements through the object-reference archive. */
template <class T = CSharedObject>
using CArchivedObjectArray = CDynArray<T*, CArchivedObjectKind<T>>;
