/** @file
 * The sample models: a mesh text (`.aod`) for every chassis, weapon and building kind of the sample database and for
 * the models the engine loads by name (their looks in ModelLooks.h, their textures in ModelTextures.h); and a few
 * effects (fire, smoke, an explosion) in text form plus their binary `.msh` forms written by the game's own
 * SaveBinary.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CDataSet;
struct SParFile;

/** The effect texts of the sample set by model name: "Fire", "Smoke", "Explosion", "Kilwater", "MuzzleFlash". */
std::string SampleEffectText(const std::string& name);
/** The mesh text of a box of @p width x @p depth x @p height cells on a 1 x 1 footprint box, with one mount slot. */
std::string SampleBoxMeshText(const std::string& name, float width, float depth, float height);

/**
 * The binary form of a model text, read with the game's reader and written with its SaveBinary (textures the text
 * names are entered by name, without pixels, for the time of the conversion). Empty when the text does not read.
 * @p isEffect tells the header value the file needs.
 */
std::vector<u8> BinaryModelFromText(const std::string& text, bool& isEffect);

/**
 * Writes the sample models and effects under Meshes and their textures under Textures: every model of the looks'
 * table and every name of @p referenced (the model names the definitions use) that the table does not hold.
 */
void AddModelSamples(CDataSet& data, const std::vector<std::string>& referenced = {});
/** The model names that the object definitions and research entries of @p file refer to, in file order. */
std::vector<std::string> ReferencedModelNames(const SParFile& file);
/** Writes the models of the campaign's mission choice: the globes, their glows, the space, the markers and the mission
 * button's models. */
void AddMissionChoiceModels(CDataSet& data);
