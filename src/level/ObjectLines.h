/** @file
 * The object lines of mission files, as the level reads and writes them: one line of text per map object. The code
 * that knows the object classes fills the table at start-up. While it is empty, a mission file that holds objects is
 * refused (the error names the missing reader) and no mission body can be written.
 *
 * Threading: under the world semaphore, like the level files.
 */
#pragma once

#include "platform/Types.h"

class CCountedString;
class CWorldObject;

struct SObjectLineHooks
{
	/** Creates and places the object of one level-file line; teleports and attached sub-buildings report their
	 * first link cell (-1 when none). Units, buildings and mines are refused with @p refuseActives. Answers the
	 * placed object (no reference for the caller) or null when the line is refused. */
	CWorldObject* (*load)(const char* line, i32 refuseActives, i32& linkX, i32& linkY, i32& linkLevel) = nullptr;
	/** Writes the line of @p object relative to (@p originX, @p originY) into @p out: 1, or 0 for an object that
	 * is not written. */
	i32 (*write)(CWorldObject* object, i32 originX, i32 originY, CCountedString& out) = nullptr;
	/** The owner's player number of a unit or building, else -1. */
	i32 (*player)(CWorldObject* object) = nullptr;
};
extern SObjectLineHooks ObjectLineHooks;

/** Whether every hook of ObjectLineHooks is there. */
[[nodiscard]] bool HasObjectLineHooks();
