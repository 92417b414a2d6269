/** @file
 * `CScriptedUnit` (class id 0x400101): a unit driven by its own unit script.
 *
 * The unit owns one script instance. A command given to the unit (CActive::GiveCommand, or a queued one that
 * CActive::Update starts) becomes the unit's current command and calls the script's function of that command kind
 * with the arguments that the kind's signature selects; the script steers the unit through its script-visible
 * operations, which leave a command code in the unit's command record for the state machine (StepState,
 * RunCommandCode). The script ends the command itself, or at once by answering 0.
 *
 * Orders come from peers as well: a command that carries an issuing player (CCommand::issuingPlayer 0..15) reaches
 * the unit only when that player owns the unit, checked where it is given and again where it starts.
 *
 * Save record after the active object's: the script instance (SaveScriptInstance), state (i32), current command
 * (object reference), command code, x, y, z, three further words, parameter (u16 each), second target (object
 * reference), countdown (i32).
 *
 * Game thread (and the controller's selection handling on the main thread), under the world semaphore.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

class CCommand;
class CScriptClass;
class CScriptInstance;

/** The request that the unit-script operations leave for the unit's state machine. */
struct CUnitCommandRecord
{
	u16 code = 0; ///< 0 none pending; 1 wait; 2-12 movement; further codes of the subclasses
	u16 x = 0;
	u16 y = 0;
	u16 z = 0;
	u16 words[3] = {};
	u16 parameter = 0;                    ///< wait length of code 1, a further argument of other codes
	CWorldObject* secondTarget = nullptr; ///< counted

	CUnitCommandRecord() = default;
	CUnitCommandRecord(const CUnitCommandRecord&) = delete;
	CUnitCommandRecord& operator=(const CUnitCommandRecord&) = delete;
	/** Releases the second target. */
	~CUnitCommandRecord();
};

/**
 * A unit driven by a unit script. State codes: 0 idle, 1 waiting (countdown), 2-7 the moving unit's movement states,
 * further values of the subclasses. Ownership: the script instance is owned; the current command and the second
 * target are counted references.
 */
class CScriptedUnit : public CActive
{
public:
	/** Node of the class registry (class id 0x400101). */
	static CClassRegistration classRegistration;

	/** Unit-script function rows and events that the unit calls. */
	enum : i32
	{
		eFunctionStart = 3,
		eFunctionStop = 4,
		eEventAttacked = 0,
		eEventAmmoLow = 1,
		eEventAmmoOut = 2,
		eEventTargetFound = 3,
		eEventEndCannonFire = 4,
		eEventHold = 5,
		eEventOwnerChanged = 7,
	};

	/** Object flag bit: the unit stands (SetPushable (0)). */
	static constexpr u32 eFlagStanding = 0x800000;

	CScriptInstance* script = nullptr;  ///< owned; null only before the unit gets its script
	i32 unitState = 0;                  ///< 0 idle, 1 waiting, 2-7 movement states
	CCommand* currentCommand = nullptr; ///< the command the script works on; counted
	u16 commandCode = 0;                ///< pending command code, 0 none
	u16 commandX = 0;                   ///< command point
	u16 commandY = 0;
	u16 commandZ = 0;
	u16 commandWords[3] = {};             ///< carried and saved; no operation sets them
	u16 commandExtra = 0;                 ///< the parameter word (wait length, heading, patience)
	CWorldObject* secondTarget = nullptr; ///< object of the pending code; counted
	i32 countdown = 0;                    ///< ticks left of state 1

	CScriptedUnit() = default;
	/** Destroys the script (clean-up function 0), releases the second target and the current command. */
	~CScriptedUnit() override;

	/** 0x400101. */
	u32 GetTypeId() const override { return 0x400101; }
	/** The active object's record, then the scripted unit's; 0 when the first or the script instance fails. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Gives the unit a script instance of @p scriptClass (the unit as owner); a script it had is stopped and
	 * destroyed once the new one exists. Null, or an instance that cannot be made, keeps what the unit has. */
	void SetScript(CScriptClass* scriptClass) override;
	/** Leaving the world at the last release: the active object's, then the script's stop function (4). The unit is
	 * unknown to scripts by then, so the stop function cannot take a new reference to a unit being deleted. */
	void ClearAttached() override;
	/** The active object's, then the script's start function (3). */
	void AfterCreate() override;
	/** PreUpdate, the active object's update (0 ends here), StepState, one tick of the script; 1. */
	i32 Update(i32 tickFlags) override;
	/** Drops the current command and the pending code, stops the script (function 4), then the active object's. */
	void ReleaseReferences() override;
	/** Drops the current command and the second target when their objects' owners live on @p level, then stops the
	 * script (function 4). */
	void OnLevelRemoved(i32 level) override;
	/** The active object's, then script event 7. */
	void ChangeOwner(CObjectOwner* levelPlayer) override;
	/** Refuses a command whose issuing player does not own the unit (0), else the active object's. */
	i32 GiveCommand(CCommand* command) override;
	/** Ignored while jammed or when the issuing player does not own the unit; else PassCommandToScript. 1. */
	i32 StartCommand(CCommand* command) override;
	/** 1 while a current command is held. */
	i32 IsCommandBusy() override;
	/** One entry per command row of the script (kinds 5-124) whose state text is not empty. */
	void FillCommandPanel(CCommandList& list) override;
	/** The translated state text of command row @p row: 1, or 0 (text untouched) when it is empty. */
	i32 GetCommandName(i32 row, CCountedString& outText) override;

	// ---- Unit-script calls ----

	/** Script function @p n with no argument; 0 without a script. */
	u32 CallFunction(i32 n);
	/** Raises script event @p n with none, one or two arguments; the event's result (0 without one). */
	u32 SendUnitScriptEvent(i32 n);
	u32 SendUnitScriptEvent1(i32 n, i32 a);
	u32 SendUnitScriptEvent2(i32 n, i32 a, CWorldObject* object);

	/** Makes @p command current and calls the script function of its kind (see the file comment). */
	void PassCommandToScript(CCommand* command);
	/** Moves the command queue on after the current command and releases it (the script's EndCommand). */
	void EndCurrentCommand(i32 keep);
	/** 1 when @p command may reach this unit: no issuing player, or the one that owns the unit. */
	i32 AcceptsIssuer(const CCommand* command) const;

	// ---- Command-code layer ----

	void SetUnitCommand(i32 code);
	void SetUnitCommandParam(i32 code, i32 parameter);
	void SetUnitCommandObject(i32 code, CWorldObject* object);
	void SetUnitCommandObjectParam(i32 code, CWorldObject* object, i32 parameter);
	void SetUnitCommandPoint(i32 code, i32 x, i32 y, i32 z);
	void SetUnitCommandPointParam(i32 code, i32 x, i32 y, i32 z, i32 parameter);
	/** RunCommandCode unless the unit waits (state 1), whose code waits for SetUnitStateNotify. */
	void RunCommandCodeIfIdle();
	/** Moves the pending request into @p out (which takes the second target) and clears it here. */
	void TakeUnitCommand(CUnitCommandRecord& out);
	i32 GetUnitCommand() const { return commandCode; }
	i32 HasUnitCommand() const { return commandCode != 0 ? 1 : 0; }
	/** Stores the state code and nothing else. */
	void SetUnitState(i32 state) { unitState = state; }
	/** Stores the state code and, when a command code is pending, runs it at once. */
	void SetUnitStateNotify(i32 state);
	i32 GetUnitState() const { return unitState; }

	// ---- Operations added by the scripted unit ----

	/** First in every Update; nothing here. */
	virtual void PreUpdate();
	/** One tick of the state machine: states 0 and 1 are handled here (1), others are a subclass's (0). */
	virtual i32 StepState();
	/** Runs the pending code: here code 1 (wait) in state 0 or 1; any other code stays pending. */
	virtual void RunCommandCode();
	/** The active object's reference release, then the current command, the code and the second target are dropped,
	 * the light goes automatic and the unit is marked changed. */
	virtual void ClearCommand();
	/** 1: the unit moves again (the standing flag is cleared); 0: it stands. */
	virtual void SetPushable(i32 flag);

	// ---- Script choice ----

	/** Makes the unit run the unit script of @p guid: 1 when it does (already or now), 0 when refused (null GUID, a
	 * script that is not installed or checked in the cache, does not fit the unit, or fails to load); a refused
	 * change keeps the script the unit runs. */
	i32 SetUnitScriptByGuid(const GUID& guid);
	/** SetUnitScriptByGuid. */
	i32 SetScriptByGuid(const GUID& guid) override { return SetUnitScriptByGuid(guid); }
	/** The GUID of the unit script's class; all zero without one. */
	void GetUnitScriptGuid(GUID& out) const;

	// ---- Common unit-script operations ----

	/** Wait: the unit waits @p ticks ticks (code 1). */
	void StartCommand1(i32 ticks) override;
	/** IsWaiting: 1 in state 1. */
	i32 IsMoveState1() override;
	/** EndCommand: the queue moves on (@p keep passed on), the current command is released. */
	void DropCommandTarget(i32 keep) override;
	/** IsCommandCodeTaken: 1 when no code is pending. */
	i32 HasNoCommand() override;
	/** The owner's colour number; 0 without an owner. */
	i32 GetOwnerColourIndex() override;
	/** Non-zero when the cell inside the owner's level is under the owner's fog. */
	i32 IsPointHidden(i32 x, i32 y, i32 level) override;
	/** 1 when a visible surface cell holds resources. */
	i32 HasResourceAt(i32 x, i32 y, i32 level) override;
	/** The resource byte of a visible surface cell. */
	i32 GetResourceAt(i32 x, i32 y, i32 level) override;
	/** 1 when a visible cell holds a marked passive object that the owner has seen. */
	i32 IsUsableObjectAt(i32 x, i32 y, i32 level) override;
	/** The object owner's bit ANDed with the owner's enemy, neutral or shared mask (0 without owners). */
	i32 IsEnemy(CWorldObject* object) override;
	i32 IsNeutral(CWorldObject* object) override;
	i32 IsAlly(CWorldObject* object) override;
	/** CanSee: the object seen by the owner's player in this or the previous period. */
	i32 IsObjectVisible(CWorldObject* object) override;
	/** The playable cell rectangle of the owner's level (inside its border). */
	i32 GetMapLeft() override;
	i32 GetMapTop() override;
	i32 GetMapRight() override;
	i32 GetMapBottom() override;
	/** Octagonal cell distance from the unit's cell to (@p x, @p y). */
	i32 GetDistanceTo(i32 x, i32 y) override;

protected:
	/** Stores @p object as the second target (counted), releasing the one held. */
	void StoreSecondTarget(CWorldObject* object);
	/** Stores @p command as the current command (counted), releasing the one held. */
	void StoreCurrentCommand(CCommand* command);
	/** Stops and frees the script instance (function 4 first when @p stop). */
	void DestroyScript(i32 stop);
	/** The owner's level map, or null. */
	class CLevelMap* OwnerLevelMap() const;
	/** 1 when cell (@p x, @p y, @p level) lies inside the owner's level and is not under the owner's fog. */
	i32 IsCellOpenToOwner(i32 x, i32 y, i32 level);
};
