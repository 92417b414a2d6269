/** @file
 * The program's own record layouts (RecordLayoutTable.cpp).
 */
#pragma once

#include "platform/Types.h"

#include <span>

/** A run of values of an object-definition class (and the classes derived from it) that are never negative. */
struct SValueFloor
{
	u32 classId;
	i32 first; ///< the first value of the run
	i32 count; ///< its number of values
};

/** Registers every layout of the program with CRecordLayout, in its fixed order. */
void RegisterProgramRecordLayouts();

/** The runs of definition values that the loader raises to 0 where the file holds a negative number. */
std::span<const SValueFloor> ProgramValueFloors();
