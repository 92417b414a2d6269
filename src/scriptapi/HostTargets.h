/** @file
 * What every host function of the script host API shares: resolving its target and its object arguments, the name it
 * reports under, the handles of players, and the check of names that scripts turn into file paths.
 *
 * A host function receives handles, never host pointers; it resolves them here by the kind its entry names. A handle
 * that names nothing (0, a dead object, a number of another kind) resolves to null, and the function then refuses
 * with its report line (ScriptBuiltins.h) and returns its error value: 0, the null handle, the null text or nothing.
 *
 * Threading: game thread, inside a script's entry call, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CActive;
class CHostCall;
class CLevelPlayer;
class CWorldObject;
struct SScriptHostEntry;

/** The name under which the calling entry reports errors ("" when the call has no entry). */
const char* HostEntryName(CHostCall& call);

/** Argument @p n as a live map object of any class, or null. */
CWorldObject* HostObjectArgument(CHostCall& call, u32 n);
/** @p object as an active object (units, buildings, platoons: class bits 0x101), or null. */
CActive* AsHostActive(CWorldObject* object);
/** Argument @p n as a level player, or null. */
CLevelPlayer* HostPlayerArgument(CHostCall& call, u32 n);

/**
 * Player handles: a level player is named by (level slot x 16 + player number + 1), the same number on every machine
 * of a game; 0 is null. A handle resolves to the level player that PlayerTable [number] has in that slot, so a player
 * that left the table or a level that went resolves to null.
 */
u32 GetScriptPlayerHandle(CLevelPlayer* levelPlayer);
/** Installs the resolver of player handles (start-up, after InstallScriptMapObjectResolver; tests). */
void InstallScriptPlayerResolver();

/**
 * @name The rights of the calling script
 * A mission, campaign, game-type or computer-player script acts with every right. A script that an active object
 * runs (a unit's, a building's or a platoon's, which travel between the players of a network game) acts with its
 * owner's rights only, as its orders would: each entry's rights (SScriptHostEntry::rights, classified once for the
 * whole table) say what it may call. It may call what reads (and hold and drop its own references) with any object;
 * what acts on a target only on its own player and its own player's objects (and on the objects it names too, where
 * the entry acts on those); what governs the game, and what is not classified, never.
 */
///@{
/** The player whose rights the calling script has; -1 for every right (no script, or one of the first kind). */
i32 HostCallerPlayer(CHostCall& call);
/** The check of every host call (ScriptHostRightsCheck): refuses, with the entry's report line, a call that the
 * entry's rights do not give the caller. Reads nothing of the entry but its rights, its flags and its signature. */
bool HostCallAllowed(CHostCall& call, const SScriptHostEntry& entry);
/** Installs HostCallAllowed as the host-function table's rights check (start-up, with the handle resolvers). */
void InstallScriptHostRights();
///@}

/** Longest name a script may give for a file that the host looks up. */
constexpr i32 MaxScriptFileNameLength = 64;
/**
 * True when @p name may become part of a file path: 1 to 64 characters, each a letter, a digit or an underscore. A
 * script's name can then never climb out of its folder, name a drive or a root, or add an extension.
 */
bool IsSafeScriptFileName(const char* name);

/**
 * The refusal that every host function shares: prints the calling entry's report line on its target (argument 0)
 * with the arguments that @p shape names after it, one letter per argument from argument 1: 'i' an integer, 's' a
 * text, 'h' a handle. The shapes are those of the reporters: "", 1-9 integers, "s", "is", "si", "siiiii", "h", "hh",
 * "hiii" ("()" for any other). Answers 0, the error value of most functions.
 */
u32 HostRefuse(CHostCall& call, const char* shape);
/** The shared check: when @p ok is false, HostRefuse (@p call, @p shape). Answers @p ok. */
bool HostCheck(CHostCall& call, bool ok, const char* shape);
