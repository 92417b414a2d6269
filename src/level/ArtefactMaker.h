/** @file
 * How the level map brings back an artefact whose return it queued.
 */
#pragma once

#include "platform/Types.h"

/**
 * Makes an artefact of definition @p id at cell (@p x, @p y, @p level) with the script @p value and @p parameter;
 * 1 when one was made.
 */
using ArtefactMakerFunction = i32 (*)(i32 id, i32 x, i32 y, i32 level, i32 value, i32 parameter);

/** The maker the program installs at start-up; null: a queued artefact does not come back. */
extern ArtefactMakerFunction ArtefactMaker;
