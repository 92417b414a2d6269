/** @file
 * Predefined designs: the per-race store of design templates that the player profile keeps, and
 * `CUnitDesignList`, the game controller's list of templates waiting until the local player's technology can build
 * them.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/UnitDesign.h"

class CTechnologyState;

/**
 * The predefined-design store, one array per race 1..3 (index race - 1). A template has design number -1, flags
 * and totals 0 and every record id reduced to its table (version bits 0). Emptied, filled and written with the
 * player profile; main thread or game thread under the world semaphore.
 */
extern CUnitDesignArray PredefinedDesigns[3];

/**
 * Equality of templates: chassis, parts and sub-parts by table only (-1 equal only to -1), shield level and script
 * GUID exactly, names as exact texts of equal length.
 */
bool PredefinedDesignEquals(const CUnitDesign& a, const CUnitDesign& b);
/** Removes the template of race @p race equal to @p design, or appends a template made from it. Races outside
 * 1..3 change nothing. */
void TogglePredefinedDesign(i32 race, const CUnitDesign& design);
/** 1 when the store of race @p race holds a template equal to @p design. */
i32 IsPredefinedDesign(i32 race, const CUnitDesign& design);

/**
 * The templates of the local player's race that wait to be handed over as designs. Handing over goes through
 * @p add, the controller's way of adding a design to the local player (an order, locally or over the network).
 *
 * Stored form: four i32 (filled, handed over, enabled, race); the templates are not stored but taken again from the
 * store of the race when the list is read.
 */
class CUnitDesignList : public CSerializable
{
public:
	/** The controller's way of asking for a design to be added to the local player. */
	typedef void (*AddDesignFn)(void* context, const CUnitDesign& design);

	/** Stores @p newEnabled and @p newRace, sets the filled flag and copies the store's templates of the race. */
	void FillFromProfile(i32 newRace, i32 newEnabled);
	i32 IsEnabled() const { return enabled; }
	/** Every template that @p technology can build is handed to @p add and leaves the list; nothing when disabled. */
	void HandOverAvailable(const CTechnologyState& technology, AddDesignFn add, void* context);
	/** After research @p number: the templates that use a definition it made complete and that @p technology can
	 * now build are handed to @p add and leave the list. */
	void OnResearchCompleted(i32 number, const CTechnologyState& technology, AddDesignFn add, void* context);

	/** Turns @p templ into a design of the versions @p technology has; 0 (and @p out undefined) when it cannot. */
	static i32 InstantiateDesign(const CTechnologyState& technology, const CUnitDesign& templ, CUnitDesign& out);

	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	i32 filled = 0;     ///< filled for a race
	i32 handedOver = 0; ///< the first hand-over ran
	i32 enabled = 0;    ///< 0 switches the list off
	i32 race = 0;       ///< 1..3; 0 none
	CUnitDesignArray designs;

private:
	void CopyTemplates();
	/** Hands template @p index over when it can be built; answers 1 when it left the list. */
	i32 HandOver(i32 index, const CTechnologyState& technology, AddDesignFn add, void* context);
};
