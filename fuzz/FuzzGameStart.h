/** @file
 * The start-up that the targets reading saved games and archives share with the program: the script machine's
 * built-in classes (torn down when the process ends) and the sample parameter database, so that objects backed by
 * definitions are read field by field instead of refused at their first one.
 */
#pragma once

/** Registers the script built-ins and loads the sample parameter database; aborts when the database is refused. */
void StartScriptsAndSampleParameters();
