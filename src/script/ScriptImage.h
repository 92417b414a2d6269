/** @file
 * `CScriptImage`: one compiled script body (an `.eco` file after its data-file header) in memory, the reader and
 * writer of that body, and the relocation that makes it runnable in the script machine.
 *
 * Body layout (little-endian 32-bit words, no padding): magic "ECO\0", version 1, variable-block size, then seven
 * sections each as a count followed by its elements: data bytes, data fixups (code offsets), host-call fixups
 * (code offset, host index), state table, function table (20-byte records), event table, code bytes.
 *
 * After relocation the image's code and data arrays are mapped into the script machine's guest memory (code read
 * and execute, data private: read, and write only for the class's own entry calls) and every address the image holds is
 * a guest address: bound call sites reach the host-call gate, data fixups hold the data block's guest address plus
 * their offset, and the state, function and event tables hold guest code addresses. The arrays never change size
 * afterwards, so the mapping stays valid for the image's life; the image unmaps itself when it is destroyed.
 *
 * Threading: under the world lock (game thread during a game, main thread in the front end).
 */
#pragma once

#include "base/DynArray.h"
#include "base/Serializable.h"
#include "platform/Types.h"

class CScriptMachine;
class CStream;
struct GUID;

/** The word 0x004F4345: the bytes 'E', 'C', 'O', 0 at the start of every body. */
constexpr u32 ScriptFileMagic = 0x004F4345;
constexpr u32 ScriptFileVersion = 1;
/** Smallest variable block: the host writes word 1 of every new block. */
constexpr u32 MinScriptVariableSize = 8;
/**
 * Largest section (bytes of code, data, a table, or the variable block) that a body may declare. A body above it is
 * refused before anything is allocated, so a damaged count in a compressed file cannot cost gigabytes.
 */
constexpr u32 MaxScriptSectionSize = 16 * 1024 * 1024;

/** One host-call fixup: the code offset of a call rel32 operand and the host-function index it calls. */
struct CHostCallFixup
{
	u32 offset;
	u32 hostIndex;
};

/** One row of the function table (20 bytes). */
struct CScriptFunctionEntry
{
	/** Code offset of the function (a guest code address once relocated); 0 = no function in this row. */
	u32 code;
	/** Data offset of the row's CCommandRowInfo (command rows of unit and platoon scripts). */
	u32 commandRow;
	/** Kept and written back unchanged; nothing reads them. */
	u32 reserved[3];
};
static_assert(sizeof(CScriptFunctionEntry) == 20, "function records are 20 bytes");

/**
 * The fixed part of a command row's description in the data block; followed by stateCount key offsets and the
 * description key offset. Every key offset names a word that the host skips and then a zero-terminated
 * translation key.
 */
struct CCommandRowInfo
{
	/** Number of named states (unsigned). */
	u32 stateCount;
	/** Offset in the instance's variable block of the command's state word; 0 with stateCount 0: no state. */
	u32 stateOffset;
	/** Handed to the interface as it is. */
	u32 param;
	/** Bits 0 and 1 go to the interface's command list. */
	u32 flags;
	/** Data offset of the name key. */
	u32 nameKey;
};
static_assert(sizeof(CCommandRowInfo) == 20, "the fixed part of a command row is 20 bytes");

/**
 * One script body in memory. The image owns its arrays. Base of the script class (which adds its reference count,
 * GUID and an unrelocated copy); the virtual slots are those of CFlaggedSerializable, with type id 0. A body is read
 * and written by ReadEcoFile and WriteEcoFile, never through Load and Save.
 */
class CScriptImage : public CFlaggedSerializable
{
public:
	CScriptImage() = default;
	CScriptImage(const CScriptImage&) = delete;
	CScriptImage& operator=(const CScriptImage&) = delete;
	/** Unmaps the image from the machine it was relocated into. */
	~CScriptImage() override;

	/** Makes this image an exact copy of every section of @p other (not of its mapping: the copy is unrelocated
	 * when @p other was read and not yet relocated). This image must not be relocated. */
	void CopyFrom(const CScriptImage& other);

	/** True once RelocateScriptImage succeeded. */
	bool IsRelocated() const { return machine != nullptr; }

	CByteArray code;
	CByteArray data;
	CDynArray<CHostCallFixup> hostCallFixups;
	/** Code offsets of 4-byte fields that hold data offsets. */
	CDynArray<u32> dataFixups;
	CDynArray<CScriptFunctionEntry> functionTable;
	/** Code offsets (addresses once relocated) of the event handlers; 0 = no handler. */
	CDynArray<u32> eventTable;
	/** Code offsets (addresses once relocated) of the state functions. */
	CDynArray<u32> stateTable;
	/** Bytes of each instance's variable block. */
	u32 variableSize = 0;

	/** @name Where the relocated image lies in the machine (0 and null before relocation). */
	///@{
	u32 codeAddress = 0;
	u32 dataAddress = 0;
	CScriptMachine* machine = nullptr;
	///@}
};

/**
 * Reads a body from @p stream (positioned after the header) into the empty @p image. Answers 1, or 0 when the
 * magic or the version is wrong (nothing more is read), the stream ends or fails, a count is negative or above
 * MaxScriptSectionSize, or the body is inconsistent (CheckScriptImage); the image is then partly filled and is
 * thrown away by the caller.
 */
[[nodiscard]] int ReadEcoFile(CScriptImage& image, CStream& stream);

/** Opens the data file whose header GUID is @p guid and reads its body with ReadEcoFile; 0 when the file cannot be
 * opened or the body is refused. The file is closed in every case. */
[[nodiscard]] int ReadEcoFileByGuid(CScriptImage& image, const GUID& guid);

/** Writes @p image as a body (version 1), sections in reading order. Answers 1; a failed write shows in the
 * stream's status. Written from an unrelocated image, the body is byte-identical to the one read. */
int WriteEcoFile(const CScriptImage& image, CStream& stream);

/**
 * The checks a body must pass before it may be relocated or run: variable block at least MinScriptVariableSize;
 * every fixup's 4-byte field inside the code; every host index below ScriptHostFunctionCount; every state entry,
 * and every non-zero function and event entry, inside the code; for every row with a function whose command-row
 * offset is not 0, its command-row description and keys inside the data (GetCommandRowInfo). 1 when all hold.
 * Rows of class functions that are not commands hold 0 there, so a row at data offset 0 is checked when it is used:
 * every reader of command rows goes through GetCommandRowInfo.
 */
[[nodiscard]] int CheckScriptImage(const CScriptImage& image);

/**
 * Copies the fixed part of function row @p row's command-row description into @p info when the whole description
 * lies inside the data block: the fixed part, the state keys and the description key, and every key's text with its
 * terminating zero. False otherwise, or when @p row is outside the table.
 */
[[nodiscard]] bool GetCommandRowInfo(const CScriptImage& image, i32 row, CCommandRowInfo& info);

/** Data offset of key @p index of row @p row: state keys 0 .. stateCount-1, then the description key. Only for a
 * row whose GetCommandRowInfo answered true and an index up to its stateCount. */
u32 GetCommandRowKey(const CScriptImage& image, i32 row, u32 index);

/**
 * The translation key at data offset @p keyOffset (the text after the 4-byte word there), or null when the word and
 * a terminated text do not lie inside the data block.
 */
const char* GetScriptKey(const CScriptImage& image, u32 keyOffset);

/**
 * Patches every host call: the word at code + offset becomes hostTable[index] - (code address + offset) - 4. Needs
 * the image's code address (the image is mapped by RelocateScriptImage first). 0, with nothing patched, when an
 * index is not in @p hostTable.
 */
[[nodiscard]] int BindHostCalls(CScriptImage& image, const CDynArray<u32>& hostTable);
/** Adds the code address to every event-table entry that is not 0. */
void RelocateEventTable(CScriptImage& image);
/** Adds the code address to every state-table entry, 0 included. */
void RelocateStateTable(CScriptImage& image);

/**
 * Relocates an image that was just read: maps its code and data into @p machine, binds the host calls against
 * @p hostTable, adds the data address to every data fixup and the code address to the function table's non-zero
 * first words and to the event and state tables. 0 when the image is already relocated, fails CheckScriptImage,
 * the machine has no room or a host index is not in the table; the image is then unmapped again and must not be run.
 */
[[nodiscard]] int RelocateScriptImage(CScriptImage& image, CScriptMachine& machine, const CDynArray<u32>& hostTable);
/** The same in the program's script machine (GetScriptMachine) against ScriptHostTable. */
[[nodiscard]] int RelocateScriptImage(CScriptImage& image);
