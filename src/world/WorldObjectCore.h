/** @file
 * The fields of every world object and the first 77 slots of the map-object interface.
 *
 * The interface that every map object shares is one flat list of 287 virtual operations, split over three headers by
 * slot range (slot numbers count from 0 in declaration order; only their order and count matter):
 *
 * | slots | declared in | operations |
 * |---|---|---|
 * | 0-3 | base/Serializable.h | `GetTypeId`, `Load`, `Save`, deleting destructor |
 * | 4-5 | base/SharedObject.h | `SetAttached`, `ClearAttached` |
 * | 6-76 | this header (CWorldObjectCore) | creation, placing, parts and cargo, update, damage, searches |
 * | 77-286 | world/UnitScriptOps.h (CUnitScriptOps) | the 210 unit-script operations |
 *
 * CWorldObject (world/WorldObject.h) is the class that callers hold; CWorldObjectCore and CUnitScriptOps exist only to
 * keep the list readable and are never instantiated alone. Every operation has a harmless default (0, -1, null or
 * nothing) for the classes that do not support it.
 */
#pragma once

#include "base/SharedObject.h"
#include "platform/Types.h"
#include "world/ObjectOwner.h"
#include "world/Position.h"

class CActive;
class CLevelPlayer;
class CModelPart;
using CModel = CModelPart;
class CParameterRecord;
class CScriptClass;
class CSoundPack;
class CWorldObject;

/**
 * Fields and slots 6-76 of the world-object interface. Fields follow the CSharedObject fields (flags word, reference
 * count) in this order; the flags bits the world classes use are listed in world/WorldObject.h.
 */
class CWorldObjectCore : public CSharedObject
{
public:
	/** `ChangeFlags` bits: events (stamped in eventTick) and activities (stamped in activityTick). */
	enum : u8
	{
		eChangeEventMask = 0x0F,
		eChangeActivityMask = 0x30,
	};

	i32 definitionId = -1;                        ///< record id of the definition; -1 none; 0x80000000 cell markers
	const CParameterRecord* definition = nullptr; ///< the record of definitionId; not owned
	CModel* model = nullptr;                      ///< counted model of the definition (GetModel / ReleaseModel)
	CSoundPack* soundPack = nullptr;              ///< counted sound pack of the definition
	u8 changeFlags = 0;                           ///< what the object has just done, for the drawing code
	u32 eventTick = 0;                            ///< game tick of the latest event bit set
	u32 activityTick = 0;                         ///< game tick of the latest activity bit set
	CPosition position;                           ///< map position
	u8 direction = 0;                             ///< heading, 256 steps per turn
	u8 pitch = 0;                                 ///< nose-up tilt, 256 steps per turn
	u8 roll = 0;                                  ///< side tilt, 256 steps per turn
	float scale = 1.0f;                           ///< drawing scale
	CWorldObject* carrier = nullptr;              ///< the object this one is mounted on; not counted
	u8 animation[4] = {0, 0, 0, 0};               ///< counter 0 stepped by Update; 1-3 the subclasses'
	u8 light = 255;                               ///< 0 = lights off
	u8 snowCover = 0; ///< 0 none; laid by the weather, lowered by flight and take-off; high four bits drawn

	/**
	 * 6: sets the object up from definition @p id: attached, the definition and its model and sound pack taken,
	 * position, angles, carrier and animation cleared. 1, or 0 when the definition, the model or the sound pack cannot
	 * be had. Ids with the top bit set (-1, cell markers) look up no definition.
	 */
	[[nodiscard]] virtual int InitFromDefinition(i32 id);
	/** 7: builds fitted equipment and derived values; @p variant -1 for the default. */
	virtual void Setup(i32 variant);
	/** 8: called after creation (scripted units start their unit script). */
	virtual void AfterCreate();
	/** 9: scripted units create their unit-script instance. */
	virtual void SetScript(CScriptClass* scriptClass);
	/** 10 */
	virtual void SetShieldGenerator(i32 versionIndex);
	/** 11 */
	virtual void SetDesignNumber(i32 number);
	/** 12: -1. */
	virtual i32 GetDesignNumber();
	/** 13: places the object at a cell; 0. */
	virtual i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode);
	/** 14: releases every counted reference to other objects, so that reference cycles break before removal. */
	virtual void ReleaseReferences();
	/** 15 */
	virtual void OnLevelRemoved(i32 level);
	/** 16: unless @p mode is 1, ReleaseReferences; mode 0 also clears flags bit 1. */
	virtual void RemoveFromMap(i32 mode);
	/** 17: a missile calls it on the object that launched it. */
	virtual void TrackMissile(CWorldObject* missile);
	/** 18: weapons override it. */
	virtual void RetargetWeapon(CWorldObject* first, CWorldObject* second);
	/** 19: after the definition was replaced by a newer version. */
	virtual void OnUpgraded();
	/** 20: stores `light`. */
	virtual void SetLight(u8 value);
	/** 21: target point @p index; the position. */
	virtual void GetTargetPoint(i32 index, CPosition& out);
	/** 22: the position; answers @p out. */
	virtual CPosition& GetTopPosition(CPosition& out);
	/** 23: the position; 0. */
	virtual i32 GetNearestTargetPoint(const CPosition& from, CPosition& out);
	/** 24: the position; 0. */
	virtual i32 GetNearestEffectPoint(const CPosition& from, CPosition& out);
	/** 25: the carrier's GetLiveObject; null without a carrier. */
	virtual CWorldObject* GetLiveObject();
	/** 26: the carrier's MarkVisited; null without a carrier. */
	virtual CWorldObject* MarkVisited(i32 searchIndex);
	/** 27: null. */
	virtual CWorldObject* GetPart(i32 index);
	/** 28: 0 (refused). */
	virtual i32 AttachPart(CWorldObject* part, i32 index, i32 asSubPart);
	/** 29: 0. */
	virtual i32 DetachAllParts(i32 index);
	/** 30: 0. */
	virtual i32 DetachPart(CWorldObject* part, i32 index);
	/** 31: the offset at which @p part is mounted; nothing. */
	virtual void GetPartMountOffset(CWorldObject* part, CPosition& out);
	/** 32: the mount angles of @p part; nothing. */
	virtual void GetPartMountAngles(CWorldObject* part, u8& first, u8& second);
	/** 33: null. */
	virtual CWorldObject* GetCargo(i32 index);
	/** 34: 0. */
	virtual i32 AttachCargo(CWorldObject* cargo, i32 index);
	/** 35: 0. */
	virtual i32 DetachAllCargo(i32 index);
	/** 36: 0. */
	virtual i32 DetachCargo(CWorldObject* cargo, i32 index);
	/** 37: the owner: the carrier's GetObjectOwner; null without a carrier. */
	virtual CObjectOwner* GetObjectOwner();
	/** 38: the carrier's SetLevelPlayer when there is a carrier; 1. */
	virtual i32 SetLevelPlayer(CObjectOwner* levelPlayer);
	/** The owner's level player (GetObjectOwner), or null. */
	CLevelPlayer* GetLevelPlayer() { return LevelPlayerOf(GetObjectOwner()); }
	/** 39: 0. */
	virtual i32 GetSightRange();
	/** 40: one game tick: steps animation counter 0, wrapping at the model's frame count; 1. */
	virtual i32 Update(i32 tickFlags);
	/** 41: adds @p dx and @p dy to the position and @p turn to the direction (wrapping); 1. */
	virtual i32 MoveBy(i32 dx, i32 dy, i32 turn);
	/** 42: copies the position and the three angles; 1 (map objects keep the cell grid, world/MapObject.h). */
	virtual i32 SetPosition(const CPosition& newPosition, u8 newDirection, u8 newPitch, u8 newRoll, i32 flags);
	/** 43: nothing; no class replaces or calls it. */
	virtual void ReservedNoOp(i32 a, i32 b, i32 c, i32 d);
	/** 44: players that see the object; 0xFFFF (everybody). */
	virtual u16 GetVisibilityMask();
	/** 45: 0. */
	virtual i32 IsFlying();
	/** 46: 0. */
	virtual i32 IsLanded();
	/** 47: word 2 of the definition (the ground mark drawn under the object, 1-13); 0 without a definition. */
	virtual i32 GetGroundMarkKind();
	/** 48-59: current and maximum hit points, shield, experience level, temperature, electronics, ammunition; 0. */
	virtual u16 GetHP();
	virtual u16 GetMaxHP();
	virtual u16 GetShield();
	virtual u16 GetMaxShield();
	virtual u16 GetExperienceLevel();
	virtual u16 GetMaxExperienceLevel();
	virtual u16 GetTemperature();
	virtual u16 GetMaxTemperature();
	virtual u16 GetElectronics();
	virtual u16 GetMaxElectronics();
	virtual u16 GetAmmo();
	virtual u16 GetMaxAmmo();
	/** 60: a hit by @p source; 0, leaving *@p result as it was. */
	virtual i32 Hit(CWorldObject* source, const CPosition& hitPosition, i32 pointIndex, i32 amount, i32 damageFlags,
					i32* result, i32 flag);
	/** 61: nothing. */
	virtual void OnDestroyed();
	/** 62: the end of the object: RemoveFromMap(0), SpawnExplosion, SpawnRemains, with a reference of its own held
	 * throughout (the object may be deleted when it returns). */
	virtual void Destroy(i32 damage, i32 damageFlags);
	/** 63: the definition's explosion (word 11) at the object's world position and its explosion anchor. */
	virtual void SpawnExplosion();
	/** 64: the definition's remains object (word 13), placed where the object is; null when there is none. */
	virtual CWorldObject* SpawnRemains(i32 damage, i32 damageFlags);
	/** 65-66: x and y of the position. */
	virtual u16 GetPositionX();
	virtual u16 GetPositionY();
	/** 67-76: searches (the radius is the caller's sight range); null, nothing or 0. */
	virtual CWorldObject* FindObject(i32 a, i32 b, i32 c, i32 d, i32 radius);
	virtual void FindObjectsInRange(i32 a, i32 b, i32 c, i32 radius);
	virtual void SortSearchResults();
	virtual i32 GetSearchResultCount();
	virtual i32 FirstSearchResult();
	virtual CWorldObject* NextSearchResult();
	virtual void ClearSearchResults();
	virtual CWorldObject* FindNearestEnemy(i32 radius);
	virtual CWorldObject* FindNearestEnemyOfKinds(i32 kinds, i32 radius);
	virtual CWorldObject* FindNearestEnemyTarget(i32 flags, i32 radius);

	// What the world code asks of a missile that hits an object.

	/** The flight type of a missile, which decides what its hit does (1 laser, 3 electric, 12 ion); 0 for every other
	 * object. */
	virtual i32 GetFlightType() const { return 0; }
	/** The object that fired a missile, not counted; null for every other object. */
	virtual CWorldObject* GetShooter() const { return nullptr; }

	// What the world code asks of the remains of a destroyed object.

	/** Throws a piece of debris from @p where with the angles (after InitFromDefinition and SetVisibilityMask);
	 * nothing for every other object. */
	virtual void Throw(const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll);

	// What an active object asks of the weapons among its parts (world/ActiveParts.cpp); every object but a weapon
	// keeps these answers.

	/** 1 when the weapon's rounds are finite: used up by firing and resupplied; 0 for every other object. */
	virtual i32 HasSuppliedAmmo() const { return 0; }
	/** The rounds loaded; 0 for every other object. */
	virtual i32 GetRoundsLoaded() const { return 0; }
	/** The most rounds the weapon holds; 0 for every other object. */
	virtual i32 GetRoundCapacity() const { return 0; }
	/** The ammunition definition loaded; -1 for none and for every other object. */
	virtual i32 GetAmmoDefinition() const { return -1; }
	/** Loads @p count rounds of @p ammoRecordId (objects/Weapon.h); nothing for every other object. */
	virtual void SetAmmo(i32 /*ammoRecordId*/, i32 /*count*/) {}
	/** Damage per second of the weapon; -1 for a weapon without it and for every other object. */
	virtual i32 GetWeaponFirePower() const { return -1; }
	/** The firing range in 1/256 cells; 0 for objects that do not fire. */
	virtual i32 GetFiringRange() { return 0; }
	/** Takes over the rounds loaded and the firing mode of @p previous, the weapon it replaces; nothing when either
	 * object is not a weapon. */
	virtual void TakeOverRounds(CWorldObject* /*previous*/) {}

	// What an active object asks of the object that exchanges one of its parts.

	/** Starts the exchange in part slot @p slot of @p carrier (objects/PartExchange.h): 1, or 0 when refused; every
	 * other object refuses. */
	virtual i32 StartExchange(CActive* /*carrier*/, i32 /*flags*/, i32 /*slot*/, i32 /*firstId*/, i32 /*secondId*/)
	{
		return 0;
	}

	// What a unit design asks of the part in one of its slots.

	/** The definitions a design records for this object as a slot's part: @p part its own, @p subPart that of the
	 * part it carries (-1 without one; every object but an attached part carries none). */
	virtual void GetDesignSlot(i32& part, i32& subPart)
	{
		part = definitionId;
		subPart = -1;
	}

protected:
	CWorldObjectCore() = default;
	/** This object as the CWorldObject it always is. */
	CWorldObject* Self();
	/**
	 * Takes the model and the sound pack that `definition` (set, not null) names, in place of the ones held. 1, or 0
	 * when either cannot be had; a model taken stays taken when the sound pack then fails.
	 */
	[[nodiscard]] int TakeDefinitionResources();
};
