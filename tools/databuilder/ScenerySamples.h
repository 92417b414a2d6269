/** @file
 * The sample scenery that the map editor's Special page scatters: trees and stones in the palette's numbered groups.
 * Each is a passive object (a tree of passive type 0x8, a stone of 0x10) in a table of its own after every other
 * table, so that the record ids of the rest of the parameter file stay; its palette line ends in the group's number
 * (group g: names ending in 10g..10g+9), and in a tree group the names from the fifth on are the large trees that the
 * editor's largest brushes plant.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

struct SParFile;

/** Appends the scenery's table of definitions to @p file. */
void AddSceneryDefinitions(SParFile& file);
/** The scenery's names for the language file (key, English text). */
std::vector<std::pair<std::string, std::string>> SceneryTexts();
/** The scenery's lines of the editor's palette, each ending in "\r\n", group by group. */
std::string SceneryPaletteLines();
