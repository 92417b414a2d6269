/** @file
 * `CActive` (class id 0x101): the shared base of units, buildings, aircraft and platoons.
 *
 * The class is one header with its operations implemented by responsibility: world/Active.cpp (fields, lifecycle,
 * save record, per-tick update, lights, owner, disabling, visibility), world/ActiveDamage.cpp (hits, kills and
 * experience), world/ActiveOrders.cpp (commands, queue, platoons, talk), world/ActiveSearch.cpp (area searches),
 * world/ActiveParts.cpp (parts, cargo, purchases, regeneration) and world/ActiveSighting.cpp (fog of war).
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/CommandQueue.h"
#include "world/MapObject.h"
#include "world/Position.h"

class CClickCommandTable;
class CCommand;
class CCommandList;
class CCountedString;
class CLevelMap;
class CPlatoon;
class CSoundPack;
class CStream;
struct GUID;

/** Receives the objects of CActive::VisitObjectsInBlocks. */
class CBlockObjectVisitor
{
public:
	/** @p object is live and of class @p typeId. */
	virtual void Visit(CMapObject& object, u32 typeId) = 0;

protected:
	~CBlockObjectVisitor() = default;
};

/**
 * An object that has an owner and acts. It adds to the map object the owner level-player, platoon membership, four
 * part slots and four cargo slots, a shield, heat against a calorific capacity, an electronics counter that can
 * disable it, experience and kills, an automatic light, a command queue with a pending command, the last attacker,
 * the masks of the sighting rules and timed bonuses.
 *
 * Ownership: parts, cargo, `voicePack`, `lastAttacker`, `pendingCommand` and the queued commands are counted
 * references; `owner` and `platoon` are not. Threading: game thread and main thread, always under the world
 * semaphore.
 */
class CActive : public CMapObject
{
public:
	/** Flags-word bits of active objects (bits 0-3 and 8 are the world object's). */
	enum : u32
	{
		eFlagRegenerating = 0x10,       ///< hit-point regeneration active
		eFlagRegeneratesHP = 0x20,      ///< the definition regenerates hit points
		eFlagElectronicsRecover = 0x40, ///< the electronics recover even from a full counter
		eFlagSelected = 0x80,           ///< selected by the local player
	};

	/** `queueFlags` bits. */
	enum : u32
	{
		eQueueRecording = 0x1,             ///< commands are only stored
		eQueueRecordingWhileRunning = 0x2, ///< commands are stored and the first one starts
		eQueueRunning = 0x4,               ///< the queue drives the object
		eQueueCyclic = 0x8,                ///< the queue starts again after its last entry
	};

	/** `roleFlags` bits. */
	enum : u8
	{
		eRoleArmed = 0x01,
		eRoleRepairer = 0x02,
		eRoleContainerTransporter = 0x04,
		eRoleSupplyTransporter = 0x10,
		eRoleMiner = 0x20,
		eRoleSapper = 0x40,
	};

	/** Definition words read by the active-object code. */
	enum : i32
	{
		eWordHitPoints = 14,
		eWordRegeneration = 15,
		eWordArmour = 16,
		eWordCalorificCapacity = 17,
		eWordDisabledThreshold = 18,
		eWordRecovers = 19,
		eWordSightRange = 21,
		eWordVoicePack = 23,
		eWordShieldTable = 25,
		eWordShieldMaxVersion = 26,
		eWordFirstPartSlot = 27,
		eWordChassis = 38,
	};

	/** Most that the electronics counter holds. */
	static constexpr u16 eMaxElectronics = 1024;

	/** Node of the class registry (class id 0x101). */
	static CClassRegistration classRegistration;

	COwnerLink owner;                     ///< owning level-player; not counted
	CActive* platoon = nullptr;           ///< platoon the object belongs to (its AsPlatoon is not null); not counted
	CWorldObject* parts[4] = {};          ///< part slots 0..3; counted
	CWorldObject* cargo[4] = {};          ///< cargo slots 0..3; counted
	i32 designNumber = -1;                ///< unit design the object was built from
	CSoundPack* voicePack = nullptr;      ///< the object's voice (definition word 23); counted; not saved
	u8 colourIndex = 0;                   ///< player colour index, copied from the owner
	u16 disabledCounter = 0;              ///< electronics damage, 0..1024
	u16 calorificCapacity = 0;            ///< heat the object survives
	u16 temperature = 0;                  ///< current heat
	u16 baseTemperature = 0;              ///< heat the object cools down to
	u8 coolingCountdown = 0;              ///< ticks until the next one-point cooling step
	i32 hasShield = 0;                    ///< a shield generator is fitted
	i32 shieldGenerator = -1;             ///< version index of the fitted generator
	u16 shield = 0;                       ///< current shield points
	u16 maxShield = 0;                    ///< shield points of the fitted generator
	u8 shieldPeriod = 0;                  ///< ticks per regenerated shield point
	i8 shieldCountdown = 0;               ///< countdown to the next shield point; 0 when idle
	i32 upgradeSpending = 0;              ///< money spent on upgrading this object
	u16 kills = 0;                        ///< enemy objects destroyed
	u8 experienceLevel = 0;               ///< 0..8
	u16 visibleToPrevious = 0;            ///< player mask of the previous visibility period
	u16 seenByCurrent = 0;                ///< players whose detection reached the object in this period
	u16 seenByPrevious = 0;               ///< the same for the previous period
	u8 roleFlags = 0;                     ///< eRole bits
	u8 bonusFlags = 0;                    ///< timed bonuses: low nibble this period, high nibble the previous one
	u16 bonusValues = 0;                  ///< nibble 0 experience levels, 1 regeneration multiplier, 2 shield speed
	u8 lightMode = 0;                     ///< 0 automatic, 1 on, 2 off
	u8 parkedChangeFlags = 0;             ///< high nibble of changeFlags parked while disabled
	CWorldObject* lastAttacker = nullptr; ///< last non-allied object that hit this one; counted
	CCommand* pendingCommand = nullptr;   ///< command started by the next Update; counted
	u32 queueFlags = 0;                   ///< eQueue bits
	CCommandQueue commandQueue;           ///< queued commands
	i32 queuePosition = -1;               ///< running entry; -1 idle, -2 waiting for the current command

	CActive();
	/** Releases the queue, the pending command, the last attacker, the voice, cargo 3..0 and parts 3..0. */
	~CActive() override;

	// Operations of the world-object and map-object interfaces that active objects replace.

	u32 GetTypeId() const override { return 0x101; }
	/** Reads the map-object record, then the active-object record (world/Active.cpp); 0 when the map-object record or
	 * the owner fails, or the voice cannot be had again. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the map-object record, then the active-object record. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** Clears the carrier of every part and cargo object and releases them; then the map-object form. */
	void ClearAttached() override;
	/** The map-object initialisation, then the active object's derived values; 0 when the map object fails. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Base temperature from the level's ambient temperature; takes the voice pack. */
	void Setup(i32 variant) override;
	void SetShieldGenerator(i32 version) override;
	void SetDesignNumber(i32 number) override { designNumber = number; }
	i32 GetDesignNumber() override { return designNumber; }
	void ReleaseReferences() override;
	void OnLevelRemoved(i32 level) override;
	void RemoveFromMap(i32 mode) override;
	void TrackMissile(CWorldObject* missile) override;
	void OnUpgraded() override;
	void SetLight(u8 value) override;
	CWorldObject* GetPart(i32 index) override;
	i32 AttachPart(CWorldObject* part, i32 index, i32 asSubPart) override;
	i32 DetachAllParts(i32 index) override;
	i32 DetachPart(CWorldObject* part, i32 index) override;
	void GetPartMountOffset(CWorldObject* part, CPosition& out) override;
	void GetPartMountAngles(CWorldObject* part, u8& first, u8& second) override;
	CWorldObject* GetCargo(i32 index) override;
	i32 AttachCargo(CWorldObject* object, i32 index) override;
	i32 DetachAllCargo(i32 index) override;
	i32 DetachCargo(CWorldObject* object, i32 index) override;
	CObjectOwner* GetObjectOwner() override { return owner.Get(); }
	i32 SetLevelPlayer(CObjectOwner* levelPlayer) override;
	/** The largest of the definition's base range and the parts' ranges, plus the experience sight value. */
	i32 GetSightRange() override;
	/** One game tick (world/Active.cpp); 0 when the object stopped (animation refused, or disabled). */
	i32 Update(i32 tickFlags) override;
	u16 GetVisibilityMask() override { return static_cast<u16>(visibleToPrevious | visibilityMask); }
	/** The map-object maximum raised by the experience level's percentage (raw level, no timed bonus). */
	u16 GetMaxHP() override;
	u16 GetShield() override { return hasShield ? shield : 0; }
	u16 GetMaxShield() override { return hasShield ? maxShield : 0; }
	/** The level, plus a timed experience bonus while one lasts, at most 8. */
	u16 GetExperienceLevel() override;
	u16 GetMaxExperienceLevel() override { return 8; }
	u16 GetTemperature() override { return temperature; }
	u16 GetMaxTemperature() override { return calorificCapacity; }
	u16 GetElectronics() override { return disabledCounter; }
	u16 GetMaxElectronics() override { return eMaxElectronics; }
	u16 GetAmmo() override;
	u16 GetMaxAmmo() override;
	/** A missile hit (world/ActiveDamage.cpp); 1 when the object was destroyed. */
	i32 Hit(CWorldObject* missile, const CPosition& hitPosition, i32 pointIndex, i32 damage, i32 damageFlags,
			i32* absorbed, i32 report) override;
	void OnDestroyed() override;
	void SpawnExplosion() override;
	CWorldObject* SpawnRemains(i32 damage, i32 damageFlags) override;
	CWorldObject* FindObject(i32 kinds, i32 relations, i32 order, i32 destinations, i32 radius) override;
	void FindObjectsInRange(i32 kinds, i32 relations, i32 destinations, i32 radius) override;
	void SortSearchResults() override;
	i32 GetSearchResultCount() override;
	i32 FirstSearchResult() override;
	CWorldObject* NextSearchResult() override;
	void ClearSearchResults() override;
	CWorldObject* FindNearestEnemy(i32 radius) override;
	CWorldObject* FindNearestEnemyOfKinds(i32 kinds, i32 radius) override;
	CWorldObject* FindNearestEnemyTarget(i32 kinds, i32 radius) override;
	/**
	 * Visits every live map object of the blocks within @p radius blocks of this object (the circle, clipped to the
	 * level map) whose player presence shares a bit with @p searchMask and which are not fogged for any player of
	 * @p fogMask on this object's level; dead list entries are dropped on the way. Row by row, in list order.
	 */
	void VisitObjectsInBlocks(i32 radius, u16 searchMask, u16 fogMask, CBlockObjectVisitor& visitor);
	i32 GetColourIndex() override { return colourIndex; }
	CWorldObject* GetLastAttacker() override { return lastAttacker; }
	void ClearLastAttacker() override;
	/** Object talk @p index with the health state (the unit script's talk as well). */
	void PlayTalk(i32 index) override;
	i32 NeedsAmmo() override;
	void RegisterId() override;
	u8 GetRoleFlags() override { return roleFlags; }
	i32 IsSelected() override { return (flags & eFlagSelected) ? 1 : 0; }
	i32 HitBySplash(const CPosition& hitPosition, i32 pointIndex, i32 damage, i32 damageFlags) override;
	i32 HitByLaserWall(i32 damage) override;
	void StepVisibility(i32 fullUpdate) override;
	u16 IsVisibleTo(u16 mask) override { return static_cast<u16>(mask & (visibleToPrevious | visibilityMask)); }
	i32 IsVisibleNowToAll(u16 mask) override { return (visibilityMask & mask) == mask ? 1 : 0; }
	i32 IsSeenBy(u16 mask) override { return (mask & (seenByPrevious | seenByCurrent)) ? 1 : 0; }
	i32 IsSeenOnlyByOthers(u16 mask) override;
	void RevealTo(u16 mask) override;
	void AddVisibility(u16 mask) override { visibilityMask |= mask; }
	void AddSeenBy(u16 mask) override;
	void SetAuraMark() override { bonusFlags |= 0x01; }
	void SetExperienceBonus(i32 n) override;
	void SetRegenerationBonus(i32 n) override;
	void SetShieldBonus(i32 n) override;
	void OnAmbientTemperatureChanged(i32 temperature) override;

	// New operations of active objects, in slot order. The hooks answer 0 or do nothing here; subclasses fill them.

	virtual void PlaceAt(const CPosition& position, i32 newDirection, i32 flag);
	virtual void ExitBuilding(CActive* building, CWorldObject* target);
	virtual void AddToOwnerUnits(i32 kind, i32 flag);
	/** The position, and @p inOutDirection snapped to a multiple of 32. */
	virtual void GetExitPoint(CPosition& out, u8& inOutDirection);
	virtual void GetEntryPoint(CPosition& out, u8& inOutDirection);
	virtual void OnUnitEntered(CActive* unit);
	virtual void OnUnitAtEntrance(CActive* unit);
	virtual void OnUnitLeft(CActive* unit);
	virtual i32 AcceptUnit(CActive* unit);
	/** The position and the direction byte. */
	virtual void GetFiringPosition(CPosition& out, u8& outDirection);
	virtual i32 OnAttacked();
	/** The voice of an attack on the object: the object's own talk 5 (a building has its owner say it). The owner
	 * is set. */
	virtual void PlayAttackedTalk();
	/** 1 while the player's power switch of a building is on; 0 for every other active object. */
	virtual i32 IsSwitchedOn() const { return 0; }
	virtual i32 OnAmmoLow(CWorldObject* weapon);
	virtual i32 OnAmmoOut(CWorldObject* weapon);
	virtual i32 OnWeaponTargetFound(CWorldObject* weapon, CWorldObject* target);
	virtual i32 OnCannonEndFire(CWorldObject* weapon, i32 reason);
	virtual i32 OnTaskTime(i32 ticks);
	/** The owner hands the object to a supply centre; @p arg is not used. */
	virtual void RequestSupply(i32 arg);
	/** Leaves the old platoon (when @p leaveOld) and joins @p newPlatoon; 0 when either refuses. */
	virtual i32 SetPlatoon(CActive* newPlatoon, i32 leaveOld);
	/** Stores the platoon without checks; 1. */
	virtual i32 SetPlatoonField(CActive* newPlatoon);
	/** This object as the platoon it is (units/Platoon.h); null for every other active object. */
	virtual CPlatoon* AsPlatoon() { return nullptr; }
	/** A platoon takes @p unit as a member: 1 joined, 0 refused; every other active object refuses. */
	virtual i32 AddMember(CActive* /*unit*/) { return 0; }
	/** A platoon lets @p unit go (units/Platoon.h); every other active object answers 0. */
	virtual i32 RemoveMember(CActive* /*unit*/, i32 /*force*/, i32 /*markLater*/) { return 0; }
	/** Starts a command; active objects refuse (0). */
	virtual i32 StartCommand(CCommand* command);
	/** Whether the command in progress must end before a queue may start; 0. */
	virtual i32 IsCommandBusy();
	/** Takes an order: acknowledges it and starts or records it (world/ActiveOrders.cpp). */
	virtual i32 GiveCommand(CCommand* command);
	/** Moves the queue on after @p command ended (world/ActiveOrders.cpp). */
	virtual void AdvanceCommandQueue(CCommand* command, i32 keep);
	virtual void GetCommandStates(i32* outTable);
	/** Sum of the fire power of the weapons; -1 without one. */
	virtual i32 GetFirePower();
	/** Largest firing range of the weapons in whole cells; -1 without one. */
	virtual i32 GetFireRange();
	/** The definition of the exchange object of a part slot; -1 (no exchange building). */
	virtual i32 GetExchangeDefinition(i32 partRecord);
	virtual void OnMarksUpdated();
	/** Sets the disabled flag and parks the high nibble of the change flags. */
	virtual void Disable();
	/** Clears the disabled flag, restores the parked change flags and a forced light. */
	virtual void Enable();
	/** Sets or clears the selected flag; with @p talk the object says talk 0. */
	virtual void SetSelected(i32 selected, i32 talk);
	/** Gives the object to @p levelPlayer (world/Active.cpp). */
	virtual void ChangeOwner(CObjectOwner* levelPlayer);
	/** Adds the commands the object offers to @p list (the controller's list for the current selection); nothing. */
	virtual void FillCommandPanel(CCommandList& list);
	/** Puts the name of command row @p row in @p outText (scripted units: their script class's row). This default
	 * leaves the text alone and answers 0. */
	virtual i32 GetCommandName(i32 row, CCountedString& outText);
	/** The command the object works on (not counted); null here. */
	virtual CCommand* GetCurrentCommand();
	/** Writes the click-table rows that the object offers when it is selected; the default writes nothing. */
	virtual void FillClickCommandTable(CClickCommandTable&) {}
	/** The building that let the object out has released it; @p sentOn is 1 when a factory gave it its first order.
	 * Nothing here. */
	virtual void OnLeftBuilding(i32 sentOn);

	// What the players ask of the objects they order and deliver.

	/** A building lifter starts the delivery of building definition @p recordId to cell (@p cellX, @p cellY) facing
	 * @p direction (a multiple of 64), for the host building @p target (null allowed), with @p laserWall handed
	 * through from the order. Answers the lifters now in flight; 0 for every other object (the player then refunds
	 * the order). */
	virtual i32 StartDelivery(i32 /*cellX*/, i32 /*cellY*/, i32 /*direction*/, i32 /*recordId*/,
							  CWorldObject* /*target*/, const i32 /*laserWall*/[4])
	{
		return 0;
	}
	/** A platoon loads the built-in platoon script that @p flag picks and starts it; nothing for every other object. */
	virtual void CreateScript(i32 /*flag*/) {}
	/** A platoon takes @p unit, which leaves its platoon for it (SetPlatoon); 0 for every other object. */
	virtual i32 EnlistUnit(CActive* /*unit*/) { return 0; }
	/** Makes a scripted unit or a platoon run the script of @p guid: 1 when it does, 0 when it refuses and keeps its
	 * own; every other object refuses. */
	virtual i32 SetScriptByGuid(const GUID& /*guid*/) { return 0; }

	// What the buildings ask of the objects they send off and move aside.

	/** A moving unit's goal cell in @p outX, @p outY: 1; 0 for every other active object (the outputs left alone). */
	virtual i32 GetGoalCell(i32& /*outX*/, i32& /*outY*/) const { return 0; }
	/** A resource aircraft that @p building (a building) launches itself takes a container load from it and climbs
	 * from its loading anchor; nothing for every other active object. */
	virtual void StartFromBuilding(CActive* /*building*/) {}
	/** The building that started the resource aircraft lets it go: it climbs away; nothing for every other active
	 * object. */
	virtual void LaunchFromBuilding() {}

	// Non-virtual operations.

	/** Stores the colour index; refreshes the view when the local player sees the object. */
	void SetColourIndex(u8 value);
	CPlatoon* GetPlatoon() const { return platoon ? platoon->AsPlatoon() : nullptr; }
	/** Marks the commands the object offers as changed (flags bit 8). */
	void SetChanged() { flags |= eFlagCommandsChanged; }
	/** 0 automatic, 1 on (unless disabled), 2 off. */
	void SetLightMode(u8 mode);
	u8 GetLightMode() const { return lightMode; }
	/** The light by the hour of the day, or always on in the tunnels. Draws from the game random generator at dawn
	 * and dusk. */
	void UpdateAutoLights();
	/** Update steps 3-7 and 9 alone (switched-off buildings); 0 when the electronics stop it. */
	i32 UpdateStatus(i32 tickFlags);
	/** The sighting pass of the object's level, then OnMarksUpdated. */
	void UpdateMarks();
	/**
	 * The sighting pass is due in this update: on a full tick (the costly flag with the full-tick request) for every
	 * object, else once in every 19 ticks on the tick of the object's phase. The phase follows the block the object
	 * stands in, so that the objects of a level look around spread over the period rather than all on one tick, and a
	 * loaded game keeps every object's phase (a block is saved with its position).
	 */
	bool SightPassDue(i32 tickFlags) const;
	/** The level map of the owner, or null. */
	CLevelMap* GetLevelMap() const;
	/** 2 below a third of the maximum hit points, 1 below two thirds, else 0. */
	i32 GetHealthState();

	// Damage, experience and kills (world/ActiveDamage.cpp).

	/** Counts a kill of @p victim: experience for an enemy, statistics of the owner. */
	void AddKill(CWorldObject* victim);
	/** The experience table's value @p index for the current level. */
	i32 GetExperienceBonus(i32 index);

	// Talk (world/ActiveOrders.cpp).

	void PlayTalkAt(i32 index, const CPosition& at);
	i32 CanReportEvent(i32 index, i32 delayed);
	void ReportEvent(i32 index, const CPosition& at, i32 delayed);
	i32 CanReportNoMoney();
	void ReportNoMoney();
	void ReportResourcesFound(i32 blockX, i32 blockY);
	/** The nearest own building of building kind @p kind, switched-on ones first; not counted. */
	CActive* FindNearestOwnBuilding(i32 kind);
	/** The nearest container within @p radius blocks; counted. */
	CWorldObject* FindNearestContainer(i32 radius);

	// Parts, upgrades and regeneration (world/ActiveParts.cpp).

	i32 FindPartSlot(CWorldObject* part);
	i32 RepairStep(i32 hpAmount, i32 electronicsAmount, i32 hitPointsFirst);
	void ClearElectronics();
	void RetargetPartWeapon(i32 slotCode, CWorldObject* oldTarget, CWorldObject* newTarget);
	i32 HasWeaponPart();
	i32 HasUsableWeapon();
	i32 HasPartExchange();
	i32 ArePartUpgradesAvailable();
	i32 IsChassisUpgradeAvailable();
	i32 IsShieldUpgradeAvailable();
	i32 GetShieldUpgrade();
	i32 UpgradeShield();
	void BuyShieldGenerator(i32 version);
	void ExchangePart(i32 exchangeFlags, i32 slot, i32 firstId, i32 secondId);
	/** The repair vehicle and the container transporter take their tool from the part slots again (after a part
	 * exchange changed them); nothing for every other active object. */
	virtual void FindEquipment() {}
	/** A sapper's mine stock: 1 when it holds fewer mines than it can; 0 for every other active object. */
	virtual i32 IsShortOfMines() { return 0; }
	/** A sapper fills its mine stock up with its mine kind: 1 when it added mines; 0 for every other active
	 * object. */
	virtual i32 RefillMines() { return 0; }
	/** A sapper's capacity less its mine stock, with its mine kind in @p outKind; 0 for every other active object
	 * (@p outKind left alone). */
	virtual i32 GetMissingMines(i32& /*outKind*/) const { return 0; }
	/** A sapper adds @p count mines to its stock; nothing for every other active object. */
	virtual void AddMines(i32 /*mineDefinition*/, i32 /*count*/) {}
	void UpgradeAllWeapons();
	void UpgradeChassis();
	void GetHardpointPosition(CPosition& out, u8& outDirection);
	i32 RegenerateHP();
	i32 RegenerateTemperature();
	i32 RegenerateElectronics();
	i32 RegenerateShield();
	i32 RegenerateAmmo();
	i32 RegenerateAmmoActive();
	i32 RegenerateAmmoInactive();
	i32 UpgradeShieldGenerator(i32 level);

	// Sighting (world/ActiveSighting.cpp).

	void SightSurface();
	void SightTunnels();
	i32 LineOfSightSurface(i32 x0, i32 y0, i32 z0, i32 x1, i32 y1, i32 z1);
	i32 LineOfSightTunnels(i32 x0, i32 y0, i32 x1, i32 y1);
	i32 RevealTunnelBlock(i32 blockX, i32 blockY);
	void CheckResourcesSighted(i32 blockX, i32 blockY, i32 level);

private:
	/** Acquires the voice pack when the definition names one and the owner's player speaks; 0 when that fails. */
	int AcquireVoicePack(bool replace);
	/** The shield step shared by the hits: 1 when the shield stopped the whole damage (@p damage is reduced). */
	i32 ShieldStep(i32& damage, i32 damageFlags, const char* brokenText);
	/** Heats the object by @p amount; 1 when that destroyed it. */
	i32 Heat(i32 amount, const char* text);
	/** Adds to the electronics counter, disabling above the threshold. */
	void DamageElectronics(i32 amount);
	/** Update step 4 to 7 (cooling, electronics, regeneration, shield); 0 when the electronics stop the update. */
	i32 UpdateHeatElectronicsShield(i32 tickFlags, bool regenerationNeedsAmount);
	/** Refills weapons and mines by @p mode (0 all, 1 by supply, 2 self-reloading). */
	i32 RefillAmmo(i32 mode);
	/** Price of a part (word 4 of its record), halved when @p current is a version of it. */
	i32 PartPrice(i32 recordId, CWorldObject* current, bool half);
	/** Replaces the equipment of @p slot at once (the immediate exchange). */
	i32 ExchangeNow(i32 exchangeFlags, i32 slot, i32 firstId, i32 secondId, bool keepAmmo);
	/**
	 * Walks the blocks of a circle search (shared by the area searches): @p visit (candidate, class id, walk key) is
	 * called for each live object of the blocks whose presence shares a bit with @p searchMask. The walk key orders the
	 * candidates as the walk row by row meets them. With @p nearestBound the blocks are taken nearest first and the
	 * walk stops at the first block that cannot hold an object nearer than *@p nearestBound.
	 */
	template <class Visit>
	void WalkSearchBlocks(i32 radius, u16 searchMask, Visit visit, const i32* nearestBound = nullptr);
	/** Examines the objects of a block for the sighting passes. */
	void ExamineBlockObjects(i32 blockX, i32 blockY, bool tunnels, i32 radius, bool night);
};

/**
 * Counts the destruction of @p victim in the statistics of @p owner, by the victim owner's player: a moving unit among
 * the units destroyed, a building among the buildings destroyed (not modules of kinds 20 to 23, kind 27, nor a tunnel
 * entrance on the tunnel level). Nothing without either level player.
 */
void CountDestroyedObject(CObjectOwner* owner, CWorldObject* victim);
