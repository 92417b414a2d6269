/** @file
 * The session's start-up of the shared hash tables.
 */
#pragma once

/**
 * Gives the session's hash tables their working bucket counts, once at start-up before the translation table is
 * loaded and before any script class is loaded: the translation table 1511 buckets. Entries already present are
 * kept (they move to their new buckets). Tables that do not exist yet are passed over.
 */
void InitSessionHashTables();
