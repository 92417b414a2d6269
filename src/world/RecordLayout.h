/** @file
 * The record layouts: how many values each kind of parameter record must have, and which values name other records
 * whose ids the loader writes beside them.
 */
#pragma once

#include "platform/Types.h"

class CParameterDatabase;
struct SValueFloor;

/**
 * The layout registry. Entries name their records either by a class-id mask (object definitions: every record of a
 * table of another kind than 7..10 whose class id, value 0, contains every bit of the mask) or by a table kind 7..10
 * (the plain data classes). Offsets and sizes are in bytes of the value slots: value n is at 4n.
 *
 * The program's own layouts are registered before the entry point runs; ValidateRecordLayouts applies them once,
 * after the parameter file is read, and then empties the registry. Main thread only.
 */
class CRecordLayout
{
public:
	/** Records of class @p mask (or derived from it) have @p size / 4 values: exactly for the class itself, at
	 * least for a derived class. */
	static void RegisterTypeSize(u32 mask, i32 size);
	/** Every record of a table of @p kind has exactly @p size / 4 values (kinds 8 and 10 are not checked). The
	 * record class's name is not kept. */
	static void RegisterClassSize(const char* recordClass, i32 kind, i32 size);
	/** In records of class @p mask (or derived), the text at @p nameOffset names a record whose id goes to
	 * @p idOffset. */
	static void RegisterTypeReference(u32 mask, i32 nameOffset, i32 idOffset);
	/** The same for every record of a table of @p kind. */
	static void RegisterClassReference(const char* recordClass, i32 kind, i32 nameOffset, i32 idOffset);
};

/**
 * Applies the registry to @p database once: checks every size entry, then resolves every reference entry (whatever
 * the checks found), raises the negative values of the program's value floors to 0, then empties the registry. Each
 * failure is reported on the console. Answers 1 when every check passed and every reference was resolved; 0 otherwise,
 * and 0 at once on every call after the first.
 */
int ValidateRecordLayouts(CParameterDatabase& database);

/** Size check of one entry by mask; 1 when every record of the class fits. */
int CheckTypeLayout(CParameterDatabase& database, u32 mask, i32 size);
/** Size check of one entry by kind; 1 when every record fits (always 1 for kinds 8 and 10). */
int CheckClassLayout(CParameterDatabase& database, i32 kind, i32 size);

/**
 * Resolves one reference entry by mask: in each record of the class that has both values, a name typed as a text
 * (type other than 0) is looked up and its id (-1 for no text) stored in the id value, which must be typed 0 or 255.
 * A name that no record bears stores -1; a name value typed as a number stores -1 without a look-up; an id value of
 * another type is left alone. Each of these three fails the entry. Answers 1 when nothing failed.
 */
int ResolveTypeReferences(CParameterDatabase& database, u32 mask, i32 nameOffset, i32 idOffset);
/** The same for every record of every table of @p kind. */
int ResolveClassReferences(CParameterDatabase& database, i32 kind, i32 nameOffset, i32 idOffset);

/** Raises every negative number of the run @p floor to 0 in the records of its class, reporting each; 1 when none
 * was negative. */
int ClampNegativeValues(CParameterDatabase& database, const SValueFloor& floor);

/** Empties the registry, registers the program's layouts again and lets ValidateRecordLayouts run once more (for
 * tests and the fuzzer, which load more than one database). */
void ResetRecordLayouts();
