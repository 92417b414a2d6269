/** @file
 * The host-function table: the 1,224 functions that compiled scripts call by index, their gate addresses in the
 * script machine (`ScriptHostTable`), and the program's script machine in which they are registered.
 *
 * A script names a host function by its index; binding patches each call site so that it reaches the gate address
 * of that index (gate base + 16 x index in the machine), and the machine runs the function registered there with
 * the arguments its signature describes, removing all of them from the guest stack. The index of every entry, its
 * signature and its pop count are a binary interface to the compiled scripts and never change.
 *
 * The entries themselves are the game's: it installs them at start-up (SetScriptHostEntries).
 *
 * Threading: the entry list is constant once installed; ScriptHostTable is filled by RegisterScriptTypes at start-up
 * and only read afterwards; the machine is used under the world lock.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"
#include "script/ScriptTypes.h"
#include "script/machine/HostCall.h"
#include "script/machine/ScriptMachine.h"

/** Entries of the host-function table. */
constexpr i32 ScriptHostFunctionCount = 1224;

/** SScriptHostEntry::flags. */
enum EScriptHostFlags : u8
{
	/** Registration flag bit 0: the function takes no target object. */
	eScriptHostStatic = 1,
	/** A lifetime entry (handle built-ins and the no-ops in their place): one argument, no target. */
	eScriptHostLifetime = 2,
	/** A virtual-operation stub that passes the target's sight range as its last argument. */
	eScriptHostSightRange = 4,
};

/** Who gives an entry its behaviour. */
enum EScriptHostOwner : u8
{
	/** The script built-ins: traces, handle lifetime and streaming, the random number. */
	eScriptHostBuiltin,
	/** The shared empty bodies of the map-object interface. */
	eScriptHostEmptyBody,
	/** Unit and platoon code: the virtual-operation stubs and the unit and platoon host functions. */
	eScriptHostUnits,
	/** The campaign controller. */
	eScriptHostCampaign,
	/** The script host API: players, missions, mission and platoon units. */
	eScriptHostScriptApi,
};

/**
 * What a host entry may do, and so which scripts may call it (SScriptHostEntry::rights). Mission, campaign,
 * game-type and computer-player scripts may call every entry; a script that an active object runs (a unit's, a
 * building's or a platoon's, which travel between the players of a network game) only what its owner may.
 */
enum EScriptHostRights : u8
{
	/** Not classified: refused to the scripts of active objects (deny by default). */
	eScriptHostUnclassified,
	/** Reads anything, or holds and drops the script's own references: every script. */
	eScriptHostReads,
	/** Acts on its target (an object or a player): only on the caller's own player and its objects. */
	eScriptHostOwnTarget,
	/** Acts on its target and on the objects it is given: all of them the caller's own. */
	eScriptHostOwnAll,
	/** Changes the rules for every player or makes players: mission, campaign, game-type and computer-player
	 * scripts only. */
	eScriptHostGoverns,
};

/**
 * What a host call costs the calling script, in guest instructions, on top of the call instruction itself: the
 * budget of the tick (ScriptTickBudget) counts them with the script's own instructions, so that a script that only
 * calls the host costs no more time than one that loops. Each price is at least what a call of its kind takes
 * measured against the interpreter's speed (bench/HostileScriptBench.cpp: a guest instruction about 4.5 ns, a
 * question 5 instructions' worth, an order or a name 20 to 40, a search of the sample level 45 and more on a crowded
 * map, a unit made 4,000), and the same on every machine.
 */
enum EScriptHostCost : u8
{
	/** A question: a few host instructions. */
	eScriptHostCostCall,
	/** A search of the map's objects or cells, or a walk over a line or an area of cells. */
	eScriptHostCostSearch,
	/** Makes an object or a player (loads its definition, places it), or starts a mission. */
	eScriptHostCostCreation,
	/** Formats a line and writes it to the script display. */
	eScriptHostCostTrace,
	/** An order or a setter: changes its target (a command started, a name set, a platoon changed). The table's runs
	 * name it as a plain call; a call that may change the game counts as this (ClassifyScriptHostEntries). */
	eScriptHostCostAct,
	eScriptHostCostKinds,
};

/** Guest instructions that one host call of each EScriptHostCost counts. */
constexpr i64 ScriptHostCallCost[eScriptHostCostKinds] = {16, 4000, 5000, 2000, 64};

/** One entry of the host-function table. */
struct SScriptHostEntry
{
	i16 index;
	/** EScriptTypeId of the type whose member list holds the entry. */
	u8 type;
	/** EScriptHostFlags. */
	u8 flags;
	/** EScriptHostOwner. */
	u8 owner;
	/** Letter of the result type (ScriptTypeOfLetter), 0 for none. */
	char result;
	/** Index of the first entry that runs the same function, or -1 when this is the first (or only) one. */
	i16 sameAs;
	/** The name under which the entry reports errors. */
	const char* name;
	/** Letters of the script-visible parameters (ScriptTypeOfLetter); a method's target is not among them. */
	const char* params;
	/**
	 * The machine signature: one letter per 32-bit argument in push order last-first (the target handle first for
	 * a method): i integer, s text, a guest address, h u p m q handles. Its length is the entry's pop count / 4.
	 */
	const char* signature;
	/**
	 * The host code; its context (CHostCall::Context) is this entry. An entry with a text result answers through
	 * ScriptHostTextResult, so the script gets a guest address.
	 */
	ScriptHostFunction function;
	/** EScriptHostRights: which scripts may call the entry (the rights check reads nothing else). */
	u8 rights = eScriptHostUnclassified;
	/** EScriptHostCost: what a call counts against the tick's budget. */
	u8 cost = eScriptHostCostCall;
};

/**
 * Entry @p index (0 .. ScriptHostFunctionCount-1) of the table: of the installed entries, or an absent function (empty
 * name, parameters and signature, no host code) while the game has installed none.
 */
const SScriptHostEntry& GetScriptHostEntry(i32 index);
/**
 * Installs the entries of the table: @p entries holds ScriptHostFunctionCount entries in index order and stays alive
 * while installed (null: none). The game installs its own at start-up (InstallScriptHostEntries); a program machine
 * that exists already registers them at once. Start-up or tests, while no script runs.
 */
void SetScriptHostEntries(const SScriptHostEntry* entries);

/**
 * The host code behind an entry with a text result (result letter 's'): answers the text, or null for the null
 * text. The text needs to stay valid only until the function returns.
 */
typedef const char* (*ScriptHostTextFunction)(CHostCall& call);

/**
 * The call glue of an entry with a text result: runs Function and hands its text to the script as a guest address
 * (CHostCall::ReturnText: a copy in the machine's text-result region, valid until the next text result; 0 for the
 * null text). Such an entry's function is `&ScriptHostTextResult<&HostFunction>`.
 */
template <ScriptHostTextFunction Function>
u32 ScriptHostTextResult(CHostCall& call)
{
	return call.ReturnText(Function(call));
}

/** The host code of entries whose owner's subsystem does not run yet: answers 0 (the owner's default). */
u32 ScriptHostWaiting(CHostCall& call);
/** The same for entries with a text result: answers the null text through the text-result glue. */
u32 ScriptHostWaitingText(CHostCall& call);
/** True when the entry answers through ScriptHostWaiting or ScriptHostWaitingText. */
inline bool IsScriptHostWaiting(const SScriptHostEntry& entry)
{
	return entry.function == &ScriptHostWaiting || entry.function == &ScriptHostWaitingText;
}

/**
 * The host code of entries whose owner lives above the script runtime and installs it at start-up (the campaign
 * controller): runs the function installed for the entry's index, or answers 0 while none is installed.
 */
u32 ScriptHostInstalled(CHostCall& call);
/** Installs @p function for host index @p index (null: answer 0 again); only entries that run ScriptHostInstalled
 * use it. Start-up or tests, while no script runs. */
void SetScriptHostFunction(i32 index, ScriptHostFunction function);

/**
 * The rights of a host call: false when the calling script may not make it (the check reports the refusal). Runs
 * before every entry's function; the script host API installs it at start-up (InstallScriptHostRights).
 */
typedef bool (*ScriptHostRightsCheck)(CHostCall& call, const SScriptHostEntry& entry);
/** Installs @p check (null: every call may run). Start-up or tests, while no script runs. */
void SetScriptHostRightsCheck(ScriptHostRightsCheck check);

/**
 * Reports the host call that runs now with its entry's report line and no arguments ("()"): for code below the
 * host functions (a unit's list that a script may grow) that refuses what the call asked. Nothing outside a host
 * call.
 */
void ReportRunningHostCall();
/** The most cells that scripts may put into one unit's plan (a sapper's mine cells, a builder's job cells): a call
 * that would add to a plan of that many reports itself (ReportRunningHostCall) and adds nothing. */
constexpr i32 MaxScriptPlanCells = 1024;

/** Registers every entry of the table that has host code in @p machine at its index, behind the rights check and
 * with the instruction cost of its kind (tests use machines of their own). */
void RegisterScriptHostFunctions(CScriptMachine& machine);

/**
 * The host-function table: entry i is the gate address of host index i in the script machine. Empty until
 * RegisterScriptTypes fills it in index order; unchanged afterwards.
 */
extern CDynArray<u32> ScriptHostTable;

/** Empties ScriptHostTable so that registration can run again (tests only). */
void ClearScriptHostTable();

/**
 * The program's script machine, created on first use with every host function registered and its error lines
 * going to the script display (ScriptBuiltins.h). It lives until program exit.
 */
CScriptMachine& GetScriptMachine();
/** Replaces the program's script machine by a fresh one (tests; no image may still be mapped in the old one). */
void ResetScriptMachine();
