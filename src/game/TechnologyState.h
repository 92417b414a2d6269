/** @file
 * `CTechnologyState`: what one player has researched and may build, the buildings it may place on each loaded level,
 * and its unit designs.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Serializable.h"
#include "game/SortedIdArray.h"
#include "platform/Types.h"
#include "world/UnitDesign.h"

class CPlayer;

/**
 * One player's technology. Definitions are record ids ((table << 16) | version); research entries are indices into
 * the parameter database's research array. Every available-records and available-buildings array holds at most one
 * version of a table, the newest unlocked one, which replaces the older version in place.
 *
 * The state considers the parameter tables of its own side and, for kinds 3 and 7, those of side 0. Table kinds:
 * 1 unit chassis (by movement domain), 2 weapons, 3 other definitions (ammunition), 4 buildings, 6 other parts,
 * 7 shield generators; other kinds never enter.
 *
 * Owned by its `CPlayer`; changes reach it through the player. Game thread, under the world semaphore.
 */
class CTechnologyState : public CSerializable
{
public:
	/** The seven available-records arrays. */
	enum ERecords : i32
	{
		eRecordsDomain1, ///< kind-1 records of movement domain 1 (land)
		eRecordsDomain2, ///< kind-1 records of movement domain 2 (water)
		eRecordsDomain3, ///< kind-1 records of movement domain 3 (air)
		eRecordsKind2,   ///< weapons
		eRecordsKind6,   ///< other unit parts
		eRecordsKind3,   ///< other definitions
		eRecordsKind7,   ///< shield generators
		eRecordsCount
	};
	/** Level slots of the per-level building arrays. */
	static constexpr i32 eLevelSlots = 4;

	CTechnologyState() = default;
	CTechnologyState(const CTechnologyState&) = delete;
	CTechnologyState& operator=(const CTechnologyState&) = delete;

	// ---- Research and availability ----

	/**
	 * Sets up the state for @p player of side @p newSide: everything emptied except the held-back and disabled
	 * research and the next design number; the research entries and version-0 definitions that need no research
	 * become available. Levels and the starting research enter later.
	 */
	void Rebuild(CPlayer* player, i32 newSide);
	/** Level slot @p slot (0..3) is present: its available buildings become a copy of the available buildings. */
	void OnLevelAdded(i32 slot);
	/** Level slot @p slot (or every slot for -1) is gone: its building arrays are emptied. */
	void OnLevelRemoved(i32 slot);
	/** Completes research @p number (an index of the research array) unless it is completed or out of range. */
	void AddResearch(i32 number);
	/**
	 * The starting research, by the special names of the parameter database: name 1 when a level occupies a slot
	 * other than 0; otherwise names 2 and 3 in a network game, names 2 and 4 else. A name that finds no research
	 * entry changes nothing.
	 */
	void AddStartingResearch(int networkGame);
	/** Copies the research and availability of @p player's state when it is of the same side. */
	void CopyFrom(const CPlayer* player);
	/** 1 when research @p number is completed. */
	i32 IsResearchCompleted(i32 number) const { return completedResearch.Contains(number); }
	/**
	 * Enters @p recordId into the array that its table's kind chooses, as research would unlock it (a newer version
	 * replaces the older one); ids of tables the state does not consider are ignored. For cheats and tests.
	 */
	void AddResearched(i32 recordId);

	/** The available version of the chassis table of @p recordId (domains 1, 3, then 2), or -1. */
	i32 FindAvailableChassis(i32 recordId) const;
	/** The available version of the part table of @p recordId (weapons, then other parts), or -1. */
	i32 FindAvailablePart(i32 recordId) const;
	/** The available version of the kind-3 table of @p recordId, or -1. */
	i32 FindAvailableKind3(i32 recordId) const;
	/** The available version of the shield-generator table of @p recordId, or -1. */
	i32 FindAvailableShieldGenerator(i32 recordId) const;

	/** Switches research @p name (found ignoring case) on or off; an unknown name changes nothing. */
	void SetResearchEnabled(const char* name, i32 enable);
	/** Switches building definition @p name on or off on level slot @p level (0..3); unknown names and slots outside
	 * 0..3 change nothing. */
	void SetBuildingEnabled(i32 level, const char* name, i32 enable);

	// ---- Designs (TechnologyDesigns.cpp) ----

	/** Stores @p design unless an equal one is stored; answers the stored design's number. */
	i32 AddDesign(const CUnitDesign& design);
	/** Replaces the stored design of @p design's number: 1 in place (also when none is stored), 2 moved to another
	 * list. */
	i32 UpdateDesign(const CUnitDesign& design);
	/** Moves the design @p number into the deleted design list; an unknown number changes nothing. */
	void DeleteDesign(i32 number);
	/** Puts design @p number directly after design @p anchor of the same list; otherwise nothing changes. */
	void MoveDesignAfter(i32 number, i32 anchor);
	/** The first stored design equal to @p design (military, civil, water), or null. */
	const CUnitDesign* FindEqualDesign(const CUnitDesign& design) const;
	/** FindEqualDesign for an edited design. */
	const CUnitDesign* FindEqualDesignView(const CUnitDesignView& view) const;
	const CUnitDesign* FindMilitaryDesign(i32 number) const;
	const CUnitDesign* FindCivilDesign(i32 number) const;
	const CUnitDesign* FindWaterDesign(i32 number) const;
	/** The design @p number of the military, civil or water list, or null. */
	const CUnitDesign* FindDesignAnyList(i32 number) const;
	/** Empties @p ids and appends every available weapon, then other part, whose mount mask fits @p slotMask. */
	void ListPartsForSlot(i32 slotMask, CDynArray<i32>& ids) const;
	/**
	 * 1 when every definition of @p design is available to this state at the version it names or newer: the
	 * chassis, the shield level, each part and sub-part, and each part fits its slot and each sub-part its part.
	 * Designs that arrive from peers are checked with it.
	 */
	i32 IsDesignAvailable(const CUnitDesign& design) const;

	/** Stores @p design as a new design (number, default name, flags, totals, front of its list); answers the
	 * number. */
	i32 StoreNewDesign(const CUnitDesign& design);

	// ---- Persistence ----

	/** Writes the state (the owner as an object reference, so @p stream must be an object archive). */
	[[nodiscard]] int Save(CStream& stream) override;
	/** Reads the state. Definitions are read by name; unknown names and research numbers outside the research
	 * array are dropped, and a damaged part marks the stream as bad (status 2). */
	[[nodiscard]] int Load(CStream& stream) override;

	CPlayer* owner = nullptr; ///< set by Rebuild; not counted
	i32 side = 0;             ///< the owner's side 1..3
	CSortedIdArray completedResearch;
	CSortedIdArray availableResearch;  ///< research that may be started now
	CSortedIdArray heldBackResearch;   ///< requirements met but switched off
	CSortedIdArray disabledResearch;   ///< switched off (once per switch)
	CSortedIdArray availableBuildings; ///< newest unlocked version of every building; template of the level arrays
	i32 levelPresent[eLevelSlots] = {};
	CSortedIdArray levelAvailableBuildings[eLevelSlots];
	CSortedIdArray levelHeldBackBuildings[eLevelSlots];
	CSortedIdArray levelDisabledBuildings[eLevelSlots];
	CSortedIdArray availableRecords[eRecordsCount];
	i32 nextDesignNumber = 0;
	CUnitDesignArray militaryDesigns;
	CUnitDesignArray civilDesigns;
	CUnitDesignArray waterDesigns;
	CUnitDesignArray deletedDesigns;

private:
	bool ConsidersTable(i32 table) const;
	void MakeResearchAvailable(i32 number);
	void CompleteResearch(i32 number);
	void UnlockRecords(i32 number);
	void UnlockRecord(i32 recordId, i32 kind);
	void UpgradeDesigns(CUnitDesignArray& list, i32 recordId, i32 kind);
	CUnitDesignArray* ListOfFlags(i32 flags);
	CUnitDesignArray* FindListOf(i32 number, i32& index);
};

/** The element of @p ids of the same table as @p recordId, or -1 (ids sorted ascending). */
i32 FindSameTable(const CSortedIdArray& ids, i32 recordId);
/** Build time and price totals of @p design from its definitions; nothing without a chassis. */
void ComputeDesignTotals(CUnitDesign& design);
/** The flags (domain bit and category) of @p design. */
i32 ComputeDesignFlags(const CUnitDesign& design);
/** The default name of @p design: the chassis' translated name and, with a part in slot 0, its short name. */
CCountedString MakeDesignName(const CUnitDesign& design);
/** 1 land, 2 water, 3 flying: 1 unless the definition's class is a moving-unit class (mask 0xc00101); then by the
 * chassis bits ((word 38 >> 3) & 7): 2 gives 2, 3 to 5 give 3, others 1. */
i32 GetMovementDomain(i32 definitionId);
