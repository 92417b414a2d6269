/** @file
 * The cells of a line of buildings that a player orders from the air (command 293): the line is planned as a builder
 * plans a wall on level 0, so the builders know which of its cells take a building. The program installs
 * OrderLinePlanner at start-up; until then a line order places no building.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

#include "world/PointArray.h"

/** Appends to @p out, in order, the cells of the line from @p from to @p to that take a building. */
using OrderLinePlanFunction = void (*)(CCellPoint from, CCellPoint to, CPointArray& out);

/** Null: not installed. */
extern OrderLinePlanFunction OrderLinePlanner;
