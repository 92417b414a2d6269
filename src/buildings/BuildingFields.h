/** @file
 * `CBuildingFields`: what a building keeps, the fields in the order of its save record, with the definition words and
 * work routines those fields are read by. `CBuilding` (buildings/Building.h) adds the behaviour on top; code that
 * reads only a building's state may include this header alone.
 */
#pragma once

#include "base/RefCounted.h"
#include "buildings/BuildingTypes.h"
#include "platform/Types.h"
#include "world/Active.h"
#include "world/PointArray.h"

#include <vector>

class CBuilding;

/**
 * The state of a building: every field of the save record and the constants that name its words and routines. Only
 * `CBuilding` derives from it; the fields are the building's own (it reads and writes them in BuildingRecord.cpp).
 */
class CBuildingFields : public CActive
{
public:
	/** Definition words read by the building code (values 31 to 81 of the building record). */
	enum : i32
	{
		eWordCost = 4,
		eWordBuildTime = 5,
		eWordBuildingKind = 31,
		eWordPowerDemand = 32,
		eWordRenderKind = 33,
		eWordFirstPartDefinition = 35, ///< the four part definitions at 35, 37, 39 and 41 (names at 34 ... 40)
		eWordEffectDefinition = 43,
		eWordMaxModules = 44,       ///< most modules the building takes
		eWordModuleDefinition = 46, ///< definition of the module the building takes (the reference of word 45); -1 none
		eWordMissileRecord = 48,
		eWordLifterDefinition = 50, ///< the aircraft that delivers the building
		eWordDustDefinition = 52,
		eWordRatedPower = 53,
		eWordCarrierDefinition = 55, ///< modules: the object that builds them; -1 none
		eWordConsumerRange = 56,
		eWordSourceRange = 57,
		eWordAccumulatorCapacity = 58,
		eWordExtractionInterval = 59,
		eWordFoundationTerrain = 60,
		eWordEntranceFlags = 61, ///< mask 0x31: mines, refineries and transport bases have loading places 20 and 21
		eWordFacingFlags = 62,   ///< carriers of modules
		eWordDestruction = 64,
		eWordStoreCapacity = 66,
		eWordLaunchRecord = 68, ///< the resource aircraft of a launch base or a store
		eWordRemains = 70,
		eWordLaunchPrice = 36, ///< in the resource aircraft's definition
		eWordSupplyPrice = 4,  ///< in an ammunition, mine or missile definition: money per unit
		eWordSupplyLoad = 5,   ///< in an ammunition, mine or missile definition: supplier capacity per unit
		/// ticks a refinery (kinds 10, 30) takes for one load: a plain number of the kinds' own (domes read the
		/// value as their opening frames); values 63 and 64 are the destruction record's name and id
		eWordRefiningTicks = 78,
		eWordContainerDefinition = 65, ///< the container a mine fills
		eWordDeliveryMode = 77,        ///< launch bases: 1 its own resource aircraft, 2 a container
	};
	/** Words of an object-spawner definition that make a building's destruction record a collapse. */
	enum : i32
	{
		eWordCollapseFlag = 14,    ///< not 0: the building collapses
		eWordCollapseDelay = 15,   ///< ticks before it starts to sink
		eWordCollapseSinking = 16, ///< ticks it sinks
	};

	/** The work routine that the building tick runs for the kind (`tickRoutine`). */
	enum ERoutine : u8
	{
		eRoutineNone,
		eRoutineAccumulator,
		eRoutineProduction,
		eRoutineSupplyCentre,
		eRoutineMine,
		eRoutineRefinery,
		eRoutineTransportBase,
		eRoutineTeleport,
		eRoutineSilo,
		eRoutinePlasmaCannon,
		eRoutineSolarBattery,
		eRoutineWeatherControl,
		eRoutineDome,
		eRoutineLaserWall,
		eRoutineLaunchBase,
		eRoutineMineRefinery,
		eRoutineMineTransportBase,
		eRoutineCarried,
	};

	/** `destructionFlags` bits. */
	enum : u8
	{
		eAutodestruction = 1,
		eChainDestruction = 2,
		eCollapsing = 4,
	};

	// ---- Fields, in the order of the save record ----

	u8 tickRoutine = eRoutineNone; ///< the kind's work routine; not saved
	u8 placingOnCell = 0;          ///< 1 inside PlaceAtCell, which marks the cells itself; not saved
	i32 typeNumber = -1;           ///< number among the owner's buildings of the same definition; -1 none
	i32 buildingKind = 0;          ///< the building kind (`kind`); normally the definition's
	i32 keptKind = 0;              ///< the definition's kind while the kind is 33
	CPosition aimPoint;            ///< where weapons aim
	CRefHolder<CBuilding> powerParent;
	i32 switchedOn = 1; ///< the player's power switch (`powerSwitch`)
	i32 working = 0;
	i32 waitingForPower = 0;
	i32 powerRetryTicks = 0;
	u8 destructionFlags = 0;
	u16 destructionTicks = 0x7fff;
	CRefHolder<CWorldObject> effects[2];
	i32 hasEffects = 0;
	u16 effectVisibility = 0;
	u8 visibilityTicks = 30;
	CRefHolder<CWorldObject> pendingModule; ///< the module, or the object that builds it
	u8 pendingDeliveries = 0;
	CPointArray deliveryCells; ///< cells {x, y, 0} where ordered modules will be set down
	i32 workState = 0;
	CRefHolder<CBuilding> parentBuilding; ///< modules: the building they belong to
	CBuildingArray modules;               ///< connected modules, newest first
	i32 powerOutput = 0;
	i32 sunlightPercent = 0;
	i32 isNetworkRoot = 0;
	CObjectRefArray* networkSources = nullptr;   ///< root only; owned; null until the first source joins
	CObjectRefArray* networkConsumers = nullptr; ///< root only; owned; null until the first consumer joins
	i32 networkProduction = 0;
	i32 networkDemand = 0;
	i32 networkDeficit = 0;
	i32 networkSurplus = 0;
	i32 chargeCapacity = 0;
	i32 chargeRate = 0;
	i32 storedCharge = 0;
	i32 workTicks = 0;
	CValueArray productionQueue;
	i32 currentProduction = -1;
	i32 limitReserved = 0;
	i32 reservedLimitCost = 0;
	i32 productionIndex = -1;
	u8 productionMode = 0;
	CRefHolder<CWorldObject> heldObject;
	CPosition destinationPoint;
	i32 paymentTicks = 0;
	i32 paymentBlocked = 0;
	i32 paymentStep = 0;
	i32 amountPaid = 0;
	i32 amountTotal = 0;
	u8 sideOrAngle = 0;
	i32 transporterMark = 0;
	i32 transporterMarkTick = 0;
	CPosition resourceCell;
	i32 refining = 0;
	i32 refineBatches = 0;
	i32 refineTicks = 0;
	u8 minerMark = 0;
	i32 stock = 0;         ///< stored resources (`storedResources`), or money held for transport
	i32 reservedWord1 = 0; ///< kept as read
	i32 missileDefinition = -1;
	CRefHolder<CWorldObject> missile;
	i32 hasTargetPoint = 0;
	CPosition targetPoint;
	CRefHolder<CWorldObject> domeBuilding;
	CPosition domeCell;
	i32 domeDirection = 0;
	i32 levelGround = 0;
	i32 groundRect[4] = {0, 0, 0, 0};
	i32 stageTicks = 0;
	i32 groundHeight = 0;
	i32 stageValue = 0;
	CObjectRefArray* wallBeams[2] = {nullptr, nullptr}; ///< owned; null when the link has none
	CRefHolder<CBuilding> wallPartners[2];
	i32 beamOn[2] = {0, 0};
	u8 wallLinkFlags = 0;
	CRefHolder<CWorldObject> launchObject;
	i32 resourcesSent = 0;
	i32 launchPrice = 0;
	CRefHolder<CBuilding> linkedBuilding; ///< teleport destination, or the partner of a tunnel entrance
	i32 linkState = 0;
	i32 builtUnderDome = 0;
	u8 supplyMode = 2;
	CObjectRefArray* suppliers = nullptr;     ///< owned; supply centres only
	CObjectRefArray* linkedObjects = nullptr; ///< owned; not saved (their owners link them again)
	i32 supplierCapacity = -1;
	std::vector<SSupplyTarget> supplyTargets[2];
	i32 supplyTargetsGrowBy[2] = {0, 0}; ///< growth steps of the two arrays, kept for the record
	std::vector<SSupplyRequest> supplyRequests;
	i32 supplyRequestsGrowBy = 0;
	i32 listValue = 0; ///< 1 for the transport centre of its level player (`isTransportCenter`)
	u8 weatherSettings[3] = {0, 0, 0};
	u8 headquartersMode = 255;
	i32 reservedWord2 = 0; ///< kept as read

	// ---- The computer player's tag ----

	/** The computer player's tag ((tag kind << 16) | serial), 0 none; given when the building is added to its level
	 * player. It is kept in the record's last reserved word, so that a saved game keeps it. */
	u32 GetAITag() const { return static_cast<u32>(reservedWord2); }
	void SetAITag(u32 tag) { reservedWord2 = static_cast<i32>(tag); }

protected:
	CBuildingFields() = default;
};
