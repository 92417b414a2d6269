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
