/** @file
 * The program's own record layouts (RecordLayoutTable.cpp).
 */
#pragma once

#include "platform/Types.h"

/** Registers every layout of the program with CRecordLayout, in its fixed order. */
void RegisterProgramRecordLayouts();
