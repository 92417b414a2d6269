/** @file
 * `CMissionScript` (class id 0x2004): the host of a level's mission script, and the table of the mission objects of
 * the four level slots through which scripts name them.
 *
 * The mission object runs the script instance of its level's mission, is the target of every mission host function
 * and keeps what those functions leave: the goals, the briefing texts, the mission result, the end-mission and goals
 * button switches and eight timer periods. Each level tick it ticks the script and sends the timer events that are
 * due; the rest of the game sends it the other mission events.
 *
 * Threading: game thread inside a tick; the interface reads goals, briefings and buttons under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "base/RefSerializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

#include <vector>

class CLevelMap;
class CLevelPlayer;
class CPlayer;
class CRecordIo;
class CScriptInstance;
class CWorldObject;

/** One mission goal. */
struct SMissionGoal
{
	/** The translated goal text; empty for a goal made by reading it. */
	CCountedString text;
	/** 0, 1 or 2: the goals page shows 1 and 2 with two different marks, 0 with none. */
	i32 state = 0;
	/** Non-zero: the goal is listed on the goals page. */
	i32 enabled = 0;
};

/** The host of one level's mission script. */
class CMissionScript : public CRefSerializable
{
public:
	/** Node of the class registry (class id 0x2004). */
	static CClassRegistration classRegistration;

	/** ButtonFlags bits. */
	enum : u32
	{
		eButtonEndMission = 1,
		eButtonGoals = 2,
	};
	/** Timer events. */
	static constexpr i32 eTimerCount = 8;
	/** A timer period that never comes due. */
	static constexpr i32 eTimerNever = 0x7FFFFFFF;
	/** Script events besides the timers. */
	enum : i32
	{
		eEventArtefactPicked = 10,
		eEventUnitRemoved = 11,
		eEventBuildingRemoved = 12,
		eEventMissionEnd = 13,
		eEventUserFirst = 14,
	};
	/**
	 * Highest goal number a script may name: a goal read or written creates every goal below it, so a hostile index
	 * would otherwise allocate without bound. Beyond it the goal functions refuse with their report.
	 */
	static constexpr i32 eMaxGoal = 1023;

	/** The form the class registry makes while a save is read; Load fills it. */
	CMissionScript() = default;
	/**
	 * The mission object of @p level running @p instance (or none); the instance's owner becomes this object, so the
	 * script's host calls target it. Timers never, result 1, no buttons; the game-wide resource conversion goes back
	 * to 8 units and 250 money per load.
	 */
	CMissionScript(CLevelMap* level, CScriptInstance* instance);
	/** Destroys the instance, releases the object list, the briefings and the goals. */
	~CMissionScript() override;

	/** 0x2004. */
	u32 GetTypeId() const override { return 0x2004; }
	/** Reads the record; 0 when the script instance cannot be read, bad data marked on the stream otherwise. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the record; 0 only when the script instance cannot be written. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** Every player slot null; answers 1. */
	i32 ClearPlayers();
	/** Each player of PlayerTable with a level player on this level's slot fills its slot; answers 1. */
	i32 FillPlayers();
	/** Enters @p player's level player on this level into its slot (nothing for null or a level without slot). */
	void AddPlayer(CPlayer* player);
	/** Clears the slot of @p player's level player on this level. */
	void RemovePlayer(CPlayer* player);

	/** One level tick: the script instance, then each timer due at the level's tick counter, lowest first (no timers
	 * while the level is not in LevelTable). */
	i32 Tick();
	/** Event 10: asks the script whether @p player (0..15) may pick up artefact @p number; 0 without script. */
	i32 OnArtefactPicked(i32 number, i32 player);
	/** Event 11 with the unit's handle. */
	void OnUnitRemoved(CWorldObject* unit);
	/** Event 12 with the building's handle. */
	void OnBuildingRemoved(CWorldObject* building);
	/** Event 13: the mission is ending. */
	void OnMissionEnd();
	/** User event @p k (0..8) as event k + 14 with four values. */
	void SendUserEvent(i32 k, u32 a, u32 b, u32 c, u32 d);

	/**
	 * Goal @p n, made first with every missing goal below it (empty text, state 0, not enabled); null for n below 0
	 * or above eMaxGoal.
	 */
	SMissionGoal* Goal(i32 n);
	/** Pages of briefing a mission may hold: far more than a player reads, few enough for every save. */
	static constexpr size_t MaxBriefings = 256;
	/** Appends @p text to the briefings; false (nothing added) when they hold MaxBriefings pages. */
	bool AddBriefing(const CCountedString& text)
	{
		if (briefings.size() >= MaxBriefings)
		{
			return false;
		}
		briefings.push_back(text);
		return true;
	}
	/** Sets timer @p timer (0..7) to @p period; 0 means never. 0 for a timer outside 0..7 or a negative period. */
	i32 SetTimer(i32 timer, i32 period);
	/** The level slot of the mission's level (0..3), or -1 when it is not in LevelTable or there is none. */
	i32 GetLevelSlot() const;

	CLevelPlayer* players[16] = {};
	CScriptInstance* instance = nullptr;
	CLevelMap* level = nullptr;
	std::vector<SMissionGoal> goals;
	i32 goalsGrowBy = 0;
	std::vector<CCountedString> briefings;
	i32 briefingsGrowBy = 0;
	i32 missionResult = 1;
	u32 buttonFlags = 0;
	/** Counted references; nothing adds to the list, a save may fill it. */
	std::vector<CWorldObject*> objects;
	i32 objectsGrowBy = 0;
	i32 timerPeriods[eTimerCount] = {eTimerNever, eTimerNever, eTimerNever, eTimerNever,
									 eTimerNever, eTimerNever, eTimerNever, eTimerNever};

private:
	/** The record's fields after the instance. */
	void RecordFields(CRecordIo& io);
	void ReleaseObjects();
};

/**
 * The mission object of each level slot (null: none); the table holds one reference to each. Mission handles name
 * them: slot + 1.
 */
extern CMissionScript* MissionScriptTable[4];
/** Puts @p mission (or null) into @p slot, releasing the one there; the table takes over the caller's reference. */
void SetSlotMissionScript(i32 slot, CMissionScript* mission);
/** The mission object of @p slot, or null. */
CMissionScript* GetSlotMissionScript(i32 slot);
/** The mission object of @p level's slot, or null when the level is in no slot or the slot has none. */
CMissionScript* GetLevelMissionScript(const CLevelMap* level);
/** The handle of @p mission (slot + 1), 0 when it is in no slot. */
u32 GetScriptMissionHandle(const CMissionScript* mission);
/**
 * Installs the resolver of mission handles, the mission's answer to script artefacts and its hearing of the players'
 * removed units and buildings (start-up; tests).
 */
void InstallScriptMissionResolver();
/** Shows the briefing dialog on tab @p tab after a script added a briefing page; installed by the in-game dialogs,
 * null shows nothing (a server, a test). */
extern i32 (*ShowBriefingHook)(i32 tab);
