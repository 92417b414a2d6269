/** @file
 * The looks of the sample models: a table keyed on model names (without their side prefix "RIR_", "ED_" or "LC_")
 * gives each name a builder — tracked, wheeled and hover vehicles by their work, aircraft with turning rotors,
 * weapons with barrels, every building kind's shape, equipment, projectiles and scenery — and a name the table does
 * not hold gets a builder chosen by the words it contains, so that a new definition shows a fitting model at once.
 */
#pragma once

#include <string>
#include <vector>

/** The mesh text of the model @p name (its side from its prefix). */
std::string SampleModelText(const std::string& name);

/** The model names of the table: every side's name for the names that each side has, the others once. */
std::vector<std::string> SampleModelNames();
