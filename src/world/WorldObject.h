/** @file
 * `CWorldObject` (class id 0): the root of everything that stands on the map or is mounted on something that does.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"
#include "world/UnitScriptOps.h"

class CLevelPlayer;
class CStream;

/**
 * The root of map objects and of the parts mounted on units and buildings. It adds to the reference-counted root the
 * link to the object's definition, its model and sound pack, its position and angles, the carrier link of mounted
 * objects, change flags with two tick stamps, four animation counters and a light byte (world/WorldObjectCore.h), and
 * the common save record that every map object's Load and Save begin with. Callers hold any map object as a
 * CWorldObject and may call any of the 287 operations of the interface (world/WorldObjectCore.h,
 * world/UnitScriptOps.h).
 *
 * Flags bits used by the world classes: 0x01 attached (live in the world), 0x02 initialised from a definition,
 * 0x04 standing on the cell grid, 0x08 disabled, 0x100 the commands the object offers have changed; bits 4-7 belong
 * to active objects. An object without bit 0 is dead: lists drop it when they meet it and no query returns it.
 *
 * Lifecycle: constructed (registry or pool; reference count 1, flags 0), InitFromDefinition, SetLevelPlayer, Setup,
 * AfterCreate, placed (PlaceAtCell or SetPosition), Update once per game tick, and at the end Kill (OnDestroyed,
 * Destroy: RemoveFromMap, explosion, remains) or RemoveFromMap alone; the last release runs ClearAttached when bit 0
 * is still set, then the deleting destructor.
 *
 * Threading: touched only by the thread that holds the world semaphore.
 */
class CWorldObject : public CUnitScriptOps
{
public:
	/** Flags bits of the world classes. */
	enum : u32
	{
		eFlagAttached = 0x01,
		eFlagInitialised = 0x02,
		eFlagOnGrid = 0x04,
		eFlagDisabled = 0x08,
		eFlagCommandsChanged = 0x100,
	};

	/** Node of the class registry (class id 0). */
	static CClassRegistration classRegistration;

	CWorldObject() = default;
	/** Releases the sound pack and the model. */
	~CWorldObject() override;

	/** 0. */
	u32 GetTypeId() const override { return 0x0; }
	/**
	 * Reads the common save record (the flags word and reference count, the definition by name, change flags and
	 * stamps, position, angles, scale, carrier, animation counters, light); in level-file mode the level's origin is
	 * added to x and y. Takes the definition's model and sound pack. 0 when the definition, the model or the sound
	 * pack cannot be had; read errors stay in the stream's status.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the common save record; 1 (write errors stay in the stream's status). */
	[[nodiscard]] int Save(CStream& stream) override;
	/**
	 * Detaches from the world: from its carrier (the carrier's DetachPart), releases the model, clears flags bits
	 * 0 and 1.
	 */
	void ClearAttached() override;

	/** Sets event bits (0x0F) of changeFlags (those of an earlier tick cleared first) and stamps eventTick. */
	void SetChangeFlagsNow(u8 bits);
	/** Sets activity bits (0x30) of changeFlags and stamps activityTick with the game tick. */
	void SetChangeFlags(u8 bits);
	/** Clears bits of changeFlags; the stamps stay. */
	void ClearChangeFlags(u8 bits) { changeFlags &= static_cast<u8>(~bits); }

	/** OnDestroyed, then Destroy (@p damage is what the remains take as splash damage). */
	void Kill(i32 damage, i32 damageFlags);
	/** The position, or for a mounted object its carrier's world position plus the carrier's mount offset for it. */
	void GetWorldPosition(CPosition& out);
	/** The direction plus the directions of every carrier up the chain (8-bit sum). */
	void GetWorldDirection(u8& out);

	/**
	 * Creates the object that definition @p id makes (the class id in word 0 of its record) through the class
	 * registry and runs its InitFromDefinition; null for an unknown definition or class, a class that is not a world
	 * object, or a failed initialisation (the object is released). The object comes back holding its creation
	 * reference, without owner, Setup or AfterCreate.
	 */
	static CWorldObject* CreateObjectForDefinition(i32 id);

	/** Reads a definition reference (u32 length, the name's bytes): -1 for an empty or unknown name or a failed
	 * read. Answers 1. */
	static int ReadDefinitionRef(CStream& stream, i32& id);
	/** Writes the name of definition @p id; length 0 for -1, a marker id or a definition without name. Answers 1. */
	static int WriteDefinitionRef(CStream& stream, i32 id);
	/** Reads a u32 count and that many definition references into @p ids (count 0 frees it). Answers 1, or 0 on a
	 * failed stream (the array is then empty). */
	static int ReadDefinitionRefArray(CStream& stream, CDynArray<i32>& ids);
	/** Writes the count and the definition references of @p ids. Answers 1. */
	static int WriteDefinitionRefArray(CStream& stream, const CDynArray<i32>& ids);

	/**
	 * Reads a level-player reference. Outside level-file mode an archive reference (not counted). In level-file mode
	 * a player index (i32): the level-player of that player on the level whose file is read (LevelFileOwnerSource);
	 * @p ref stays as it was for -1, an index outside 0..15, a missing player or one without a level-player there.
	 * Answers 1.
	 */
	static int ReadOwnerRef(CStream& stream, CObjectOwner*& ref);
	/** ReadOwnerRef for a holder of the level player. */
	static int ReadLevelPlayerRef(CStream& stream, CLevelPlayer*& ref);
	/** Writes a level-player reference as ReadOwnerRef reads it; in level-file mode null is -1 and answers 0,
	 * otherwise 1. */
	static int WriteLevelPlayerRef(CStream& stream, CObjectOwner* levelPlayer);

	/**
	 * Reads a position (three u16: x, y, z). In level-file mode the origin of the level map in the slot being read is
	 * added to x and y (in cells x 256, wrapping); without a level map there the position is taken as read and the
	 * answer is 0. Otherwise 1; stream errors stay in the stream's status.
	 */
	static int ReadPosition(CStream& stream, CPosition& value);
	/** Writes a position; in level-file mode x and y relative to the level's origin, as ReadPosition. */
	static int WritePosition(CStream& stream, const CPosition& value);
};
