/** @file
 * `CUnitDesign`: a unit design of a player: the chassis, the shield level, four part slots, the unit script and a
 * name, from which factories, the level loader and the scripts make units; and `CUnitDesignArray`, the list form
 * that the technology state and the predefined-design store keep.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Guid.h"
#include "base/Serializable.h"
#include "platform/Types.h"

class CWorldObject;
struct CUnitDesignView;

/** One part slot of a design: the part and the sub-part mounted on it (a weapon's ammunition, an equipment). */
struct CUnitDesignSlot
{
	i32 part = -1;    ///< part definition id; -1 empty (the sub-part is then ignored)
	i32 subPart = -1; ///< sub-part definition id; -1 none

	bool operator==(const CUnitDesignSlot&) const = default;
};

/**
 * A unit design. Record ids are (table << 16) | version; -1 stands for "none" everywhere. The flags and the two
 * totals are filled by the technology state when it stores or updates the design.
 *
 * Stored form (little-endian): i32 design number; the chassis as a definition reference (u32 name length and the
 * name's bytes, length 0 for none); i32 flags, total time, total cost, shield level; 16 bytes script GUID; per slot
 * the part's and the sub-part's definition references; the name (u32 length, bytes, no terminator). A definition
 * name that the parameter database does not know reads back as -1.
 */
class CUnitDesign : public CSerializable
{
public:
	/** Number of part slots. */
	static constexpr i32 eSlotCount = 4;

	/** Category bits of the flags word. */
	enum : i32
	{
		eFlagLand = 0x1,  ///< movement domain 1
		eFlagWater = 0x2, ///< movement domain 2
		eFlagAir = 0x4,   ///< movement domain 3
		eFlagMilitary = 0x10,
		eFlagCivil = 0x20,
	};

	/**
	 * 1 when chassis, shield level, the four (part, sub-part) pairs and the script GUID are equal; number, flags,
	 * totals and name are not compared.
	 */
	bool Equals(const CUnitDesign& other) const;
	/** Equals against an edited design: its chassis, shield level, script GUID and each slot's part and sub-part. */
	bool EqualsView(const CUnitDesignView& view) const;
	/** A new design (number -1, flags and totals 0) with the chassis, shield level, script GUID, parts and name of
	 * @p view. */
	void InitFromView(const CUnitDesignView& view);
	/**
	 * A new design of what @p unit carries now (the default design for null): its definition as chassis, its shield
	 * level, per slot its part and the part's own first part; a slot whose part is being exchanged shows the weapon
	 * and ammunition being fitted. The script is the chassis' default.
	 */
	void InitFromUnit(CWorldObject* unit);

	/** Reads the stored form; always answers 1 (a damaged stream shows in its status). */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the stored form; answers 1 while the stream is good. */
	[[nodiscard]] int Save(CStream& stream) override;

	i32 number = -1;          ///< design number, unique within one technology state; -1 none (new design, template)
	i32 chassis = -1;         ///< chassis (unit) definition id
	i32 flags = 0;            ///< domain bit and category (eFlag...); 0 without chassis
	i32 totalTime = 0;        ///< build time of the chassis and every part and sub-part
	i32 totalCost = 0;        ///< price of the chassis, every part and sub-part and the fitted shield generator
	i32 shieldGenerator = -1; ///< shield level: version index within the chassis' shield-generator table; -1 none
	GUID scriptGuid = {};     ///< unit-script GUID; all zero for the chassis' default script
	CUnitDesignSlot slots[eSlotCount];
	CCountedString name; ///< display name; empty until the technology state gives the default name
};

/** A serialisable list of designs: u32 count, i32 grow step (-1 keeps the array's own), then the designs. */
typedef CDynArray<CUnitDesign> CUnitDesignArray;

/**
 * A design as the unit designer and the computer player edit it: per slot what the chassis offers and what is
 * fitted, so the designer can show free slots and sub-part sockets without asking the database again.
 */
struct CUnitDesignView
{
	/** Bits of a slot's flags word. */
	enum : i32
	{
		eSlotExists = 0x1,   ///< the chassis has this slot
		eSlotTakesSub = 0x2, ///< the fitted part takes a sub-part
		eSlotHasPart = 0x4,  ///< a part is fitted
		eSlotHasSub = 0x8,   ///< a sub-part is fitted (only with eSlotTakesSub)
	};

	/** One slot: its flags, the chassis' slot mask (0 no slot), the part, the part's sub-part mask, the sub-part. */
	struct SSlot
	{
		i32 flags = 0;
		i32 slotMask = 0;
		i32 part = -1;
		i32 subPartMask = 0;
		i32 subPart = -1;

		bool operator==(const SSlot&) const = default;
	};

	/** Takes chassis, shield level, script GUID and name of @p design and fills the slots from its definitions; a
	 * design without chassis gives empty slots. The designer's flag word is cleared. */
	void FromDesign(const CUnitDesign& design);
	/** Stores the default name of the design this view shows (see MakeDesignName) as its name. */
	void SetDefaultName();

	i32 chassis = -1;
	i32 shieldGenerator = -1;
	GUID scriptGuid = {};
	SSlot slots[CUnitDesign::eSlotCount];
	CCountedString name;
	i32 designerFlags = 0; ///< the designer's own
};
