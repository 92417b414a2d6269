/** @file
 * `CScriptClass`: one loaded compiled script (its relocated image, shared by every instance that runs it), the cache
 * that finds classes by GUID, the class-reference holders, and the persistence of classes in save games.
 *
 * Ownership: every holder of a class pointer owns one reference: the caller of a load, each script instance's class
 * reference and any other class-reference holder. The cache owns none; it only finds a class while the class lives.
 * A class is deleted with its last reference and leaves the cache then.
 *
 * Save games carry the unrelocated body of every class in use, once per class (the object archive writes an object
 * at its first reference only). Read back through an archive, a class counts like every other counted object of the
 * archive (base/ObjectArchive.h): the stored count is not trusted; the archive keeps one reference of its own while
 * it is open and hands one to every holder it reads the class into, then drops its own, so the loaded class ends
 * with exactly one reference per holder that was read, whatever the stored count says, and a load that is abandoned
 * cannot leave the archive with a class that a holder has already deleted.
 *
 * The class is both a script image (its serialisable root, the path by which the class registry and the archive
 * see it) and a counted serialisable (the count the archive recognises); pass it to the archive as a CScriptImage.
 *
 * Threading: no lock of its own; loading, releasing and running happen under the world lock.
 */
#pragma once

#include "base/Guid.h"
#include "base/HashMap.h"
#include "base/RefSerializable.h"
#include "platform/Types.h"
#include "script/ScriptImage.h"

class CClassRegistration;
class CObjectArchive;
class CScriptClass;

/** The class id of script classes in the class registry. */
constexpr u32 ScriptClassTypeId = 0x20004;

/** The map type of the script-class cache: GUID to class, no reference held. */
typedef CHashMap<CGuidKeys, CScriptClass*> CScriptClassCache;

/**
 * The script-class cache: one entry per GUID, 17 buckets until the session start-up sets 101. Holds no memory while
 * it is empty.
 */
extern CScriptClassCache ScriptClassCache;

/**
 * One compiled script: the working image (read, relocated, run) as its base, the GUID of the file it came from, and an
 * unrelocated copy of the body, which is what Save writes.
 */
class CScriptClass : public CScriptImage, public CRefSerializable
{
public:
	using CScriptImage::operator new;
	using CScriptImage::operator delete;

	/** Count 1, both images empty, null GUID. */
	CScriptClass() = default;
	/** Leaves the cache when the GUID's entry still names this class (a class deleted by an abandoned load). */
	~CScriptClass() override;

	/** 0x20004. */
	u32 GetTypeId() const override { return ScriptClassTypeId; }
	/**
	 * Reads the flags word, the stored count, the GUID and the body; relocates the body and enters the class in the
	 * cache under its GUID (taking the entry over from a class of the same GUID loaded from its file). Through an
	 * object archive the count stays the archive's own reference (the archive counts the holders); from any other
	 * stream it is the stored one. 0 for a failed read, a body that is refused, or a body that cannot be relocated.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the flags word, the count, the GUID and the unrelocated body. 1; failures show in the status. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** @name Entry points (0 for an index outside the table) */
	///@{
	/** Guest code address of function row @p n, or 0 when the row has no function. */
	u32 GetFunction(i32 n) const;
	/** Guest code address of the handler of event @p n, or 0 when there is none. */
	u32 GetEvent(i32 n) const;
	/** Guest code address of the function of state @p n. */
	u32 GetState(i32 n) const;
	/** Bytes of each instance's variable block. */
	u32 GetVariableSize() const { return variableSize; }
	///@}

	/**
	 * @name Command rows
	 * Row r is function record r; a row whose record has no function, whose description does not lie inside the data
	 * block, or that is outside the table, is empty. A row with state count 0 and state offset 0 has no state. Texts
	 * are translated from the keys of the data block. @p vars is an instance's variable block of at least
	 * GetVariableSize bytes.
	 */
	///@{
	/** The translated name; "" for an empty row. */
	const char* GetCommandName(i32 row) const;
	/** The translated description; "" for an empty row. */
	const char* GetCommandDescription(i32 row) const;
	/** The translated name of state @p index; "" for an empty row; the description for a row without state; null
	 * when @p index is not below the state count. */
	const char* GetCommandStateName(i32 row, u32 index) const;
	/** The command's current state: -1 for an empty row, 0 for a row without state, else the state word when it is
	 * below the state count (and lies inside the variable block), -1 otherwise. */
	i32 GetCommandState(i32 row, const u8* vars) const;
	/** The translated name of the current state: "" for an empty row, the description for a row without state, "???"
	 * when the state word is not below the state count. */
	const char* GetCommandStateText(i32 row, const u8* vars) const;
	/** The row's parameter word; 0 for an empty row. */
	u32 GetCommandParam(i32 row) const;
	/** The row's flags word; 0 for an empty row. */
	u32 GetCommandFlags(i32 row) const;
	///@}

	/** The header GUID of the class's file: the cache key. */
	GUID guid = {};
	/** Unrelocated copy of the body, taken right after reading. */
	CScriptImage raw;

	static CClassRegistration classRegistration;

private:
	/** The translated key @p index of a non-empty @p row ("" when the key is missing). */
	const char* RowKey(i32 row, u32 index) const;
};

/** @name Loading and releasing */
///@{
/** The class of the data file called @p name (through its header GUID); the caller owns one reference. Null when
 * the file is unknown, has no GUID or its body is refused. */
[[nodiscard]] CScriptClass* LoadScriptClass(const char* name);
/** The class whose file carries @p guid: from the cache (one reference more) or read, relocated and cached; the
 * caller owns one reference. Null when no such file can be read. */
[[nodiscard]] CScriptClass* LoadScriptClassByKey(const GUID& guid);
/** One reference less; at 0 the GUID's cache entry is removed and the class deleted. Answers the new count. */
i32 ReleaseScriptClass(CScriptClass* scriptClass);
///@}

/** @name Class-reference holders: a class pointer or null that owns one reference */
///@{
/** Stores @p scriptClass (adding a reference), then releases the class held before; storing the same class is safe. */
void SetScriptClassRef(CScriptClass*& holder, CScriptClass* scriptClass);
/** Releases the held class, if any, and sets the holder to null. */
void ClearScriptClassRef(CScriptClass*& holder);
/** Clears the holder, then reads an object reference into it; the reference the archive hands over becomes the
 * holder's. A reference that is not a script class sets status 2 and leaves the holder null. */
void ReadScriptClassRef(CObjectArchive& archive, CScriptClass*& holder);
/** Writes the held class as an object reference (class id and Save data at its first occurrence). */
void WriteScriptClassRef(CObjectArchive& archive, CScriptClass* holder);
///@}
