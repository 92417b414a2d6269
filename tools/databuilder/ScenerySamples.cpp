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
}

std::vector<std::pair<std::string, std::string>> SceneryTexts()
{
	std::vector<std::pair<std::string, std::string>> texts;
	for (const SScenery& scenery : Scenery)
	{
		texts.emplace_back(std::string("translate") + scenery.name, scenery.text);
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
	return lines;
}
