/** @file
 * `CCommand` (class id 0x8004): one order as it travels from the interface, a script, a computer player or a peer to
 * the units that carry it out.
 */
#pragma once

#include "base/Guid.h"
#include "base/SharedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

class CStream;
class CWorldObject;

/** The pool that every CCommand comes from (the busiest pool: one command per order given). */
extern constinit CObjectPool CommandPool;

/**
 * A command: a kind (world/CommandKindTable.h) with up to two map cells, a value, two definition ids and a counted
 * target object. Kind 291 carries a 16-byte identifier instead of the cells, the value and the first definition id.
 *
 * Reference counted: the creator holds the first reference; the player's order queue, each unit's command queue and
 * a unit script's current command add their own. The last release destroys it and returns its slot to CommandPool.
 * Built on the UI thread and the game thread, both under the world semaphore.
 *
 * Save record after the CSharedObject words: kind (u16); for kind 291 the 16-byte identifier and then the target;
 * otherwise the six cell bytes (x, y, layer of the first cell, then of the second), value (i32), definition id 1 and 2
 * as definition references (u32 length and name; length 0 for -1), the target as an archive reference.
 */
class CCommand : public CSharedObject
{
public:
	/** The kind with the 16-byte identifier. */
	static constexpr u16 eKindIdentifier = 291;

	/** Node of the class registry (class id 0x8004). */
	static CClassRegistration classRegistration;

	/** The default command: kind 2 (no table entry), both cells 0, value 0, no definitions, no target. */
	CCommand();
	/**
	 * A command of @p kind: the first cell 0, value 0, no definitions, no target. The second cell is cleared as well,
	 * so that a reused pool slot never carries a previous command's bytes into a save; creators of line and area
	 * commands set it.
	 */
	explicit CCommand(u16 kind);
	/** Releases the target. */
	~CCommand() override;

	/** 0x8004. */
	u32 GetTypeId() const override { return 0x8004; }
	/** Reads the save record; 1 once the CSharedObject words were read (stream failures show in its status). */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the save record; 1 once the CSharedObject words were written. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** Sets the target, adding a reference to @p object (null allowed) and releasing the previous one. */
	void SetTarget(CWorldObject* object);

	/** The class CommandPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CCommand PoolSlotClass;
	static void* operator new(std::size_t size) { return CommandPool.Allocate(size); }
	static void operator delete(void* memory) { CommandPool.Free(memory); }

	u16 kind;
	u8 cellX;      ///< first cell column; for argument signatures 1 and 2 the parameter byte
	u8 cellY;      ///< first cell row
	u8 cellLayer;  ///< level of the first cell: 0 surface, 1 tunnels
	u8 cell2X;     ///< second cell (line and area commands); signature 5's fourth argument
	u8 cell2Y;     ///< second cell row
	u8 cell2Layer; ///< second cell level
	i32 value;     ///< a further parameter (the production order's design)
	i32 definitionId1;
	i32 definitionId2;
	CWorldObject* target; ///< counted; null for none
	GUID identifier;      ///< kind 291 only
	/** The player (0..15) whose order this is; -1 for orders of the game itself (scripts, platoons). A unit takes a
	 * player's order only when that player owns it. Not saved: queued orders were checked when they were given. */
	i8 issuingPlayer = -1;
};

/** The arguments that a command passes to its unit script's function, after the kind. */
struct CCommandArguments
{
	i32 count;            ///< number of arguments
	i32 values[6];        ///< the integer arguments
	CWorldObject* object; ///< signature 3: the target object (values[0] unused), else null
};

/**
 * Builds the arguments of @p command for argument signature @p signature: 0 none; 1 the first cell x byte
 * sign-extended; 2 that byte unsigned; 3 the target object; 4 the first cell's x, y, layer; 5 those, the second cell's
 * x byte and definition id 1; 6 both cells. Answers 1, or 0 for a signature outside 0..6 (then nothing is passed).
 */
i32 GetCommandArguments(const CCommand& command, u8 signature, CCommandArguments& out);
