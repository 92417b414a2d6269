/** @file
 * The sample scenery that the map editor's Special page scatters: trees and stones in the palette's numbered groups.
 * Each is a passive object (a tree of passive type 0x8, a stone of 0x10) in a table of its own after every other
 * table, so that the record ids of the rest of the parameter file stay; its palette line ends in the group's number
 * (group g: names ending in 10g..10g+9), and in a tree group the names from the fifth on are the large trees that the
 * editor's largest brushes plant. Wrecks and artefacts for the editor's palette follow in the same table.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

struct SParFile;
struct SParTable;

/** Appends the scenery's table of definitions to @p file: the trees and stones, then the palette's wrecks and
 * artefacts (AddPaletteObjectDefinitions). */
void AddSceneryDefinitions(SParFile& file);
/** Appends to @p table the wrecks (passive type 0x80: wreck group 1 of the palette) and artefacts (passive type 0x800:
 * the palette's artefacts list) that the editor places. */
void AddPaletteObjectDefinitions(SParTable& table);
/** The scenery's names for the language file (key, English text). */
std::vector<std::pair<std::string, std::string>> SceneryTexts();
/** The scenery's lines of the editor's palette, each ending in "\r\n", group by group. */
std::string SceneryPaletteLines();
