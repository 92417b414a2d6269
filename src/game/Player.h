/** @file
 * `CPlayer` (class id 0x404): one of the 16 players of a game, and the player table.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Guid.h"
#include "base/ObjectArchive.h"
#include "base/Serializable.h"
#include "game/ConstructionOrders.h"
#include "game/TechnologyState.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"

class CCommand;
class CLevelMap;
class CLevelPlayer;
class CObjectOwner;
class CWorldObject;

/** One queued research project of a player. */
struct CResearchListEntry
{
	/** Research entry states. */
	enum : u8
	{
		eWaiting = 0,
		ePaused = 1,
		eInProgress = 2,
	};

	i32 researchNumber = -1; ///< index into the research table
	u8 state = eWaiting;     ///< eWaiting, ePaused or eInProgress
	i32 paid = 0;            ///< money paid so far
	i32 paidPerSlot[4] = {}; ///< money paid by the level-player of each level slot
	i32 cost = 0;            ///< total cost, fixed when queued
	i32 timeLeft = 0;        ///< ticks still to run
	i32 totalTime = 0;       ///< ticks at queueing, after the research factor
	i32 queuePosition = -1;  ///< 1, 2, ... over the entries that are not paused; -1 for a paused entry
};

/** A money transfer from orbit: arrives at the air base in chunks. */
struct COrbitTransfer
{
	i32 amountLeft = 0; ///< money still to arrive
	i32 chunk = 0;      ///< money per arrival (2,000)
	i32 interval = 0;   ///< ticks between arrivals
	i32 countdown = 0;  ///< ticks to the next arrival
};

/**
 * A player of the game: its name, race, relations to the other players, technology, research, military units limit,
 * air transport state and one level-player for each loaded level it is present on, which it owns.
 */
class CPlayer : public CFlaggedSerializable
{
public:
	/** Level slots a player can have a level-player on. */
	static constexpr i32 eLevelSlots = 4;
	/** Script data values and script unit slots. */
	static constexpr i32 eScriptSlots = 20;
	/** Default military units limit, in cost units. */
	static constexpr i32 eDefaultUnitsLimit = 150000;

	/** Node of the class registry (class id 0x404). */
	static CClassRegistration classRegistration;

	/** An empty player: own bit 1 (index 0), no allies, every other player an enemy, a computer player. */
	CPlayer();
	~CPlayer() override;
	CPlayer(const CPlayer&) = delete;
	CPlayer& operator=(const CPlayer&) = delete;

	/** 0x404. */
	u32 GetTypeId() const override { return 0x404; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/**
	 * Sets the player up as the player of @p bit (a single bit 1 << n, n 0..15; any other value is refused with 0):
	 * index, colour, masks as a new player's, race, kind, local flag and name (@p name, or empty). Answers 1.
	 */
	int Setup(u16 bit, i32 race, i32 kind, i32 local, const char* name);

	/** The level-player on the level in @p levelSlot (0..3), or null. */
	CLevelPlayer* GetLevelPlayer(i32 levelSlot) const;
	/** The slot of @p levelPlayer among this player's level-players, or -1 (also for null). */
	i32 SlotOfLevelPlayer(const CLevelPlayer* levelPlayer) const;
	/** 1 when the player has a level-player in @p slot and the campaign lets that level be shown. */
	i32 HasActiveLevelPlayer(i32 slot) const;
	/** The first level-player, in slot order, on a level of role 0 (a mission level), or null. */
	CLevelPlayer* FindRole0LevelPlayer() const;
	/** The first level-player, in slot order, on the player's base level (role 1), or null. */
	CLevelPlayer* FindRole1LevelPlayer() const;
	/** Empties @p out and appends, in slot order, the level-players on other players' base levels (role 2) whose
	 * level is active. */
	void CollectRole2LevelPlayers(CDynArray<CLevelPlayer*>& out) const;
	/** The header GUID of the player's banner texture (zero when none). */
	void SetBannerGuid(const GUID& guid) { bannerGuid = guid; }
	void GetBannerGuid(GUID& guid) const { guid = bannerGuid; }
	/** The player's production planner (made with the player). */
	CSharedObject* GetProductionPlanner() const { return planner; }
	/** Hands the set-up's slot data @p data to the computer player of the level-player in slot 0; nothing when that
	 * level-player or its computer player is missing. */
	void SetComputerPlayerData(i32 data);

	/**
	 * A level entered the level table: the player gets a level-player there with @p role as its level role (0, 1 or
	 * 2; the one it has already keeps its own), and every block of the level is hidden from the player on both fog
	 * planes. Nothing for a level that is not in the table.
	 */
	void AddLevel(CLevelMap* level, i32 role);
	/**
	 * The level in @p level leaves the level table: the player leaves every alliance, and what the player kept of
	 * that level goes (with @p flag 0): the air base there, the transport and working-building entries of its
	 * level-player, the orders it pays for, the in-flight and delivery counts of its slot; the money it paid into
	 * research passes to the player's base-level level-player (role 1) on another level. When the main level goes
	 * (with @p flag 0) its military units no longer count in the units limit, and the level-players of the other
	 * levels and the transporter let go of what stood there. Then the script units on it are released and the
	 * level-player is deleted.
	 */
	void LevelUpdate(CLevelMap* level, i32 flag);

	// Relations (one-sided; nothing when the mask holds the own bit).

	/** Makes the players of @p mask allies. */
	void AddAllies(u16 mask);
	/** Makes the players of @p mask neutral. */
	void AddNeutrals(u16 mask);
	/** Makes the players of @p mask enemies. */
	void AddEnemies(u16 mask);

	/** Both sides become allies with the players of @p mask; nothing when it holds the own bit. */
	void AllyWith(u16 mask);

	// Alliance commands between players of the table (by number; an empty entry or a number outside 0..15 does
	// nothing).

	/** Command 285: @p p breaks off with @p q (both sides enemies when they were allies). */
	static void SetEnemy(i32 p, i32 q);
	/** Command 286: @p p declares @p q neutral. */
	static void SetNeutral(i32 p, i32 q);
	/** Command 287: @p p asks @p q for an alliance; a human gets the request queued. */
	static void RequestAlliance(i32 p, i32 q);
	/** Command 288: @p q answers the request of @p p. */
	static void AnswerAllianceRequest(i32 p, i32 q, i32 accept);
	/**
	 * A peer's alliance order (kind 285..288, its two player bytes and the accept byte) sent by player @p sender:
	 * dropped (0) unless both bytes are 0..15 and the acting player (the first byte, the second for 288) is the
	 * sender. 1 when it was carried out.
	 */
	static int ExecuteAllianceCommand(i32 kind, u8 first, u8 second, u8 accept, i32 sender);
	/** Sets (@p flag 1, queued once) or clears (dequeued) the received request of player @p n. */
	void SetAllianceRequest(i32 n, i32 flag);
	/** The first queued asking player, or -1. */
	i32 GetFirstAllianceRequest() const;

	// Fog (planes 0 surface and 1 tunnels of FogPlane).

	/** Hides the level's blocks from this player on both planes. */
	void HidePlayerLevel(const CLevelMap* level);
	/** Uncovers the level's blocks on @p plane for this player and its allies, refreshing the local view's blocks. */
	void RevealRect(const CLevelMap* level, i32 plane);

	// Military units limit.

	i32 IsMilitaryUnitsLimitEnabled() const { return unitsLimitOn; }
	void EnableMilitaryUnitsLimit(i32 flag) { unitsLimitOn = flag; }
	i32 GetMilitaryUnitsLimit() const { return unitsLimit; }
	void SetMilitaryUnitsLimit(i32 limit) { unitsLimit = limit; }
	/** Limit minus used; 0 when the used count has reached the limit. */
	i32 GetMilitaryUnitsLeft() const { return unitsUsed >= unitsLimit ? 0 : unitsLimit - unitsUsed; }
	void AddMilitaryUnits(i32 cost) { unitsUsed += cost; }
	void RemoveMilitaryUnits(i32 cost) { unitsUsed -= cost; }

	/** Records @p position in the ring of the last three event positions (unless it is the latest one); it stays
	 * for @p ticks ticks. */
	void RecordEventPosition(const CPosition& position, i32 ticks);
	/** The event countdowns: each positive one counts down; one that reaches 0 empties its position. */
	void UpdateEventPositions();

	/** Script data value @p index (0..19), or 0 outside. */
	i32 GetScriptData(i32 index) const;
	/** Stores script data value @p index; ignored outside 0..19. */
	void SetScriptData(i32 index, i32 value);

	/**
	 * The player's tick, in this fixed order (network play and replays depend on it): the starting research on the
	 * first tick, each level-player's tick with its level as the current level, script units that died released,
	 * pending transport aircraft launched, transporters sent to base, construction orders, research, event
	 * countdowns, orbit transfers, the production planner. Answers 1.
	 */
	int Tick(u32 tickFlags);

	// Air transport (game/PlayerAirTransport.cpp). Buildings and aircraft call these through their level-players.

	/** Makes @p building the air base (a counted reference, replacing the earlier one). */
	void SetAirBase(CWorldObject* building);
	/** Releases the air base when it is @p building. */
	void ClearAirBase(CWorldObject* building);
	/** A building with a full store asks for a transport aircraft; a building already waiting or served is not
	 * queued again. */
	void QueueForTransport(CWorldObject* building);
	/** Sends a transport aircraft to @p building, or queues the building while five are under way. 0 without an air
	 * base. */
	i32 RequestTransport(CWorldObject* building);
	/** The first waiting building that is still alive gets its aircraft. */
	void DispatchNextTransport();
	/** @p aircraft landed at @p building; a @p loaded aircraft waits out the flight to the air base's level. */
	void AircraftArrived(CWorldObject* aircraft, CWorldObject* building, i32 loaded);
	/** @p aircraft left the air base after unloading. */
	void AircraftLeft(CWorldObject* aircraft);
	/** @p aircraft unloaded at the air base: the deliveries are counted and the next delivery video may be due. */
	void AircraftUnloaded(CWorldObject* aircraft);
	/** An aircraft of the player left the world (delivery aircraft, transport aircraft, the air base's own aircraft,
	 * the transporter). */
	void OnAircraftRemoved(CWorldObject* aircraft);
	/** A building's transport request was handled: the air base's own aircraft goes out. */
	void TransportRequestDone(CWorldObject* building);
	/** Sends the air base's own aircraft out unless it is out already or there is no air base. */
	void LaunchBaseAircraft();
	/** Makes @p transporter the player's transporter (counted). */
	void SetTransporter(CWorldObject* transporter);
	/** Lists @p transporter to fly back to its base once it is ready. */
	void AddTransporterToBase(CWorldObject* transporter);
	/** 1 when the player's transporter, working for another level-player than @p building's, may be called to it. */
	i32 CanCallTransporter(CWorldObject* building) const;
	/** Calls the transporter to @p building's level (a command of kind 274 with the level's slot, 255 for none). */
	void CallTransporter(CWorldObject* building);
	/** 1 when the transporter is on its way to, or coming down at, @p building (a transport centre). */
	i32 IsTransporterComingFor(CWorldObject* building) const;
	/** Ticks until the transporter arrives at @p building; 0 without a transporter or with a speed of 0. */
	i32 GetTransporterArrivalTime(CWorldObject* building) const;
	/** Ticks of the flight between the levels of @p a and @p b; 0 on one level or for a level not in the table. */
	i32 GetLevelTransferTime(const CLevelPlayer* a, const CLevelPlayer* b) const;
	/** The name of delivery video @p index (0..4) of the player's race, or null. */
	const char* GetDeliveryVideoName(i32 index) const;
	/**
	 * A mission level was cleared (the campaign's tick, for every player): a human player whose main level (slot 0)
	 * holds resources it can still take, and whose production chain there is secure, has the money estimate sent
	 * from orbit to its air base in chunks of 2,000, one every 2,400 / n ticks, where n is the size of its chain by
	 * race (miners and resource bases; container transporters, mines and resource bases; resource bases).
	 */
	void QueueOrbitTransfer();
	/** Queues @p amount to arrive from orbit in chunks of 2,000, one every 2,400 / @p carriers ticks (2,400 for no
	 * carriers). */
	void AddOrbitTransfer(i32 amount, i32 carriers);
	/** The orbit step of the tick: each transfer's countdown; at its end a chunk reaches a working air base. */
	void UpdateOrbitTransfers();
	/** The money still to arrive from orbit. */
	i32 GetMoneySentToOrbit() const;
	/** The money the player's transport aircraft have shipped so far: every load unloaded at the air base. */
	i32 GetMoneyShippedToOrbit() const { return deliveredAmount; }

	// Construction orders (game/ConstructionOrders.cpp).

	/**
	 * A player order of kind 292 (one building) or 293 (a line of buildings) for @p levelPlayer. The order comes from
	 * a peer: it is dropped (0) unless @p levelPlayer is one of this player's, the building definition is one the
	 * player may have, the level byte names a plane, the direction byte is 0..3 and the cells lie on the level. 1
	 * when it was queued.
	 */
	int ExecuteConstructionCommand(CCommand* command, CLevelPlayer* levelPlayer);
	/** A building or builder @p target orders building @p recordId at a cell (direction byte 0..3). */
	void QueueBuildOrder(CWorldObject* target, i32 recordId, i32 cellX, i32 cellY, i32 directionByte);
	/** Player order 294: the last waiting order of slot @p slot for @p recordId goes, refunded when paid. */
	void CancelConstructionOrder(i32 slot, i32 recordId);
	/** A delivery aircraft reports the end of its delivery: the matching delivering order goes. */
	void CancelPlayerOrder(i32 cellX, i32 cellY, i32 levelByte, i32 direction, i32 recordId, CWorldObject* target);
	/** A delivery that did not finish hands its order back: the matching delivering order waits again (still paid,
	 * without delay). Nothing when no delivering order matches. */
	void RequeueBuildOrder(i32 cellX, i32 cellY, i32 levelByte, i32 direction, i32 recordId, CWorldObject* target);
	/** @p n aircraft of @p aircraft's delivery are no longer under way. */
	void ReduceDeliveryCount(CWorldObject* aircraft, i32 n);
	/** The order step of the tick: delays, and every 21st tick a pass that pays and starts deliveries. */
	void UpdateConstructionOrders();
	/** 1 when @p recordId is a building definition of the player's race or of every race. */
	i32 IsBuildingAvailable(i32 recordId) const;

	// Research.

	/** Queues research @p number (once); with working buildings and no current project it starts at once. */
	void StartResearch(i32 number);
	/** Removes research @p number from the queue, refunding what each level slot paid into it. */
	void CancelResearch(i32 number);
	/** Pauses or resumes research @p number. */
	void ToggleResearchPause(i32 number);
	/** Completes research @p number at once, without the queue. */
	void AddResearch(i32 number);

	// Technology and designs (PlayerTechnology.cpp): each forwards to the technology state, then tells the level
	// players.

	/** Stores @p design unless an equal one is stored; answers the stored design's number. */
	i32 AddDesign(const CUnitDesign& design);
	/** Replaces the stored design of @p design's number; answers 1 (in place) or 2 (moved to another list). */
	i32 UpdateDesign(const CUnitDesign& design);
	/** Moves design @p number to the deleted designs. */
	void DeleteDesign(i32 number);
	/** Puts design @p number after design @p anchor of the same list. */
	void MoveDesignAfter(i32 number, i32 anchor);
	/** Takes over @p other's research and availability when it is of the same race. */
	void CopyTechnologyFrom(const CPlayer* other);
	/** Switches research @p researchName on or off for this player. */
	void EnableResearchByName(const char* researchName, i32 flag);
	/** Switches building definition @p definitionName on or off on level slot @p slot. */
	void EnableBuildingOnLevel(i32 slot, const char* definitionName, i32 flag);
	/** Every level player's OnDesignRemoved (@p number, @p other, @p change). */
	void NotifyDesignRemoved(i32 number, i32 other, i32 change);
	/** A research building started working (listed once). */
	void AddWorkingBuilding(CWorldObject* building);
	/** A research building stopped working. */
	void RemoveWorkingBuilding(CWorldObject* building);
	/** The research factor from the working building count; rescales every queued project's times. */
	void UpdateResearchFactor();
	/** Every level player hears that the working research buildings changed. */
	void NotifyWorkingBuildingsChanged();
	/** The research step of the tick: payments every 20 ticks, time while the payments keep up, completion. */
	void UpdateResearch();
	/** @p value x the research factor, truncated. */
	i32 ScaleByResearchFactor(i32 value) const { return static_cast<i32>(static_cast<float>(value) * researchFactor); }
	i32 GetResearchCount() const { return researchList.count; }

	/** Keeps @p unit in script slot @p index (0..19) with a counted reference; ignored for another index or for an
	 * object that is not a live moving unit. */
	void SetScriptUnit(i32 index, CWorldObject* unit);
	/** The unit of script slot @p index, or null; a slot whose unit died is released and cleared on reading. */
	CWorldObject* GetScriptUnit(i32 index);

	/** The player index of the lowest set bit of @p mask; 0 for an empty mask. */
	static i32 PlayerIndexFromMask(u16 mask);

	CLevelPlayer* levelPlayers[eLevelSlots] = {nullptr}; ///< owned; null where the player is absent
	CCountedString name;                                 ///< the player's name
	GUID bannerGuid = {};                                ///< header GUID of the banner texture; zero when none
	i32 race = 0;                                        ///< the side 1..3; compared with a parameter table's race
	u16 ownBit = 1;                                      ///< 1 << number
	i32 number = 0;                                      ///< the player index, 0..15
	i32 colourIndex = 0;                                 ///< equal to the player index
	u16 allyMask = 0;                                    ///< the allies' bits (never the own bit)
	u16 visionMask = 1;                                  ///< own bit and allies' bits: the shared vision
	u16 visionComplement = 0xFFFE;                       ///< ~visionMask: the hidden mask
	u16 neutralMask = 0;                                 ///< neutral players
	u16 enemyMask = 0xFFFE;                              ///< enemy players
	i32 kind = 2;                                        ///< 1 human, 2 computer
	i32 keepFlag = 0;                                    ///< stored by the session's player creation
	i32 localFlag = 0;                                   ///< 1 for the player of this machine
	i32 voice = 0;                                       ///< active objects hold a voice pack only while this is not 0
	CTechnologyState technology;                         ///< what the player has researched
	CSharedObject* planner = nullptr;                    ///< the production planner (counted), when there is one
	i32 technologyRefresh = 1;                           ///< 1 until the first tick entered the starting research
	i32 unitsLimitOn = 1;                                ///< military units limit switch
	i32 unitsLimit = eDefaultUnitsLimit;                 ///< military units limit, in cost units
	i32 unitsUsed = 0;                                   ///< cost units of the player's military units

	// Alliance requests.
	u16 requestsSent = 0;                               ///< players this one asked
	u16 requestsReceived = 0;                           ///< players that asked this one
	CDynArray<i32, CPlainKind<i32, true>> requestQueue; ///< asking player numbers in order of arrival

	// Air transport.
	i32 deliveredAmount = 0;                                                    ///< loads unloaded at the air base
	i32 deliveryCount = 0;                                                      ///< unloadings
	i32 countAtLastVideo = 0;                                                   ///< delivery count at the last video
	i32 nextVideo = 0;                                                          ///< index of the next video
	CWorldObject* airBase = nullptr;                                            ///< counted
	CArchivedObjectArray<CWorldObject>* waitingBuildings = nullptr;             ///< lazy, owned
	CArchivedObjectArray<CWorldObject>* servedBuildings = nullptr;              ///< lazy, owned
	i32 inFlightCount = 0;                                                      ///< transport aircraft under way
	i32 inFlightPerSlot[eLevelSlots] = {};                                      ///< the same per level slot
	i32 launching = 0;                                                          ///< an aircraft leaves the air base
	CArchivedObjectArray<CWorldObject>* pendingAircraft = nullptr;              ///< lazy, owned
	i32 baseAircraftPending = 0;                                                ///< the air base's own aircraft is out
	CDynArray<COrbitTransfer, CPlainKind<COrbitTransfer, true>> orbitTransfers; ///< money transfers under way

	// Construction deliveries.
	CPlayerOrderArray waitingOrders;                     ///< ordered, not yet delivering
	CPlayerOrderArray deliveringOrders;                  ///< delivery under way
	i32 constructionDeliveries = 0;                      ///< delivery aircraft under way
	i32 constructionDeliveriesPerSlot[eLevelSlots] = {}; ///< the same per level slot
	i32 constructionCountdown = 0;                       ///< ticks to the next order pass

	// Research.
	CDynArray<CResearchListEntry> researchList;                     ///< queued projects in queue order
	i32 currentResearch = -1;                                       ///< list index of the project in progress
	CArchivedObjectArray<CWorldObject>* workingBuildings = nullptr; ///< lazy, owned
	i32 workingBuildingCount = 0;                                   ///< entries of that list
	i32 workingPerSlot[eLevelSlots] = {};                           ///< working buildings per level slot
	float researchFactor = 1.0f;                                    ///< time factor from the working buildings
	i32 stepCountdown = 0;                                          ///< ticks to the next payment step
	i32 stalled = 0;                                                ///< a payment step could not be paid in full
	i32 perStepPayment = 0;                                         ///< money paid at each step
	i32 slotOrderToggle = 0;                                        ///< slots charged 0..3 when set, else 3..0

	CWorldObject* transporter = nullptr;                              ///< counted
	CArchivedObjectArray<CWorldObject>* transportersToBase = nullptr; ///< lazy, owned

	CPosition eventPositions[3];                  ///< ring of the last three event positions (z 0xFFFF when empty)
	i32 eventCountdowns[3] = {};                  ///< ticks for which each position stays
	i32 eventRingIndex = 0;                       ///< slot the next position takes
	i32 scriptData[eScriptSlots] = {};            ///< values scripts store
	CWorldObject* scriptUnits[eScriptSlots] = {}; ///< counted

	// What the world objects read of a player and do not save.
	// (kept above: ownBit, allyMask, visionMask, visionComplement, neutralMask, enemyMask, kind, voice, race)

private:
	/** The first level-player, in slot order, whose level role is @p role, or null. */
	CLevelPlayer* FindLevelPlayerOfRole(i32 role) const;
	/** The units limit that @p levelPlayer's military units and its factories' productions held is given back. */
	void ReleaseUnitsLimitOf(CLevelPlayer& levelPlayer);

	/** Index of the first entry that is waiting or in progress, or -1. */
	i32 PickNextResearch() const;
	/** Makes the current entry the one in progress (with working buildings) and sets its per-step payment. */
	void ActivateCurrentResearch();
	/** Queue positions 1, 2, ... over the entries that are not paused; -1 for paused ones. */
	void RenumberResearch();
	/** Completes the current entry. */
	void CompleteCurrentResearch();
	/** Tells every level player that research @p number is completed (counted and announced there). */
	void NotifyResearchCompleted(i32 number);
	/** Charges @p amount for @p entry to the level-players with working buildings; 1 when all of it was charged. */
	int PayResearch(i32 amount, CResearchListEntry& entry);
	/** Index of research @p number in the list, or -1. */
	i32 FindResearch(i32 number) const;
	/** The level slot of @p object's level-player among this player's, or -1. */
	i32 SlotOfObject(CWorldObject* object);
	/** One transport aircraft fewer under way, for the slot of @p aircraft's level-player too. */
	void LowerInFlight(CWorldObject* aircraft);
	/** The tick's launch of loaded aircraft whose flight between levels is over, one at a time. */
	void LaunchPendingAircraft();
	/** The tick's return of transporters that are ready. */
	void SendTransportersToBase();
	/** Hands @p order to a new delivery aircraft; 1 when at least one aircraft took part. */
	int DeliverOrder(const CPlayerOrder& order);
	/** Drops the waiting and delivering orders of @p levelPlayer. */
	void DropOrdersOf(const CLevelPlayer* levelPlayer);

	/** Own-or-allies and hidden masks from the ally mask; copied into every level-player. */
	void UpdateVisionMasks();
};

/** Console switches: every player's current research completes at its next research step (all players; human
 * players only). */
extern i32 InstantResearchAll;
extern i32 InstantResearchHumans;

/** Number of player slots. */
constexpr i32 MaxPlayers = 16;

/** The players by index; null for an absent player. */
extern CPlayer* PlayerTable[MaxPlayers];

/** The level player of player @p number on level slot @p slot, as the world reads its owners; null for a number
 * outside 0..15, an absent player or a slot where it has none. The program installs it as the world's
 * LevelFileOwnerSource. */
CObjectOwner* FindLevelPlayerOwner(i32 number, i32 slot);
