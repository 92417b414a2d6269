/** @file
 * `CProductionPlanner` (class id 0x1004): a player's best unit designs per role, its research candidates and the
 * research choice of computer players.
 */
#pragma once

#include "game/ComputerPlayer.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

#include <vector>

class CPlayer;
class CRecordIo;
class CUnitDesign;
class CWorldObject;

/** A weapon the player's side can research or has. Words as the record's weapon values give them. */
struct CWeaponCandidate
{
	i32 Record = -1;
	u32 Cost = 0;
	u32 ShotRate = 0;
	u32 SustainedRate = 0;
	u32 BurstValue = 0;
	u32 WeaponKind = 0;
	u32 FireValue = 0;
	u32 Time = 0;
	u32 MountMask = 0;
	u32 AmmoMask = 0;
};

struct CAmmunitionCandidate
{
	i32 Record = -1;
	u32 Cost = 0;
	u32 Type = 0; ///< the weapon kind it fits
	u32 Hit = 0;
	u32 Fire = 0;
	u32 Time = 0;
};

struct CChassisCandidate
{
	i32 Record = -1;
	u32 Cost = 0;
	u32 Time = 0;
	u32 ChassisFlags = 0;
	u32 Extra = 0;
	u32 MountMask0 = 0;
	u32 MountMask1 = 0;
	u32 HitPoints = 0;
	u32 Armour = 0;
};

struct CEquipmentCandidate
{
	i32 Record = -1;
	u32 Cost = 0;
	u32 Time = 0;
	u32 EquipmentKind = 0; ///< 0 repair, 1 container; the capability bits for special equipment
	u32 MountMask = 0;
	u32 Word64 = 0;
};

/** Shields and upgrades. */
struct CShortCandidate
{
	i32 Record = -1;
	u32 Cost = 0;
	u32 Time = 0;
};

/**
 * The production planner of one player: 14 best-design slots (builders, miners, transporters, repairers, sappers,
 * special-equipment carriers, ground and air combat units) kept as design numbers of the player's technology state,
 * the research candidates of the player's side with their remaining cost and time, the research choice, the best part
 * for a refit, and the answer to alliance offers.
 *
 * Ownership: held by its player as a counted shared object (the player is not counted back); owns its candidate
 * lists. Game thread only.
 */
class CProductionPlanner : public CPlayerPlanner
{
public:
	/** Node of the class registry (class id 0x1004). */
	static CClassRegistration classRegistration;

	static constexpr i32 eSlots = 14;
	/** Cost at and above which research is out of reach. */
	static constexpr u32 eUnreachable = 0x10000;

	/** The empty planner of a loaded game. */
	CProductionPlanner() = default;
	explicit CProductionPlanner(CPlayer* owner) : Owner(owner) {}

	/** 0x1004. */
	u32 GetTypeId() const override { return 0x1004; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/** The end of the owner's tick: rebuilds the candidates and computes the first slots when they wait; 1. */
	i32 Update(u32 tickFlags) override;

	/** Slot @p slot's design number; with @p recompute the slot is computed again first (not slots 9 and 10). */
	i32 GetBestDesign(i32 slot, i32 recompute);
	/** Recomputes slots 0..13. */
	void RecomputeBestDesigns();
	/** Computer-controlled owner: recomputes the slots and chooses research. */
	void RefreshBestDesigns() override;
	/** Starts up to one research entry per stage (weapons, ammunition, chassis, other). */
	void ChooseResearch();
	/** The best weapon and ammunition for equipment slot @p slot of @p object; -1 each when none. */
	void SelectBestPart(CWorldObject* object, i32 slot, i32& weapon, i32& ammunition);
	/** 1 when player @p player's alliance offer is accepted. */
	i32 AcceptsAllianceFrom(i32 player) const override;

	/** Empties and refills the candidate lists. */
	void RebuildCandidates();
	/** Money still to research for @p recordId (0 available now, eUnreachable or more out of reach); @p time grows. */
	u32 RequirementCost(i32 recordId, u32& time) const;
	/** The cost of research @p number with its open prerequisites; @p time grows. */
	u32 ResearchCost(i32 number, u32& time) const;
	/** The first open research on the way to @p number; -1 completed, -2 a prerequisite names itself. */
	i32 FirstOpenResearch(i32 number) const;
	/** The research to start for @p recordId, or -1 / -2. */
	i32 NextResearchFor(i32 recordId) const;
	/**
	 * The index in the available weapons of the best one for @p mask with @p spread, or -1; @p score the score. An
	 * anti-air weapon's value counts @p antiAirPercent percent.
	 */
	i32 ChooseBestWeapon(i32 mask, u32& score, i32 spread, u32 antiAirPercent = 100) const;

	// Fields, in declaration order.

	CPlayer* Owner = nullptr; ///< not counted
	u32 Flags = 3;
	i32 BestDesign[eSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
	std::vector<CWeaponCandidate> WeaponCandidates;
	std::vector<CAmmunitionCandidate> AmmunitionCandidates;
	std::vector<CChassisCandidate> ChassisCandidates;
	std::vector<CEquipmentCandidate> EquipmentCandidates;
	std::vector<CEquipmentCandidate> SpecialEquipmentCandidates;
	std::vector<CShortCandidate> ShieldCandidates;
	std::vector<CShortCandidate> UpgradeCandidates;
	u32 ResearchCategories = 0xFFFFFFFF;
	/** Starts the research that leads to the building of definition @p recordId when the research queue is empty and
	 * the building needs some: 1 when it started one. */
	i32 ResearchForBuilding(i32 recordId);
	/** Queues the research that leads to the building of definition @p recordId behind the projects already queued
	 * (once: a project queued already is not queued again): 1 when the building still needs research. */
	i32 QueueResearchForBuilding(i32 recordId);
	/** Grow steps of the seven lists, kept as read. */
	i32 growSteps[7] = {};
	/** Set by the computer player while its enemy lies beyond water that its land units cannot cross: the main
	 * platoons' design (slot 8) then takes a chassis that drives on water, where the player has one. Not saved: the
	 * computer player sets it again every 200 ticks. */
	bool WaterCrossing = false;

private:
	/** Stores @p design in @p slot by the slot rule (an equal design keeps its number). */
	void StoreDesign(i32 slot, const CUnitDesign& design);
	/** The combat design of slot 8, 11 or 13. */
	void MakeCombatDesign(i32 slot);
	/** The single-purpose design of a slot of 0..7 or 12. */
	void MakeSimpleDesign(i32 slot);
	/** The greatest Hit of available ammunition of weapon kind @p kind. */
	u32 BestAvailableHit(u32 kind) const;
	/** Research @p number's cost, with the prerequisite walk guarded by @p path. */
	u32 ResearchCostOnPath(i32 number, u32& time, std::vector<i32>& path) const;
	i32 FirstOpenOnPath(i32 number, std::vector<i32>& path) const;
	/** Starts the research that leads to @p recordId. */
	void StartResearchFor(i32 recordId);
};

/** The weapon values of weapon record @p recordId: burst value, shot rate and sustained rate; 0 when the record's
 * values would divide by zero. */
void ComputeWeaponValues(i32 recordId, u32& burst, u32& shotRate, u32& sustainedRate);
