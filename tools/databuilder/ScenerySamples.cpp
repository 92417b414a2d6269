#include "databuilder/ScenerySamples.h"

#include "databuilder/ParameterFile.h"

namespace
{
/** The class of passive objects, the table kind of other objects, and the passive type word. */
constexpr u32 PassiveObjectClass = 0x201;
constexpr u32 OtherObjectsTable = 5;
constexpr size_t PassiveTypeValue = 21;
constexpr i32 TreeType = 0x8;
constexpr i32 StoneType = 0x10;

struct SScenery
{
	const char* name;
	i32 passiveType;
	const char* model;
	const char* text;
};

/** Trees 1: conifers, the last two tall; trees 2: broad-leaved trees; stones 1: rocks; stones 2: boulders. */
const SScenery Scenery[] = {
	{"Conifer10", TreeType, "Conifer", "Conifer"},
	{"Conifer11", TreeType, "Conifer", "Conifer"},
	{"Conifer12", TreeType, "Conifer", "Conifer"},
	{"Conifer13", TreeType, "Conifer", "Conifer"},
	{"ConiferT14", TreeType, "ConiferTall", "Tall conifer"},
	{"ConiferT15", TreeType, "ConiferTall", "Tall conifer"},
	{"Broadleaf20", TreeType, "Broadleaf", "Broad-leaved tree"},
	{"Broadleaf21", TreeType, "Broadleaf", "Broad-leaved tree"},
	{"Broadleaf22", TreeType, "Broadleaf", "Broad-leaved tree"},
	{"Stone10", StoneType, "Rock", "Rock"},
	{"Stone11", StoneType, "Rock", "Rock"},
	{"Stone12", StoneType, "Rock", "Rock"},
	{"Boulder20", StoneType, "Boulder", "Boulder"},
	{"Boulder21", StoneType, "Boulder", "Boulder"},
};

/** The class of artefacts, their passive type (the palette's artefacts list) and the wrecks' (wreck group 1). */
constexpr u32 ArtefactClass = 0x1020201;
constexpr i32 ArtefactType = 0x800;
constexpr i32 WreckType = 0x80;

/** What the editor's palette places besides trees and stones: wrecks for the Special page's first wreck button and
 * artefacts for the objects page's Artefacts list. An artefact's flags, amount and respawn delay as the game reads
 * them (a money artefact gives its amount; a repair artefact restores hit points), no respawn. */
struct SPaletteObject
{
	const char* name;
	u32 classId;
	i32 passiveType;
	const char* model;
	const char* text;
	i32 artefactFlags;
	i32 amount;
};
const SPaletteObject PaletteObjects[] = {
	{"TankWreck", PassiveObjectClass, WreckType, "Wreck", "Tank wreck", 0, 0},
	{"TruckWreck", PassiveObjectClass, WreckType, "Wreck", "Truck wreck", 0, 0},
	{"MoneyCache", ArtefactClass, ArtefactType, "Artefact", "Money cache", 0x80, 300},
	{"RepairKit", ArtefactClass, ArtefactType, "Artefact", "Repair kit", 0x1, 0},
};
} // namespace

void AddSceneryDefinitions(SParFile& file)
{
	file.tables.push_back(SParTable{0, OtherObjectsTable, {}});
	for (const SScenery& scenery : Scenery)
	{
		SParRecord record = MakeDefinition(scenery.name, PassiveObjectClass, 24, scenery.model);
		record.Number(PassiveTypeValue, scenery.passiveType);
		file.tables.back().records.push_back(record);
	}
	AddPaletteObjectDefinitions(file.tables.back());
}

void AddPaletteObjectDefinitions(SParTable& table)
{
	for (const SPaletteObject& object : PaletteObjects)
	{
		const bool artefact = object.classId == ArtefactClass;
		SParRecord record = MakeDefinition(object.name, object.classId, artefact ? 27 : 24, object.model);
		record.Number(PassiveTypeValue, object.passiveType);
		if (artefact)
		{
			record.Number(24, object.artefactFlags).Number(25, object.amount).Number(26, -1);
		}
		else
		{
			// No effect at the wreck's effect point.
			record.Number(23, -1);
		}
		table.records.push_back(record);
	}
}

std::vector<std::pair<std::string, std::string>> SceneryTexts()
{
	std::vector<std::pair<std::string, std::string>> texts;
	for (const SScenery& scenery : Scenery)
	{
		texts.emplace_back(std::string("translate") + scenery.name, scenery.text);
	}
	for (const SPaletteObject& object : PaletteObjects)
	{
		texts.emplace_back(std::string("translate") + object.name, object.text);
	}
	return texts;
}

std::string SceneryPaletteLines()
{
	std::string lines;
	for (const SScenery& scenery : Scenery)
	{
		lines += std::string(scenery.name) + "\r\n";
	}
	for (const SPaletteObject& object : PaletteObjects)
	{
		lines += std::string(object.name) + "\r\n";
	}
	return lines;
}
