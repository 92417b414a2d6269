/** @file
 * `CScriptInstance`: one running copy of a script class, attached to an owner (a unit, a platoon, a mission, the
 * campaign, a computer player, a game type). The owner creates it, ticks it from its own update, sends it events,
 * calls its class functions, saves and loads it inside its own Save and Load, destroys it and frees it.
 *
 * Layout: one zero-filled allocation: the host fields, then the block that the script machine sees. That block is
 * mapped into the machine of the instance's class as read-write guest memory and holds three 32-bit words, then the
 * variable block that every entry point receives as its first argument:
 * - word -3, owner: the owner's script handle (0 when it has none);
 * - word -2, countdown: signed ticks to sleep before the current state's function runs again;
 * - word -1, class: a non-zero number of the class (the first field of its GUID, 1 when that is 0), 0 without class;
 * - variable word 0: the current state index (written by the script); word 1: set to 200 when the block is made.
 *
 * Class functions used by the runtime itself: 0 clean-up before destruction, 1 streaming of the variables.
 *
 * An instance that is freed while one of its own entry points runs (a script whose host call ends its owner) stays
 * mapped until that call returns, and is freed then.
 *
 * Sandbox: the block is mapped private, so that while an entry point runs only its own block and its class's data
 * block are writable (other scripts' blocks read-only). The references that the script takes through its handle
 * built-ins are its own (CScriptReferences) and go back when the instance is destroyed. The instructions of all entry
 * points are counted against one budget for the game tick (ScriptTickBudget): past it, the call stops with a script
 * error and no entry point runs until the next tick. One call may spend at most ScriptCallBudget of it; a call that
 * runs longer is stopped and reported, and so is its instance, for good. Host calls count with the instructions, each
 * by what its host code costs (EScriptHostCost), and the lines the scripts write are limited per tick
 * (ScriptTickLines).
 *
 * Threading: under the world lock; no lock per instance. Entry points may call host functions that create other
 * instances or call into them.
 */
#pragma once

#include "platform/Types.h"

class CObjectArchive;
class CScriptClass;
class CScriptMachine;
class CScriptReferences;
class CSerializable;

/** Class-function rows that the runtime calls itself. */
enum : i32
{
	eScriptFunctionCleanUp = 0,
	eScriptFunctionStream = 1,
};

/** Words before the variable block in guest memory (owner, countdown, class). */
constexpr u32 ScriptInstanceHeaderWords = 3;
/** The value of variable word 1 in every new block. */
constexpr u32 ScriptInstanceWord1 = 200;

/**
 * Guest instructions that all scripts together may run in one game tick, host calls counted at their price
 * (ScriptHostCallCost). A state function runs a few hundred instructions; 2,000 instances running 500 each in every
 * tick stay below it, and the sample data set's games use at most a sixth of it (their busiest tick places a
 * mission's start units). Spent, it costs about 4 ms of one core on a 2 GHz machine, whatever mix of loops and host
 * calls spends it (bench/HostileScriptBench.cpp): hostile scripts slow a tick down by that much at most, and cannot
 * stall the game. Counted in instructions, never in time, so that every machine stops a script at the same place.
 */
constexpr i64 ScriptTickBudget = 1000000;
/**
 * The most one entry call (with the calls nested in it) may run: a quarter of the tick's budget, so that one looping
 * script cannot take the tick from the others. A call that runs over it is stopped and reported, and its instance
 * is stopped for good (ScriptStoppedCountdown): it runs no entry point any more.
 */
constexpr i64 ScriptCallBudget = ScriptTickBudget / 4;
/**
 * Lines that the scripts may write to the script display in one game tick, traces and error reports together: all
 * scripts together, and each instance on its own. Past them a line is dropped (its call still counts against the
 * budget), so that a script that traces in a loop neither floods the display nor fills a log. Lines written outside
 * any instance's entry call (the host's own reports) are not counted.
 */
constexpr u32 ScriptTickLines = 64;
constexpr u32 ScriptInstanceTickLines = 8;
/** The countdown of an instance that was stopped for running too long; it never counts down. */
constexpr i32 ScriptStoppedCountdown = static_cast<i32>(0x80000000u);

/** One running script: plain data in zero-filled memory, made by CreateScriptInstance or AllocScriptInstance and
 * freed by FreeScriptInstance (never constructed, copied or deleted directly). */
class CScriptInstance
{
public:
	/** The owning object, or null; not owned. */
	CSerializable* owner;
	/** Class-reference holder: owns one reference to the class, or null. */
	CScriptClass* scriptClass;
	/** The machine the block is mapped in (the class's), or null while unmapped. */
	CScriptMachine* machine;
	/** Guest address of the owner word; the variable block starts 12 bytes later. 0 while unmapped. */
	u32 address;
	/** Bytes of the variable block. */
	u32 variableSize;
	/** Entry points of this instance that are running now. */
	u32 running;
	/** The references that the script took through its handle built-ins; null until it takes the first. */
	CScriptReferences* references;
	/** Adds and drops refused in the current entry call (only the first is reported). */
	u32 refusals;
	/** FreeScriptInstance was called while an entry point ran: free when it returns. */
	bool freePending;
	/** The game tick (its serial since start-up) of the lines counted in lines. */
	u32 lineTick;
	/** Display lines (traces and error reports) the instance wrote in that tick. */
	u32 lines;

	/** The three header words followed by the variable block (host view of the guest block). */
	u32* Words() { return reinterpret_cast<u32*>(this + 1); }
	const u32* Words() const { return reinterpret_cast<const u32*>(this + 1); }
	/** The variable block. */
	u32* Variables() { return Words() + ScriptInstanceHeaderWords; }
	const u32* Variables() const { return Words() + ScriptInstanceHeaderWords; }
	/** The countdown word. */
	i32 GetCountdown() const { return static_cast<i32>(Words()[1]); }
	void SetCountdown(i32 value) { Words()[1] = static_cast<u32>(value); }
	/** The current state index (variable word 0). */
	u32 GetStateIndex() const { return Variables()[0]; }
	/** Guest address of the variable block (0 while unmapped). */
	u32 GetVariablesAddress() const { return address ? address + 4 * ScriptInstanceHeaderWords : 0; }
};
static_assert(sizeof(CScriptInstance) % 8 == 0, "the guest block after the host fields stays aligned");

/**
 * A new instance of @p scriptClass for @p owner: countdown 0, one reference to the class added, variables zero except
 * word 1 (200). Null when the class is null or not relocated, or the machine has no room for the block.
 */
[[nodiscard]] CScriptInstance* CreateScriptInstance(CScriptClass* scriptClass, CSerializable* owner);
/** A block of @p variableSize bytes (at least 8) with null owner and class, not yet mapped; null for a size above
 * the largest variable block. Used by the loader. */
[[nodiscard]] CScriptInstance* AllocScriptInstance(u32 variableSize);
/** Calls class function 0, then releases the references the script still holds and the class reference, and sets
 * the class to null. Null does nothing. */
void DestroyScriptInstance(CScriptInstance* instance);
/** Unmaps and frees the block (the class reference must be released already: DestroyScriptInstance). Deferred
 * while an entry point of the instance runs. Null does nothing. */
void FreeScriptInstance(CScriptInstance* instance);

/**
 * Starts a new game tick for the scripts: the tick's budget (ScriptTickBudget) is whole again. The game calls it once
 * at the start of each tick, before the owners tick their scripts.
 */
void BeginScriptTick();

/** Game ticks begun since start-up (BeginScriptTick): what a host function counts per tick is keyed by it. */
u32 GetScriptTickSerial();

/** True when the script that runs now may write one more line to the script display in this tick, and counts the
 * line; false when its share or the tick's is spent. Always true outside an instance's entry call. The lines of
 * faults (@p ownShare false: the machine stopped the call) have a tick's share of their own (ScriptTickLines), so
 * that a stopped script is reported even when the scripts spent their lines. */
bool TakeScriptLine(bool ownShare = true);

/** The instance whose entry point runs now in @p machine (the innermost call), or null. */
CScriptInstance* GetRunningScriptInstance(const CScriptMachine& machine);
/** The references that @p instance holds, made on first use; null for null or a destroyed instance (which takes no
 * more references). */
CScriptReferences* GetScriptReferences(CScriptInstance* instance);

/** One game tick: a sleeping instance counts down; otherwise the current state's function runs and its result
 * becomes the countdown (k sleeps k ticks; a negative result counts as 0). A stopped instance does nothing. */
void TickScriptInstance(CScriptInstance* instance);

/**
 * @name Class functions and events
 * Call function row @p n (event @p n) with the variable-block address followed by the arguments; the function's
 * result, or 0 without a call when the row (event) has no function or the index is outside its table.
 */
///@{
u32 CallScriptFunction(CScriptInstance* instance, i32 n);
u32 CallScriptFunction1(CScriptInstance* instance, i32 n, u32 a);
u32 CallScriptFunction3(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c);
u32 CallScriptFunction5(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c, u32 d, u32 e);
u32 CallScriptFunction6(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f);
u32 SendScriptEvent(CScriptInstance* instance, i32 n);
u32 SendScriptEvent1(CScriptInstance* instance, i32 n, u32 a);
u32 SendScriptEvent2(CScriptInstance* instance, i32 n, u32 a, u32 b);
u32 SendScriptEvent3(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c);
u32 SendScriptEvent4(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c, u32 d);
///@}

/**
 * Writes the instance (or a null instance as one zero word): presence word, variable size, class reference (with
 * the class's body at its first occurrence in the archive), countdown, then the script's own variables through
 * class function 1 with @p archive as the current script archive. 1; failures show in the archive's status.
 */
int SaveScriptInstance(CObjectArchive& archive, CScriptInstance* instance);
/**
 * Reads what SaveScriptInstance wrote into @p out (null for a zero presence word, and 1). The block gets the size
 * of the class read (the stored size is not trusted); the owner is @p owner; function 1 reads the variables back.
 * A failed stream or a missing class frees what was made, leaves @p out null, marks the archive failed and
 * answers 0; function 1 is not called then.
 */
[[nodiscard]] int LoadScriptInstance(CObjectArchive& archive, CScriptInstance*& out, CSerializable* owner);
