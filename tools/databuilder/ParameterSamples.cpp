// The sample parameter database, Parameters\ORVALE.par in Parameters.wd: enough definitions for a game to start on.
//
// Table kinds used here: 1 unit chassis, 2 weapons, 3 ammunition, 4 buildings, 5 other objects (platoons, explosions,
// the weather's missiles), 7 shield generators, 8 talk packs, 9 the special-update links, 10 plain data records.
// Races: 0 every side, 1 RIR, 2 ED, 3 LC.
//
// Values of object definitions by index (value n of a record), where this data set sets them:
//   0 class id; 1 model name; 3 the interface-model index (the version of the view record of its previews in the
//   interface-model tables); 6/7, 8/9, 10/11, 12/13 sound pack, damage effect, explosion and remains (name, then
//   the slot that receives its record id); 14 hit points; 15 regeneration; 16 armour; 17 calorific capacity;
//   18 disabled threshold; 19 recovers; 21 sight range; 22/23 the unit talk pack; 24/25 the shield-generator table;
//   26 the highest shield-generator version; 27 to 30 the part slots' masks; 38 the movement kind word (drive style in
//   bits 0-2, chassis kind in bits 3-5). Buildings (our choice of positions): 31 the building kind, 32 power demand, 53
//   rated power, 56 and 57 consumer and source range, 60 foundation terrain (-1 none), 61 entrance flags. Weapons: 4
//   price, 15 and 16 target masks, 24/25 the ammunition, 26 weapon kind. Shield generators: 0 price, 1 shield points, 2
//   regeneration period in ticks, 3 and 4 unused. Every value this data set does not name is 0, every unnamed reference
//   empty
//   ("none").
#include "databuilder/DataSet.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/SampleData.h"
#include "databuilder/ScenerySamples.h"

#include <cstring>
#include <map>

namespace
{

/** Class ids of the definitions written here. */
enum : u32
{
	eWorldObject = 0x0,
	eActive = 0x101,
	eMovingUnit = 0xc00101,
	eBuilder = 0x2c00101,
	eMiner = 0x4c00101,
	eBuilding = 0x10101,
	eWeapon = 0x102,
	eMissile = 0x10401,
	eExplosion = 0x20401,
	ePlatoon = 0x20101,
	ePassiveObject = 0x201,
	ePickup = 0x20201,
	eArtefact = 0x1020201,
	eMine = 0x801,
	eDebris = 0x40401,
	eSpawner = 0x10004,
	eFollowingEffect = 0x80401,
};

/** The values of each class that name another record (the value after each receives the record id). */
struct SClassLinks
{
	u32 classId;
	std::vector<size_t> names;
};

const SClassLinks ClassLinks[] = {
	{eWorldObject, {6, 8, 10, 12}},
	{eActive, {22, 24}},
	{eMovingUnit, {39, 41, 43, 45, 47}},
	{eBuilder, {49, 51, 79}},
	{eMiner, {58}},
	{eBuilding, {34, 36, 38, 40, 42, 45, 47, 49, 51, 54, 63, 67, 69, 72, 75, 79}},
	{eWeapon, {24, 35}},
	{eMissile, {24, 34}},
	{ePassiveObject, {18, 22}},
	{eDebris, {22, 25, 28, 31}},
	{eSpawner, {17, 22, 27, 32, 37, 42, 47, 52}},
	{0x8c00101, {50, 57}}, // sapper: its mine, its laying effect
};

/** The three sides: race number and the prefix of their record names. */
struct SSide
{
	u32 race;
	const char* prefix;
};
const SSide Sides[] = {{1, "RIR_"}, {2, "ED_"}, {3, "LC_"}};

/** Table kinds. */
enum : u32
{
	eKindChassis = 1,
	eKindWeapon = 2,
	eKindAmmunition = 3,
	eKindBuilding = 4,
	eKindOther = 5,
	eKindEquipment = 6,
	eKindShield = 7,
	eKindTalk = 8,
	eKindLinks = 9,
	eKindData = 10,
};

/** A plain data record of @p count texts. */
SParRecord Texts(const std::string& name, const std::vector<std::string>& texts)
{
	SParRecord record;
	record.name = name;
	for (size_t i = 0; i < texts.size(); ++i)
	{
		record.Text(i, texts[i]);
	}
	return record;
}

/** A plain data record of numbers. */
SParRecord Numbers(const std::string& name, const std::vector<i32>& numbers)
{
	SParRecord record;
	record.name = name;
	for (size_t i = 0; i < numbers.size(); ++i)
	{
		record.Number(i, numbers[i]);
	}
	return record;
}

SParTable& AddTable(SParFile& file, u32 race, u32 kind)
{
	file.tables.push_back(SParTable{race, kind, {}});
	return file.tables.back();
}

/**
 * The building values: kind (31), power demand (32), consumer and source range (56, 57: 8 cells), foundation
 * terrain (60: -1, no cellar) and the ids of the unnamed references (-1).
 */
void SetBuilding(SParRecord& record, i32 kind, i32 powerDemand)
{
	record.Number(31, kind).Number(32, powerDemand).Number(56, 8).Number(57, 8).Number(60, -1);
}

/** The computer player's name of a side's definition: the side's letters and @p suffix ("RIR" + "BAB"). */
std::string SideName(const SSide& side, const char* suffix)
{
	std::string letters = side.prefix;
	letters.pop_back();
	return letters + suffix;
}

/**
 * A building that a player puts up: its price (value 4), its build time in ticks (5), and how it comes to stand.
 * Sides 1 and 2 raise it under a construction site (value 42): the large one for the buildings whose model @p model
 * is two cells wide (headquarters, factories), so that the site covers their footprint. Side 3 orders it and its
 * lifter brings it down (value 49, the delivery aircraft).
 */
void SetRaised(SParRecord& record, const SSide& side, const std::string& model, i32 price, i32 buildTicks)
{
	record.Number(4, price).Number(5, buildTicks);
	if (side.race == 3)
	{
		record.Link(49, std::string(side.prefix) + "Lifter");
		return;
	}
	const auto endsWith = [&](const std::string& word)
	{ return model.size() >= word.size() && model.compare(model.size() - word.size(), word.size(), word) == 0; };
	record.Link(42, endsWith("Factory") || endsWith("Headquarters") ? "ConstructionSiteLarge" : "ConstructionSite");
}

/** The active-object values of a unit or building: hit points, armour, sight, the side's talk pack and shields. */
void SetActive(SParRecord& record, const SSide& side, i32 hitPoints, i32 armour)
{
	record.Number(14, hitPoints)
		.Number(15, 2)      // hit points regained per regeneration step
		.Number(16, armour) // armour
		.Number(17, 400)    // calorific capacity
		.Number(18, 600)    // disabled threshold
		.Number(19, 1)      // recovers from being disabled
		.Number(21, 8)      // sight range in cells
		.Link(10, "SmallExplosion")
		.Link(22, std::string(side.prefix) + "UnitTalk")
		.Link(24, std::string(side.prefix) + "ShieldGenerator0")
		.Number(26, 2); // highest shield-generator version
}

/** The interface models (views of the previews) of this data set, by index: the version in both tables. */
enum : i32
{
	eViewGeneral = 0,
	eViewBuilding = 1,
	eViewPart = 2,
	eViewInterfaceMesh = 3,
};

/** The research table: four common projects, then three per side; answers each name's research number. */
std::map<std::string, u32> AddResearch(SParFile& file)
{
	std::map<std::string, u32> numbers;
	auto add = [&](SParResearch entry)
	{
		numbers[entry.name] = static_cast<u32>(file.research.size());
		file.research.push_back(std::move(entry));
	};
	// Costs and times are for several level maps loaded, then for one; times count units of 1,200 ticks.
	add({0, 0, 300, 200, 2, 1, "BasicConstruction", "", 0, "ResearchBuilding", eViewBuilding, {}});
	add({0, 0, 300, 200, 2, 1, "NetworkStart", "", 0, "ResearchBuilding", eViewBuilding, {}});
	add({0, 0, 300, 200, 2, 1, "SkirmishStart", "", 0, "ResearchBuilding", eViewBuilding, {}});
	add({0,
		 0,
		 900,
		 600,
		 6,
		 4,
		 "Tunnelling",
		 "TunnelsDone",
		 0,
		 "ResearchTunnel",
		 eViewBuilding,
		 {numbers["BasicConstruction"]}});
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		add({side.race,
			 side.race,
			 750,
			 500,
			 4,
			 3,
			 p + "Cannon2",
			 "",
			 1,
			 "ResearchWeapon",
			 eViewPart,
			 {numbers["BasicConstruction"]}});
		add({side.race, side.race, 600, 400, 3, 2, p + "Armour2", "", 2, "ResearchChassis", eViewGeneral, {}});
		add({side.race,
			 side.race,
			 1500,
			 1000,
			 10,
			 6,
			 p + "Shield1",
			 p + "ShieldDone",
			 3,
			 "ResearchShield",
			 eViewBuilding,
			 {numbers[p + "Cannon2"]}});
	}
	// Each side's tree, after the entries above so that their numbers stay: name, requirements, cost and time (for
	// one level map; several cost half as much again), the research tab.
	const struct
	{
		const char* name;
		const char* needs[2];
		u32 cost, time, tab;
	} tree[] = {
		{"Engineering", {"", ""}, 300, 1, 0},
		{"Mining", {"", ""}, 300, 1, 0},
		{"Logistics", {"Mining", ""}, 400, 1, 0},
		{"PowerGrid", {"Engineering", ""}, 400, 1, 0},
		{"Fortification", {"Engineering", ""}, 500, 2, 0},
		{"Ballistics", {"Engineering", ""}, 500, 2, 1},
		{"Rockets", {"Ballistics", ""}, 700, 2, 1},
		{"Lasers", {"Rockets", "Shield1"}, 1200, 3, 1},
		{"CompositeArmour", {"Armour2", "Engineering"}, 800, 2, 2},
		{"HeavyChassis", {"CompositeArmour", "Ballistics"}, 1000, 3, 2},
		{"Aviation", {"Engineering", ""}, 900, 3, 2},
		{"Radar", {"Engineering", ""}, 600, 2, 3},
		{"Targeting", {"Lasers", "Radar"}, 1500, 4, 3},
	};
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		for (const auto& entry : tree)
		{
			std::vector<u32> requirements;
			for (const char* required : entry.needs)
			{
				const std::string name = *required ? p + required : "BasicConstruction";
				if (*required || requirements.empty())
				{
					requirements.push_back(numbers.at(name));
				}
			}
			add({side.race, side.race, entry.cost * 3 / 2, entry.cost, entry.time + 1, entry.time, p + entry.name, "",
				 entry.tab, "ResearchBuilding", eViewBuilding, requirements});
		}
	}
	return numbers;
}
/** Step times of the land terrain classes 0..3 (values 31-34) and the ground-fitting flag (value 20). */
void SetLandSteps(SParRecord& chassis)
{
	chassis.Number(20, 1).Number(31, 8).Number(32, 10).Number(33, 12).Number(34, 14);
}

/** A weapon of a side: the cannon's values with @p range, @p reload and @p price, firing @p ammunition. */
SParRecord SideWeapon(const std::string& name, const std::string& model, const std::string& ammunition, i32 range,
					  i32 reload, i32 price, u32 mountMask)
{
	SParRecord weapon = MakeDefinition(name, eWeapon, 37, model);
	weapon.Number(4, price).Number(5, 120).Number(15, static_cast<i32>(mountMask)).Number(16, 0x3).Number(26, 1);
	weapon.Number(14, 3).Number(17, 6).Number(18, 3).Number(19, 4).Number(20, 4).Number(22, 24).Number(23, 1);
	weapon.Number(28, range).Number(31, reload).Number(33, 10).Number(34, 10);
	weapon.Link(24, ammunition);
	return weapon;
}

/**
 * What each side's computer player builds beyond the first buildings, after every other table so that their indices
 * stay: the default units that a custom game starts with (RIRUBU1 and EDUBU1 builders; LCUOB1, a scout with its gun
 * LCSOB1), rocket and laser weapons and a heavy chassis and a gunship unlocked by research, each side's equipment in
 * its own equipment table, its defence towers, and the power plants' generator modules (side 3: solar modules).
 */
void AddSideTechnology(SParFile& file, const std::map<std::string, u32>& research)
{
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		const auto needs = [&](SParRecord& record, const char* entry)
		{ record.numbers.push_back(research.at(p + entry)); };

		// Chassis: the default unit, the heavy tank, the gunship (chassis kind 3, flying: steps 35-37).
		// Each definition is a table of its own: a table's records are the versions of one definition.
		const auto add = [&](u32 kind, const SParRecord& record)
		{ AddTable(file, side.race, kind).records.push_back(record); };
		if (side.race == 3)
		{
			SParRecord scout = MakeDefinition("LCUOB1", eMovingUnit, 49, p + "TankBody");
			SetActive(scout, side, 350, 10);
			scout.Number(38, 0x01).Number(27, 0x4).Number(4, 400).Number(5, 120);
			SetLandSteps(scout);
			add(eKindChassis, scout);
		}
		else
		{
			SParRecord builder = MakeDefinition(SideName(side, "UBU1"), eBuilder, 81, p + "BuilderBody");
			SetActive(builder, side, 300, 8);
			builder.Number(38, 0x01).Number(4, 300).Number(5, 120);
			SetLandSteps(builder);
			add(eKindChassis, builder);
		}
		SParRecord heavy = MakeDefinition(p + "Tank2", eMovingUnit, 49, p + "TankBody");
		SetActive(heavy, side, 700, 25);
		heavy.Number(38, 0x01).Number(27, GroundMount).Number(28, GroundMount).Number(4, 900).Number(5, 300);
		SetLandSteps(heavy);
		needs(heavy, "HeavyChassis");
		add(eKindChassis, heavy);
		SParRecord gunship = MakeDefinition(p + "Gunship", eMovingUnit, 49, p + "TankBody");
		SetActive(gunship, side, 400, 10);
		gunship.Number(38, 0x19).Number(27, AirMount).Number(4, 1000).Number(5, 300);
		gunship.Number(35, 4).Number(36, 4).Number(37, 4);
		needs(gunship, "Aviation");
		add(eKindChassis, gunship);

		// Weapons: the scout's gun (side 3), rockets, lasers and the gunship's gun.
		if (side.race == 3)
		{
			// The default unit is made from its chassis and gun names alone: the gun takes no ammunition part and
			// loads its default shells by itself.
			SParRecord gun = SideWeapon("LCSOB1", p + "Cannon", "CannonShell", 4, 30, 200, 0x4);
			gun.Number(16, 0);
			add(eKindWeapon, gun);
		}
		SParRecord rocket = SideWeapon(p + "Rocket0", p + "Cannon", "Rockets", 8, 60, 500, AirMount);
		needs(rocket, "Rockets");
		add(eKindWeapon, rocket);
		SParRecord laser = SideWeapon(p + "Laser0", p + "Cannon", "LaserBeam", 7, 20, 800, GroundMount);
		needs(laser, "Lasers");
		add(eKindWeapon, laser);
		// The gunship's own gun, a part of flying carriers: it aims from the horizontal down at the ground.
		add(eKindWeapon, SideWeapon(p + "AirCannon0", p + "Cannon", "CannonShell", 5, 30, 300, AirMount));

		// Equipment: the container arm, the repair tool and the special parts, as the common ones.
		SParRecord arm = MakeDefinition(p + "ContainerArm", 0x402, 23, "ContainerArm");
		arm.Number(4, 300).Number(5, 200).Number(15, GroundMount).Number(19, 0);
		arm.Number(20, 5).Number(21, 6).Number(22, 11);
		add(eKindEquipment, arm);
		SParRecord repair = MakeDefinition(p + "RepairTool", 0x202, 44, "RepairTool");
		repair.Number(14, 8).Number(4, 400).Number(5, 240).Number(15, GroundMount).Number(17, 6).Number(19, 0x3F);
		repair.Number(20, 120).Number(21, 300).Number(22, 90).Number(23, 200).Number(42, 25).Number(43, 100);
		needs(repair, "Engineering");
		add(eKindEquipment, repair);
		const struct
		{
			const char* name;
			i32 bits, radius, price;
			const char* research;
		} specials[] = {{"RadarDish", 0x02, 6, 500, "Radar"},
						{"Jammer", 0x04, 3, 700, "Aviation"},
						{"ShadowGenerator", 0x08, 2, 900, "Targeting"}};
		for (const auto& special : specials)
		{
			SParRecord record = MakeDefinition(p + special.name, 0x802, 25, "RadarDish");
			record.Number(14, 4 * special.radius).Number(4, special.price).Number(5, 300).Number(15, GroundMount);
			record.Number(19, special.bits).Number(20, special.radius).Number(21, 3);
			record.Number(22, 2).Number(23, 2).Number(24, 3);
			needs(record, special.research);
			add(eKindEquipment, record);
		}

		// Defence towers (the names by which the threat step asks for kinds 17-22) with the side's tower cannon, and
		// the power plants' modules (kinds 22 and 23).
		const char* const towers[3][3] = {
			{"RIRBFO", "RIRBST", "RIRBBT"}, {"EDBPB", "EDBST", "EDBBT"}, {"LCBGA", "LCBDE", ""}};
		for (const char* name : towers[side.race - 1])
		{
			if (!*name)
			{
				continue;
			}
			SParRecord tower = MakeDefinition(name, eBuilding, 82, "HeavyCannonTower");
			SetActive(tower, side, 800, 30);
			SetBuilding(tower, 18, 5);
			tower.Link(34, p + "TowerCannon");
			SetRaised(tower, side, "HeavyCannonTower", 400, 150);
			needs(tower, "Fortification");
			add(eKindBuilding, tower);
		}
		SParRecord module = MakeDefinition(side.race == 3 ? "LCBSM" : SideName(side, "BGM"), eBuilding, 82, "Teleport");
		SetActive(module, side, 400, 20);
		SetBuilding(module, side.race == 3 ? 23 : 22, 0);
		module.Number(53, 50);
		SetRaised(module, side, "Teleport", 250, 100);
		needs(module, "PowerGrid");
		add(eKindBuilding, module);
	}
}
} // namespace

/**
 * The buildings with routines of their own in every side's tables, after every other table so that their indices
 * stay: a ballistic control (kind 14) with its silos (kind 20) once the side has ballistics and a laser-wall tower
 * (kind 27) once it has lasers, each raised as the side raises its buildings.
 */
void AddSideSpecialBuildings(SParFile& file, const std::map<std::string, u32>& research)
{
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		const auto add = [&](SParRecord& record, const char* needs)
		{
			record.numbers.push_back(research.at(p + needs));
			AddTable(file, side.race, eKindBuilding).records.push_back(record);
		};
		SParRecord silo = MakeDefinition(p + "Silo", eBuilding, 82, "Silo");
		SetActive(silo, side, 600, 20);
		SetBuilding(silo, 20, 0);
		SetRaised(silo, side, "Silo", 400, 400);
		silo.Link(47, "SiloRocket").Link(72, "SmallExplosion").Number(74, 2);
		add(silo, "Rockets");
		// The control under the name by which a computer player asks for it (its kind 23).
		const char* const controls[3] = {"RIRBPB", "EDBBC", "LCBWC"};
		SParRecord control = MakeDefinition(controls[side.race - 1], eBuilding, 82, p + "Factory");
		SetActive(control, side, 1200, 30);
		SetBuilding(control, 14, 10);
		SetRaised(control, side, p + "Factory", 800, 600);
		control.Number(44, 3).Link(45, p + "Silo");
		add(control, "Ballistics");
		SParRecord tower = MakeDefinition(p + "LaserWallTower", eBuilding, 82, "Teleport");
		SetActive(tower, side, 500, 20);
		SetBuilding(tower, 27, 0);
		SetRaised(tower, side, "Teleport", 300, 200);
		tower.Link(75, "SampleWallBeam");
		add(tower, "Lasers");
	}
}

/**
 * Air freight, after every other table so that the indices before stay: per side an air base (kind 28) where the
 * side's freighters land and unload, and for the two sides that order it by name a mine with an air-freight base
 * (kind 31): it digs the resources under it by itself (a load in 240 ticks, half as fast as side 3's mine) and,
 * whenever its store holds 1,000 (value 66, four loads), calls a freighter (named by value 67) that lands on it, takes
 * the load and flies it to the air base. The air base's store is money the player takes from it.
 */
void AddAirBaseSamples(SParFile& file)
{
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord airBase = MakeDefinition(p + "AirBase", eBuilding, 82, p + "Factory");
		SetActive(airBase, side, 1200, 30);
		SetBuilding(airBase, 28, 10);
		SetRaised(airBase, side, p + "Factory", 700, 240);
		AddTable(file, side.race, eKindBuilding).records.push_back(airBase);
		if (side.race == 3)
		{
			continue;
		}
		SParRecord mine = MakeDefinition(side.race == 1 ? "RIRBTB" : "EDBTC", eBuilding, 82, p + "Refinery");
		SetActive(mine, side, 900, 30);
		SetBuilding(mine, 31, 10);
		mine.Number(59, 240).Number(66, 1000).Link(67, p + "Freighter");
		SetRaised(mine, side, p + "Refinery", 600, 200);
		AddTable(file, side.race, eKindBuilding).records.push_back(mine);
	}
}

/**
 * A weather control (building kind 24) per side, after every other table: it charges for 18,000 ticks and then calms
 * the weather over a cell (or starts weather of its own there); raised for 600 in 160 ticks, on no power.
 */
void AddWeatherControlSamples(SParFile& file)
{
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord control = MakeDefinition(p + "WeatherControl", eBuilding, 82, "Teleport");
		SetActive(control, side, 1000, 30);
		SetBuilding(control, 24, 0);
		SetRaised(control, side, "Teleport", 600, 160);
		AddTable(file, side.race, eKindBuilding).records.push_back(control);
	}
}

namespace
{
/**
 * The tunnel entrance that the skirmish maps place (building kind 25), after every other table: its table's two
 * records are its two versions, 0 the lift house on the surface and 1 its foot on the tunnel level, which a level's
 * pair of lines (one on each level, at the same cell) or a dome links as partners. A unit that drives into either end
 * comes out of the other.
 */
void AddTunnelEntranceSamples(SParFile& file)
{
	SParTable& table = AddTable(file, 0, eKindBuilding);
	for (i32 version = 0; version < 2; ++version)
	{
		SParRecord entrance =
			MakeDefinition(version ? "SampleTunnelEntrance1" : "SampleTunnelEntrance", eBuilding, 82, "Teleport");
		entrance.Number(14, 1500).Number(16, 30);
		SetBuilding(entrance, 25, 0);
		table.records.push_back(entrance);
	}
}

/**
 * Each side's tower cannon, in a weapon table of its own: the cannon's shot from the top of a defence tower. A cannon
 * of the ground aims from the horizontal up only, so that one on a tower could not reach a tank at the tower's foot;
 * this one aims down (part class bit 0, as the parts of flying carriers) within a wide tolerance, reaches a cell
 * further, and no chassis carries it (it fits no mount).
 */
void AddDefenceSamples(SParFile& file)
{
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord cannon = SideWeapon(p + "TowerCannon", p + "Cannon", "CannonShell", 6, 25, 300, 0x1);
		cannon.Number(20, 32).Link(6, "SoundCannon");
		AddTable(file, side.race, eKindWeapon).records.push_back(cannon);
	}
}
} // namespace

SParRecord* FindRecord(SParFile& file, const std::string& name)
{
	for (SParTable& table : file.tables)
	{
		for (SParRecord& record : table.records)
		{
			if (record.name == name)
			{
				return &record;
			}
		}
	}
	return nullptr;
}

namespace
{
/**
 * Finite ammunition, set on the records written before: each side's heavy cannon (Cannon1, from the cannon research)
 * carries 40 shells and loads none by itself (value 32), so that its tanks run dry in a long fight and their supply
 * centre's transporters bring more. With 20 shells the armies ran dry so often that a game on Crossroads with 3 players
 * came to a standstill. A shell costs 2 and takes 2 of a transporter's 400 (values 4 and 5 of the ammunition).
 */
void AddFiniteAmmunition(SParFile& file)
{
	for (const SSide& side : Sides)
	{
		if (SParRecord* cannon = FindRecord(file, std::string(side.prefix) + "Cannon1"))
		{
			cannon->Number(32, 1).Number(34, 40);
		}
	}
	if (SParRecord* shell = FindRecord(file, "CannonShell"))
	{
		shell->Number(4, 2).Number(5, 2);
	}
}
} // namespace

/** The interface-model index of the definitions of class @p classId: buildings and parts have views of their own. */
i32 InterfaceModelOf(u32 classId)
{
	if ((classId & eBuilding) == eBuilding)
	{
		return eViewBuilding;
	}
	return (classId & eWeapon) == eWeapon || (classId & eMissile) == eMissile ? eViewPart : eViewGeneral;
}

SParRecord MakeDefinition(const std::string& name, u32 classId, size_t count, const std::string& model)
{
	SParRecord record;
	record.name = name;
	record.values.resize(count);
	record.Number(0, static_cast<i32>(classId)).Text(1, model).Number(3, InterfaceModelOf(classId));
	for (const SClassLinks& links : ClassLinks)
	{
		if ((classId & links.classId) == links.classId)
		{
			for (size_t value : links.names)
			{
				record.Link(value, "");
			}
		}
	}
	return record;
}

/**
 * A hover chassis per side, after every other table: chassis kind 5 with the hovering ground fit (value 20 = 2), so
 * that it glides over land and water at a height of its own (step times of the land classes 31-34 and the water
 * classes 35-36).
 */
void AddHoverChassis(SParFile& file)
{
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord hover = MakeDefinition(p + "Hovercraft", eMovingUnit, 49, p + "TankBody");
		SetActive(hover, side, 250, 5);
		hover.Number(38, 0x01 | 5 << 3).Number(27, GroundMount).Number(4, 500).Number(5, 160);
		hover.Number(20, 2).Number(31, 6).Number(32, 8).Number(33, 10).Number(34, 12).Number(35, 8).Number(36, 8);
		AddTable(file, side.race, eKindChassis).records.push_back(hover);
	}
}

/**
 * The wake of boats: a following effect (class 0x80401, a table of its own) whose particles are the flat "Kilwater"
 * quads that lie on the water (the effect itself shows as one, not as the default box of a missing model), and an
 * amphibious chassis per side (chassis kind 1: land and water, steps 35-36 for the water classes, offered from
 * the start, as the hovercraft is: the armies that meet across a river take it) that names it as its water effect
 * (value 43), so that it leaves a wake from its stern points (42, 43) while it drives on water. Values of the wake:
 * 21-23 the particle models, 24-26 their lifetimes in ticks, 27 the emission interval, 28-30 the phase durations, 31
 * the rise per tick, 32 the spacing in 1/256 cell.
 */
void AddWakeAndAmphibians(SParFile& file)
{
	SParRecord wake = MakeDefinition("Wake", eFollowingEffect, 33, "Kilwater");
	wake.Text(21, "Kilwater").Text(22, "Kilwater").Text(23, "Kilwater");
	wake.Number(24, 40).Number(25, 40).Number(26, 40).Number(27, 4);
	wake.Number(28, 20).Number(29, 200).Number(30, 20).Number(31, 0).Number(32, 64);
	AddTable(file, 0, eKindOther).records.push_back(wake);
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord amphibian = MakeDefinition(p + "Amphibian", eMovingUnit, 49, p + "HoverBody");
		SetActive(amphibian, side, 250, 5);
		amphibian.Number(38, 0x01 | 1 << 3).Number(27, GroundMount).Number(4, 450).Number(5, 160);
		amphibian.Number(20, 1).Number(31, 8).Number(32, 10).Number(33, 12).Number(34, 14).Number(35, 8).Number(36, 8);
		amphibian.Link(43, "Wake");
		AddTable(file, side.race, eKindChassis).records.push_back(amphibian);
	}
}

/**
 * The smoke that an explosion leaves: a following effect, a puff of smoke itself, whose smoke puffs (values 21-23) live
 * 40 to 60 ticks (24-26), one every 3 ticks (27) through phases of 20, 60 and 20 ticks (28-30), rising 6/256 cell a
 * tick (31).
 */
void AddExplosionSmoke(SParFile& file)
{
	SParRecord smoke = MakeDefinition("ExplosionSmoke", eFollowingEffect, 33, "Smoke");
	smoke.Text(21, "Smoke").Text(22, "Smoke").Text(23, "Smoke");
	smoke.Number(24, 40).Number(25, 50).Number(26, 60).Number(27, 3);
	smoke.Number(28, 20).Number(29, 60).Number(30, 20).Number(31, 6).Number(32, 0);
	AddTable(file, 0, eKindOther).records.push_back(smoke);
}

/**
 * What fighting shows: every vehicle leaves a wreck (remains, value 12: a passive object that stays where it died; its
 * passive type 0x8000 marks no cell, so that the wrecks of a battle do not wall in the units that still fight there)
 * and burns and smokes once it has lost half its hit points (damage effect, value 8: fire and smoke puffs over 100
 * ticks, which each further hit while it is damaged starts again); every weapon flashes at its muzzle (value 35: a
 * small explosion of six ticks with a light); rockets draw a trail of smoke (value 8 of a missile: smoke puffs left
 * every half cell of flight, each living 16 to 24 ticks).
 */
void AddBattleEffects(SParFile& file)
{
	for (SParTable& table : file.tables)
	{
		for (SParRecord& record : table.records)
		{
			if (table.kind == eKindChassis)
			{
				record.Link(12, "VehicleWreck").Link(8, "DamageFire");
			}
			else if (table.kind == eKindWeapon && (record.values[0].number & eWeapon) == eWeapon)
			{
				record.Link(35, "MuzzleFlash");
			}
			else if (record.name == "Rockets" || record.name == "SiloRocket")
			{
				record.Link(8, "RocketTrail");
			}
		}
	}
	SParTable& effects = AddTable(file, 0, eKindOther);
	SParRecord wreck = MakeDefinition("VehicleWreck", ePassiveObject, 24, "Wreck");
	wreck.Number(21, 0x8000);
	effects.records.push_back(wreck);
	SParRecord fire = MakeDefinition("DamageFire", eFollowingEffect, 33, "Fire");
	fire.Text(21, "Fire").Text(22, "Smoke").Text(23, "Smoke");
	fire.Number(24, 12).Number(25, 40).Number(26, 50).Number(27, 4);
	fire.Number(28, 10).Number(29, 80).Number(30, 10).Number(31, 5).Number(32, 0);
	effects.records.push_back(fire);
	SParRecord flash = MakeDefinition("MuzzleFlash", eExplosion, 23, "MuzzleFlash");
	// An explosion sounds through its pack: the flash's is the blast of a gun.
	flash.Number(21, 6).Number(22, 1).Link(6, "SoundCannon");
	effects.records.push_back(flash);
	SParRecord trail = MakeDefinition("RocketTrail", eFollowingEffect, 33, "Smoke");
	trail.Text(21, "Smoke").Text(22, "Smoke").Text(23, "Smoke");
	trail.Number(24, 16).Number(25, 20).Number(26, 24).Number(27, 2);
	trail.Number(28, 1).Number(29, 2000).Number(30, 10).Number(31, 2).Number(32, 128);
	effects.records.push_back(trail);
}

/** The bits of @p value, as a view record keeps its floats. */
i32 FloatBits(float value)
{
	i32 bits = 0;
	std::memcpy(&bits, &value, sizeof bits);
	return bits;
}

/**
 * The interface-model tables (special updates 3 and 4), after every other table: one view record per interface-model
 * index of InterfaceModelOf and the interface meshes, of five values: offset x and y, the distance (float bits), the
 * heading and the tilt (float bits). Table 3 views the models on buttons, table 4 in the designer's large preview,
 * nearer. Then the player-interface mesh record (special update 8): the meshes of the eight special construction
 * commands of the Defense page, then their view indices.
 */
void AddInterfaceModels(SParFile& file)
{
	const struct
	{
		const char* table;
		float distances[4];
	} views[] = {{"ButtonView", {2.0f, 8.0f, 1.6f, 2.5f}}, {"LargeView", {1.6f, 6.0f, 1.0f, 2.0f}}};
	for (const auto& view : views)
	{
		SParTable& table = AddTable(file, 0, eKindData);
		for (i32 index = eViewGeneral; index <= eViewInterfaceMesh; ++index)
		{
			table.records.push_back(Numbers(view.table + std::to_string(index),
											{0, 0, FloatBits(view.distances[index]), 0, FloatBits(1.0f)}));
		}
	}
	// Walls (31), the two bridges (34, 33), then the tunnel and ground commands: meshes of this data set's models.
	const std::vector<std::string> meshes = {"Wall",     "BridgeSegment", "BridgeSegment", "WallSite",
											 "WallSite", "Teleport",      "Teleport",      "Wall"};
	SParRecord record = Texts("InterfaceMeshes", meshes);
	for (size_t j = 0; j < meshes.size(); ++j)
	{
		record.Number(meshes.size() + j, eViewInterfaceMesh);
	}
	AddTable(file, 0, eKindData).records.push_back(record);
}

/**
 * The sound-pack records (a table of their own) and the definitions that name them (values 6/7). Field k of a
 * pack sounds for change-flag bit k of its object: 0 a weapon's shot and an explosion's bang, 4 the loop of a vehicle
 * that moves. Each field names a sound set (a `.wpk` file of SoundSamples.cpp).
 */
void AddSoundPacks(SParFile& file)
{
	const struct
	{
		const char* record;
		size_t field;
		const char* soundSet;
	} packs[] = {
		{"SoundMachineGun", 0, "WeaponMachineGun"}, {"SoundCannon", 0, "WeaponCannon"},
		{"SoundRocket", 0, "WeaponRocket"},         {"SoundLaser", 0, "WeaponLaser"},
		{"SoundElectric", 0, "WeaponElectric"},     {"SoundExplosion", 0, "ExplosionSmall"},
		{"SoundTracks", 4, "EngineTracked"},        {"SoundWheels", 4, "EngineWheeled"},
		{"SoundHover", 4, "EngineHover"},           {"SoundRotor", 4, "EngineRotor"},
	};
	// Weapons sound as what they fire; vehicles as their chassis kind moves (0 and 1 on land, 2 on water, 3 and 4
	// flying, 5 hovering).
	const std::map<std::string, std::string> byAmmunition = {
		{"Bullets", "SoundMachineGun"}, {"CannonShell", "SoundCannon"}, {"HeavyShell", "SoundCannon"},
		{"Rockets", "SoundRocket"},     {"LaserBeam", "SoundLaser"},    {"ElectricBeam", "SoundElectric"},
	};
	const char* const byChassis[8] = {"SoundTracks", "SoundTracks", "SoundWheels", "SoundRotor",
									  "SoundRotor",  "SoundHover",  "SoundTracks", "SoundTracks"};
	const auto number = [](const SParRecord& record, size_t index) {
		return index < record.values.size() && record.values[index].type == eParNumber ? record.values[index].number
																					   : 0;
	};
	for (SParTable& table : file.tables)
	{
		for (SParRecord& record : table.records)
		{
			const u32 classId = number(record, 0);
			if (record.values.size() <= 7)
			{
				continue;
			}
			if (classId == eWeapon && record.values.size() > 24)
			{
				const auto found = byAmmunition.find(record.values[24].text);
				if (found != byAmmunition.end())
				{
					record.Link(6, found->second);
				}
			}
			else if ((classId & eMovingUnit) == eMovingUnit)
			{
				record.Link(6, byChassis[(number(record, 38) >> 3) & 7]);
			}
			else if (classId == eExplosion)
			{
				record.Link(6, "SoundExplosion");
			}
		}
	}
	SParTable& table = AddTable(file, 0, eKindData);
	for (const auto& pack : packs)
	{
		std::vector<std::string> fields(pack.field + 1);
		fields[pack.field] = pack.soundSet;
		table.records.push_back(Texts(pack.record, fields));
	}
}

namespace
{
/**
 * What every builder chassis needs for the works along a line, after every other table: its wall (value 50, through
 * the name in 49: the wall piece "SampleWall0", whose records are the piece's shapes), its bridge (value 52, through
 * 51: the "SampleBridge" segment), the tunnel piece code of the cells it digs (53), and its times: 54 a cell change,
 * 55 the levelling rate (ticks per 256 of height moved), 56 a trench cell, 57 a tunnel cell.
 */
void AddBuilderWorks(SParFile& file)
{
	for (SParTable& table : file.tables)
	{
		for (SParRecord& record : table.records)
		{
			if (record.values.empty() || record.values[0].type != eParNumber || record.values[0].number != eBuilder)
			{
				continue;
			}
			record.Link(49, "SampleWall0").Link(51, "SampleBridge");
			record.Number(53, 4).Number(54, 20).Number(55, 48).Number(56, 60).Number(57, 60);
		}
	}
}
} // namespace

SParFile BuildSampleParameters()
{
	SParFile file;
	// Both arrays grow by the automatic rule (step 0), as the game's own arrays do.
	file.tableGrowStep = 0;
	file.researchGrowStep = 0;
	const std::map<std::string, u32> research = AddResearch(file);

	// Table 0: the special-update links. Record n links special update n (value 0 the record's name, value 1 its id).
	SParTable& links = AddTable(file, 0, eKindLinks);
	const char* const linked[] = {
		"",                  // 0: the anchor itself
		"LinkedValues0",     // 1: the linked value records
		"SpecialName0",      // 2: the special names (starting research)
		"ButtonView0",       // 3: the interface models of the buttons and the panel
		"LargeView0",        // 4: the interface models of the designer's large preview
		"ED_Platoon0",       // 5: platoons of side 2 (and any side without its own)
		"RIR_Platoon0",      // 6: platoons of side 1
		"LC_Platoon0",       // 7: platoons of side 3
		"InterfaceMeshes",   // 8: the player-interface meshes (the special construction commands)
		"ExperienceLevel0",  // 9: the experience table
		"ED_PlayerTalk",     // 10: player talk pack of side 2
		"RIR_PlayerTalk",    // 11: of side 1
		"LC_PlayerTalk",     // 12: of side 3
		"UnitTalkDelays",    // 13: unit talk delays
		"PlayerTalkDelays",  // 14: player talk delays
		"MusicPackDefault",  // 15: music packs (records 0..2: races 1..3)
		"DeliveryVideos0",   // 16: videos per race
		"LightningMissile0", // 17: the weather's lightning
		"MeteorMissile0",    // 18: the weather's meteors
	};
	for (size_t n = 0; n < sizeof(linked) / sizeof(linked[0]); ++n)
	{
		SParRecord link;
		link.name = n == 0 ? "__SPECIAL_UPDATES_FIRST__" : "SpecialUpdate" + std::to_string(n);
		link.Link(0, linked[n]);
		links.records.push_back(link);
	}

	// Special update 1: two records of linked values.
	SParTable& linkedValues = AddTable(file, 0, eKindData);
	linkedValues.records.push_back(Numbers("LinkedValues0", {1, 2, 3, 4}));
	linkedValues.records.push_back(Numbers("LinkedValues1", {5, 6, 7, 8}));

	// Special update 2: the special names; names 1 to 4 are the starting research (extra level, any game, network
	// game, other games).
	SParTable& names = AddTable(file, 0, eKindData);
	const char* const specialNames[] = {"", "Tunnelling", "BasicConstruction", "NetworkStart", "SkirmishStart"};
	for (size_t n = 0; n < 5; ++n)
	{
		names.records.push_back(Texts("SpecialName" + std::to_string(n), {specialNames[n]}));
	}

	// Special update 9: nine experience levels of six numbers: movement bonus, hit points and fire power added in
	// percent (a recruit gets none), a weapon value, sight range and fire range bonuses.
	SParTable& experience = AddTable(file, 0, eKindData);
	for (i32 level = 0; level < 9; ++level)
	{
		experience.records.push_back(Numbers("ExperienceLevel" + std::to_string(level),
											 {level, 5 * level, 5 * level, level, level / 2, level / 3}));
	}

	// Special updates 13 and 14: seconds between two remarks of one kind.
	AddTable(file, 0, eKindData).records.push_back(Numbers("UnitTalkDelays", {10, 10, 15, 15, 20, 30, 30}));
	std::vector<i32> playerDelays(23, 20);
	playerDelays[8] = 5; // research completed
	AddTable(file, 0, eKindData).records.push_back(Numbers("PlayerTalkDelays", playerDelays));

	// Special update 15: music packs of races 1 to 3; value 0 the default track, values 4-8, 9-13 and 14-18 three
	// lists of tracks, each ending at its first empty value.
	SParTable& music = AddTable(file, 0, eKindData);
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		std::vector<std::string> tracks(19);
		tracks[0] = "Theme";
		tracks[4] = p + "Calm1";
		tracks[5] = p + "Calm2";
		tracks[9] = p + "Battle1";
		tracks[14] = p + "Victory";
		SParRecord pack = Texts(side.race == 1 ? "MusicPackDefault" : p + "MusicPack", tracks);
		music.records.push_back(pack);
	}

	// Special update 16: per race, value 0 the video of the front end's kind, values 1-5 the delivery videos.
	SParTable& videos = AddTable(file, 0, eKindData);
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		videos.records.push_back(Texts("DeliveryVideos" + std::to_string(side.race - 1),
									   {p + "Intro", p + "Delivery1", p + "Delivery2", p + "Delivery3", "", ""}));
	}

	// Explosions and the weather's missiles.
	SParTable& explosion = AddTable(file, 0, eKindOther);
	// The fire ball, flash and puff of its model over 24 ticks (value 21), a light of flash level 3 (22), then the
	// column of smoke that rises where it was (9).
	SParRecord smallExplosion = MakeDefinition("SmallExplosion", eExplosion, 23, "Explosion1");
	smallExplosion.Link(8, "ExplosionSmoke").Number(21, 24).Number(22, 3);
	explosion.records.push_back(smallExplosion);
	// A lightning strikes where it is aimed at once (flight type 5), the stronger version harder; a meteor falls from
	// the sky towards its target in the direct flight (flight type 16: through whatever stands on its way) at half a
	// cell a tick and bursts once it is lower above the ground than that, hurting what stands within two cells.
	SParTable& lightning = AddTable(file, 0, eKindOther);
	for (i32 version = 0; version < 2; ++version)
	{
		SParRecord missile = MakeDefinition("LightningMissile" + std::to_string(version), eMissile, 36, "Lightning");
		missile.Number(21, 5).Number(27, 256).Number(33, 20 + 20 * version);
		missile.Link(34, "SmallExplosion");
		lightning.records.push_back(missile);
	}
	SParTable& meteor = AddTable(file, 0, eKindOther);
	SParRecord meteorMissile = MakeDefinition("MeteorMissile0", eMissile, 36, "Meteor");
	meteorMissile.Number(21, 16).Number(27, 128).Number(29, 2).Number(30, 1).Number(31, 2).Number(33, 60);
	meteorMissile.Link(10, "SmallExplosion").Link(34, "SmallExplosion");
	meteor.records.push_back(meteorMissile);

	// Ammunition of the cannons.
	SParTable& ammunition = AddTable(file, 0, eKindAmmunition);
	// A shell of the heavy cannon's flight, lighter: speed 256, range 2, damage 30.
	SParRecord shell = MakeDefinition("CannonShell", eMissile, 36, "Shell");
	shell.Number(21, 5).Number(27, 256).Number(29, 2).Number(33, 30);
	shell.Link(34, "SmallExplosion");
	ammunition.records.push_back(shell);

	// Sample weapons of every fire group, each with its ammunition and a defence tower (kind 18) that carries it.
	// Missile values: 21 flight type, 22 flight variant, 24/25 the rocket shown on a launcher, 27 speed, 28 beam
	// ticks, 29 range in cells, 33 damage, 34/35 the impact explosion. Weapon values: 14 view range in blocks, 15 and
	// 16 part class and sub-part masks, 17 and 18 turn and elevation speed, 19 and 20 turn and elevation tolerance,
	// 21 launcher kind, 22 fixed elevation, 23 barrels, 24/25 the ammunition, 26 weapon kind, 27 anti-air, 28 range in
	// cells, 29 damage bonus, 30 salvo rule, 31 reload time, 32 finite ammunition, 33 self-reload interval, 34
	// capacity, 35/36 the muzzle effect.
	const struct
	{
		const char* weapon;
		const char* ammunition;
		const char* shot;
		i32 kind, barrels, salvoRule, launcherKind, reload, finite, capacity, range;
		i32 flightType, flightVariant, speed, beamTicks, damage;
	} sampleWeapons[] = {
		{"MachineGun", "Bullets", "Bullet", 4, 2, 1, 0, 8, 0, 100, 5, 4, 0, 256, 0, 3},
		{"HeavyCannon", "HeavyShell", "Shell", 5, 1, 0, 0, 40, 1, 20, 6, 5, 0, 256, 0, 40},
		{"RocketLauncher", "Rockets", "Rocket", 6, 4, 2, 1, 60, 1, 8, 8, 6, 2, 64, 0, 60},
		{"Laser", "LaserBeam", "LaserBeam", 1, 1, 0, 0, 30, 0, 10, 6, 1, 0, 0, 10, 4},
		{"ElectricEmitter", "ElectricBeam", "ElectricBeam", 3, 1, 0, 0, 50, 0, 10, 5, 3, 0, 0, 12, 8},
	};
	for (const auto& w : sampleWeapons)
	{
		SParRecord ammo = MakeDefinition(w.ammunition, eMissile, 36, w.shot);
		ammo.Number(21, w.flightType).Number(22, w.flightVariant).Number(27, w.speed).Number(28, w.beamTicks);
		ammo.Number(29, 2).Number(33, w.damage).Link(34, "SmallExplosion");
		AddTable(file, 0, eKindAmmunition).records.push_back(ammo);

		SParRecord weapon = MakeDefinition(w.weapon, eWeapon, 37, w.weapon);
		weapon.Number(4, 200).Number(14, 3).Number(15, 0x2).Number(16, 0x2).Number(17, 6).Number(18, 3);
		weapon.Number(19, 4).Number(20, 4).Number(21, w.launcherKind).Number(22, 24).Number(23, w.barrels);
		weapon.Number(26, w.kind).Number(28, w.range).Number(30, w.salvoRule).Number(31, w.reload);
		weapon.Number(32, w.finite).Number(33, 10).Number(34, w.capacity).Link(24, w.ammunition);
		AddTable(file, 0, eKindWeapon).records.push_back(weapon);

		const std::string towerName = std::string(w.weapon) + "Tower";
		SParRecord tower = MakeDefinition(towerName, eBuilding, 82, towerName);
		tower.Number(14, 600).Number(16, 20).Number(17, 400).Number(18, 600).Number(21, 8).Link(34, w.weapon);
		SetBuilding(tower, 18, 5);
		AddTable(file, 0, eKindBuilding).records.push_back(tower);
	}

	// Construction sites: the building that takes the price and build time of what is being built (kind 26).
	SParTable& site = AddTable(file, 0, eKindBuilding);
	SParRecord siteRecord = MakeDefinition("ConstructionSite", eBuilding, 82, "ConstructionSite");
	siteRecord.Number(14, 200);
	SetBuilding(siteRecord, 26, 0);
	site.records.push_back(siteRecord);

	// Objects that the sample levels place for every side: a teleport (building kind 16) and a rock (a passive
	// object); the bridge segment's table comes last.
	SParTable& teleport = AddTable(file, 0, eKindBuilding);
	SParRecord teleportRecord = MakeDefinition("SampleTeleport", eBuilding, 82, "Teleport");
	teleportRecord.Number(14, 1500).Number(16, 30);
	SetBuilding(teleportRecord, 16, 0);
	teleport.records.push_back(teleportRecord);
	SParTable& scenery = AddTable(file, 0, eKindOther);
	scenery.records.push_back(MakeDefinition("SampleRock", ePassiveObject, 24, "Rock"));

	// A wall: its six records are the six shapes of a piece (passive type 2), each built through a wall site in 60
	// ticks for 120.
	SParTable& wallSites = AddTable(file, 0, eKindOther);
	SParRecord wallSite = MakeDefinition("SampleWallSite", ePassiveObject, 24, "WallSite");
	wallSite.Number(0, 0x10201).Number(21, 1);
	wallSites.records.push_back(wallSite);
	SParTable& walls = AddTable(file, 0, eKindOther);
	for (i32 version = 0; version < 6; ++version)
	{
		SParRecord wall = MakeDefinition("SampleWall" + std::to_string(version), ePassiveObject, 24, "Wall");
		wall.Number(4, 120).Number(5, 60).Number(21, 2).Link(22, "SampleWallSite");
		walls.records.push_back(wall);
	}
	// A mine (damage 60), a money artefact that comes back, a repair artefact, and a spawner that plays three
	// explosions around its point.
	SParTable& traps = AddTable(file, 0, eKindOther);
	SParRecord mine = MakeDefinition("SampleMine", eMine, 24, "Mine");
	mine.Number(14, 10).Number(22, 60).Number(23, 0);
	traps.records.push_back(mine);
	SParRecord money = MakeDefinition("SampleMoneyArtefact", eArtefact, 27, "Artefact");
	money.Number(21, 1).Number(24, 0x80).Number(25, 500).Number(26, 4000);
	traps.records.push_back(money);
	SParRecord repair = MakeDefinition("SampleRepairArtefact", eArtefact, 27, "Artefact");
	repair.Number(21, 1).Number(24, 0x1).Number(25, 0).Number(26, -1);
	traps.records.push_back(repair);
	SParRecord spawner = MakeDefinition("SampleSpawner", eSpawner, 57, "");
	const i32 entries[3][3] = {{0, 0, 0}, {4, 64, 4}, {8, 192, 4}};
	for (i32 i = 0; i < 3; ++i)
	{
		const size_t base = 17 + 5 * static_cast<size_t>(i);
		spawner.Link(base, "SmallExplosion").Number(base + 2, entries[i][0]).Number(base + 3, entries[i][1]);
		spawner.Number(base + 4, entries[i][2]);
	}
	traps.records.push_back(spawner);

	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;

		// Shield generators (version n needs the side's shield research for n > 0): price, points, period.
		SParTable& shields = AddTable(file, side.race, eKindShield);
		for (i32 version = 0; version < 3; ++version)
		{
			SParRecord shield = Numbers(p + "ShieldGenerator" + std::to_string(version),
										{200 * (version + 1), 100 * (version + 1), 20 - 5 * version, 0, 0});
			if (version > 0)
			{
				shield.numbers.push_back(research.at(p + "Shield1"));
			}
			shields.records.push_back(shield);
		}

		// Talk packs: the player's announcements (23 samples) and the units' remarks (7 samples).
		std::vector<std::string> playerTalk;
		for (int n = 0; n < 23; ++n)
		{
			playerTalk.push_back(p + "Announcement" + std::to_string(n));
		}
		AddTable(file, side.race, eKindTalk).records.push_back(Texts(p + "PlayerTalk", playerTalk));
		std::vector<std::string> unitTalk;
		for (int n = 0; n < 7; ++n)
		{
			unitTalk.push_back(p + "Remark" + std::to_string(n));
		}
		AddTable(file, side.race, eKindTalk).records.push_back(Texts(p + "UnitTalk", unitTalk));

		// Platoon definitions, two versions (the level player takes them in turn).
		SParTable& platoons = AddTable(file, side.race, eKindOther);
		for (int version = 0; version < 2; ++version)
		{
			SParRecord platoon = MakeDefinition(p + "Platoon" + std::to_string(version), ePlatoon, 31, "");
			platoon.Link(22, p + "UnitTalk");
			platoons.records.push_back(platoon);
		}

		// Chassis: a tank (version 1 needs the armour research), a builder and a miner, all driving on land with
		// the start/stop animation (movement kind word 0x01); each with its price (4) and production ticks (5).
		// Step times of the land terrain classes 0..3 (values 31-34; water and flight stay 0, impassable).
		// Value 20 = 1: the vehicle stands fitted to the ground's height.
		const auto landStepTimes = [](SParRecord& chassis)
		{ chassis.Number(20, 1).Number(31, 8).Number(32, 10).Number(33, 12).Number(34, 14); };
		SParTable& tank = AddTable(file, side.race, eKindChassis);
		for (int version = 0; version < 2; ++version)
		{
			SParRecord record = MakeDefinition(p + "Tank" + std::to_string(version), eMovingUnit, 49, p + "TankBody");
			SetActive(record, side, 300 + 100 * version, 10 + 5 * version);
			record.Number(38, 0x01).Number(27, GroundMount);                     // one part slot, for ground weapons
			record.Number(4, 400 + 200 * version).Number(5, 160 + 40 * version); // price, production ticks
			landStepTimes(record);
			if (version == 1)
			{
				record.numbers.push_back(research.at(p + "Armour2"));
			}
			tank.records.push_back(record);
		}
		SParRecord builder = MakeDefinition(p + "Builder", eBuilder, 81, p + "BuilderBody");
		SetActive(builder, side, 250, 5);
		builder.Number(38, 0x01).Number(4, 300).Number(5, 120);
		landStepTimes(builder);
		AddTable(file, side.race, eKindChassis).records.push_back(builder);
		SParRecord miner = MakeDefinition(p + "Miner", eMiner, 60, p + "MinerBody");
		SetActive(miner, side, 350, 10);
		miner.Number(38, 0x01).Number(4, 350).Number(5, 150);
		landStepTimes(miner);
		// Miner values: capacity 5 loads, 40 ticks a load; the frames all 0 (the body has no animation).
		miner.Number(49, 5).Number(50, 40);
		AddTable(file, side.race, eKindChassis).records.push_back(miner);

		// The cannon: version 1 needs the cannon research. Price, target masks (1 ground), ammunition, kind 1.
		SParTable& cannon = AddTable(file, side.race, eKindWeapon);
		for (int version = 0; version < 2; ++version)
		{
			SParRecord weapon = MakeDefinition(p + "Cannon" + std::to_string(version), eWeapon, 37, p + "Cannon");
			weapon.Number(4, 300 + 150 * version).Number(5, 80 + 40 * version).Number(15, GroundMount).Number(16, 0x3);
			weapon.Number(26, 1);
			// View 3 blocks, turning 6 and 3, tolerance 4, elevation 24, one barrel, range 5 + version cells,
			// reloading in 30 - 5 * version ticks from endless ammunition (ten rounds, one back every ten ticks).
			weapon.Number(14, 3).Number(17, 6).Number(18, 3).Number(19, 4).Number(20, 4).Number(22, 24).Number(23, 1);
			weapon.Number(28, 5 + version).Number(31, 30 - 5 * version).Number(33, 10).Number(34, 10);
			weapon.Link(24, "CannonShell");
			if (version == 1)
			{
				weapon.numbers.push_back(research.at(p + "Cannon2"));
			}
			cannon.records.push_back(weapon);
		}

		// The buildings a session starts with: headquarters (kind 13), power plant (kind 1; the LC side's plants
		// are solar, kind 2), factory (5), research centre (12) and refinery (10, with two loading places for
		// container transporters and a dock for miners: entrance flags 0x01 and 0x20). A player's builder raises
		// more of them under a construction site, for their price in their build time.
		const struct
		{
			const char* name;
			i32 kind;
			i32 hitPoints;
			i32 powerDemand;
			i32 ratedPower;
			i32 entranceFlags;
			i32 price, buildTicks;
		} buildings[] = {{"Headquarters", 13, 2000, 10, 0, 0, 800, 240},
						 {"PowerPlant", side.race == 3 ? 2 : 1, 800, 0, 100, 0, 300, 120},
						 {"Factory", 5, 1200, 30, 0, 0, 500, 200},
						 {"ResearchCentre", 12, 1000, 20, 0, 0, 400, 160},
						 {"Refinery", 10, 900, 20, 0, 0x21, 400, 160}};
		for (const auto& building : buildings)
		{
			SParRecord record = MakeDefinition(p + building.name, eBuilding, 82, p + building.name);
			SetActive(record, side, building.hitPoints, 30);
			SetBuilding(record, building.kind, building.powerDemand);
			record.Number(53, building.ratedPower).Number(61, building.entranceFlags);
			SetRaised(record, side, p + building.name, building.price, building.buildTicks);
			AddTable(file, side.race, eKindBuilding).records.push_back(record);
		}
	}

	// Unlocked by research, after every other table so that their indices stay: per side a supply centre
	// (building kind 8, named as the computer player orders it) that needs the armour research, and a transport
	// centre (building kind 29) that needs none.
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord supply = MakeDefinition(SideName(side, "BAB"), eBuilding, 82, p + "Refinery");
		SetActive(supply, side, 900, 30);
		SetBuilding(supply, 8, 10);
		SetRaised(supply, side, p + "Refinery", 600, 200);
		supply.numbers.push_back(research.at(p + "Armour2"));
		AddTable(file, side.race, eKindBuilding).records.push_back(supply);
		// Its own model: a depot with the landing pad open beside it, where the units that board the transporter stand.
		SParRecord transport = MakeDefinition(p + "TransportCentre", eBuilding, 82, p + "TransportCentre");
		SetActive(transport, side, 1200, 30);
		// 67/68: the side's transporter, which comes when the player's first transport centre stands on its base.
		transport.Number(31, 29).Link(67, p + "Transporter");
		SetRaised(transport, side, p + "Factory", 600, 200);
		AddTable(file, side.race, eKindBuilding).records.push_back(transport);
	}

	// Equipment every side can fit, after every other table. Parts: 4 price, 5 production ticks, 14 view range, 15 and
	// 16 the part's class mask and the sub-parts it takes, 17 turn and 18 elevation step. Repair tool: 19 capability
	// bits, 20-23 work times, 24-41 nine frame ranges. Container arm: 19-22 the empty and loaded frame ranges. Special
	// equipment: 19 capability bits, 20 radius in blocks, 21 turn rate, 22-24 experience, hit-point and shield amounts.
	SParTable& equipment = AddTable(file, 0, eKindWeapon);
	SParRecord repairTool = MakeDefinition("RepairTool", 0x202, 44, "RepairTool");
	repairTool.Number(14, 8).Number(4, 400).Number(5, 240).Number(15, GroundMount).Number(17, 6).Number(19, 0x3F);
	// The repairer reads 42 and 43: hit points and electronics per repair step; capability 0x20: it upgrades.
	repairTool.Number(42, 25).Number(43, 100);
	const i32 repairTimes[4] = {120, 300, 90, 200};
	const i32 repairFrames[18] = {0, 3, 3, 7, 7, 0, 8, 10, 10, 13, 13, 8, 14, 16, 16, 19, 19, 14};
	for (size_t i = 0; i < 4; ++i)
	{
		repairTool.Number(20 + i, repairTimes[i]);
	}
	for (size_t i = 0; i < 18; ++i)
	{
		repairTool.Number(24 + i, repairFrames[i]);
	}
	equipment.records.push_back(repairTool);
	SParRecord arm = MakeDefinition("ContainerArm", 0x402, 23, "ContainerArm");
	arm.Number(4, 300).Number(5, 200).Number(15, GroundMount).Number(19, 0).Number(20, 5).Number(21, 6).Number(22, 11);
	equipment.records.push_back(arm);
	const struct
	{
		const char* name;
		i32 bits;
		i32 radius;
		i32 turnRate;
		i32 price;
	} specials[] = {{"RadarDish", 0x02, 6, 3, 500},
					{"Jammer", 0x04, 3, 7, 700},
					{"ShadowGenerator", 0x08, 2, 0, 900},
					{"FieldUnit", 0x31, 3, 1, 800}};
	for (const auto& special : specials)
	{
		SParRecord record = MakeDefinition(special.name, 0x802, 25, "RadarDish");
		record.Number(14, 4 * special.radius).Number(4, special.price).Number(5, 300).Number(15, GroundMount);
		record.Number(19, special.bits).Number(20, special.radius).Number(21, special.turnRate);
		record.Number(22, 2).Number(23, 2).Number(24, 3);
		equipment.records.push_back(record);
	}
	equipment.records.push_back(MakeDefinition("PartExchange", 0x1002, 19, "PartExchange"));

	// Aircraft, per side, after every other table (kind 5: they are no chassis a factory builds): 31 speed, 32 flight
	// flags (1 rotor, 2 forward climb, 4 ramp). The transporter: 33 capacity, 34 landing height, 35-42 the door's four
	// frame ranges. The resource aircraft: 33 docking kind, 34 unfolding length, 35 deliveries per video, 36 trail
	// effect (-1 none). The building lifter: 33/34 the link beam (none).
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParTable& aircraft = AddTable(file, side.race, eKindOther);
		SParRecord transporter = MakeDefinition(p + "Transporter", 0x4040101, 43, p + "TankBody");
		SetActive(transporter, side, 1500, 20);
		transporter.Number(31, 48).Number(32, 0x1).Number(33, 6).Number(34, 40);
		const i32 doorFrames[8] = {0, 4, 4, 0, 0, 4, 4, 0};
		for (size_t i = 0; i < 8; ++i)
		{
			transporter.Number(35 + i, doorFrames[i]);
		}
		aircraft.records.push_back(transporter);
		SParRecord freighter = MakeDefinition(p + "Freighter", 0x2040101, 37, p + "TankBody");
		SetActive(freighter, side, 600, 10);
		freighter.Number(31, 64).Number(32, 0x1).Number(33, 1).Number(35, 10).Number(36, -1);
		aircraft.records.push_back(freighter);
		SParRecord lifter = MakeDefinition(p + "Lifter", 0x1040101, 35, p + "TankBody");
		SetActive(lifter, side, 800, 10);
		lifter.Number(31, 64).Number(32, 0x1).Link(33, "");
		aircraft.records.push_back(lifter);
	}

	// The service vehicles of every side, after every other table: a repairer (one slot for the repair tool), a
	// sapper (49 detection radius in blocks, 50/51 its mine, 52 capacity, 53-56 arm frames, 57/58 laying effect) and
	// a supply transporter (49 capacity, 50 extended docking frame, 51/52 closing values); the mine they lay (class
	// 0x801, the scenery's) and the start point object (class 0x80101).
	SParTable& startPoints = AddTable(file, 0, eKindOther);
	startPoints.records.push_back(MakeDefinition("SampleStartPoint", 0x80101, 32, "Rock"));
	// The sappers' anti-tank mine, in the same table (no later table moves): damage 480 (through armour) is more
	// than a tank of either version holds.
	SParRecord antiTankMine = MakeDefinition("SampleAntiTankMine", eMine, 24, "Mine");
	antiTankMine.Number(14, 10).Number(22, 480).Number(23, 0);
	startPoints.records.push_back(antiTankMine);
	for (const SSide& side : Sides)
	{
		const std::string p = side.prefix;
		SParRecord repairer = MakeDefinition(p + "Repairer", 0x20c00101, 49, p + "BuilderBody");
		SetActive(repairer, side, 250, 5);
		repairer.Number(4, 400).Number(5, 150);
		repairer.Number(38, 0x01).Number(27, GroundMount).Number(31, 8).Number(32, 10).Number(33, 12).Number(34, 14);
		AddTable(file, side.race, eKindChassis).records.push_back(repairer);
		SParRecord sapper = MakeDefinition(p + "Sapper", 0x8c00101, 59, p + "MinerBody");
		SetActive(sapper, side, 250, 5);
		sapper.Number(4, 350).Number(5, 150);
		sapper.Number(38, 0x01).Number(31, 8).Number(32, 10).Number(33, 12).Number(34, 14);
		sapper.Number(49, 3).Link(50, "SampleAntiTankMine").Number(52, 6);
		AddTable(file, side.race, eKindChassis).records.push_back(sapper);
		SParRecord supplier = MakeDefinition(p + "SupplyTransporter", 0x1c00101, 54, p + "MinerBody");
		SetActive(supplier, side, 300, 5);
		supplier.Number(4, 400).Number(5, 150);
		supplier.Number(38, 0x01).Number(31, 8).Number(32, 10).Number(33, 12).Number(34, 14);
		supplier.Number(49, 400);
		AddTable(file, side.race, eKindChassis).records.push_back(supplier);
	}

	// Buildings of every side with routines of their own, after every other table: a ballistic control (kind 14)
	// whose silos (kind 20) fire the silo rocket, a laser-wall tower (kind 27) and its beam, and a dome (kind 26) that
	// raises dust at its opening. Building values: 44 most modules, 46 the module, 48 the missile, 52 the dust,
	// 71 the dome flags, 73 the launch effect, 74 the range bonus, 76 the wall beam.
	SParTable& rockets = AddTable(file, 0, eKindAmmunition);
	SParRecord rocket = MakeDefinition("SiloRocket", eMissile, 36, "Meteor");
	rocket.Number(21, 2).Number(27, 96).Number(29, 24).Number(33, 400).Link(34, "SmallExplosion");
	rockets.records.push_back(rocket);
	SParTable& beams = AddTable(file, 0, eKindOther);
	beams.records.push_back(MakeDefinition("SampleWallBeam", 0x1100401, 21, "Lightning"));
	SParTable& silos = AddTable(file, 0, eKindBuilding);
	SParRecord siloRecord = MakeDefinition("SampleSilo", eBuilding, 82, "Teleport");
	siloRecord.Number(14, 600).Number(16, 20).Number(4, 800).Number(5, 400);
	SetBuilding(siloRecord, 20, 0);
	siloRecord.Link(47, "SiloRocket").Link(72, "SmallExplosion").Number(74, 2);
	silos.records.push_back(siloRecord);
	SParTable& controls = AddTable(file, 0, eKindBuilding);
	SParRecord controlRecord = MakeDefinition("SampleBallisticControl", eBuilding, 82, "RIR_Factory");
	controlRecord.Number(14, 1200).Number(16, 30).Number(4, 1500).Number(5, 600);
	SetBuilding(controlRecord, 14, 10);
	controlRecord.Number(44, 3).Link(45, "SampleSilo");
	controls.records.push_back(controlRecord);
	SParTable& towers = AddTable(file, 0, eKindBuilding);
	SParRecord towerRecord = MakeDefinition("SampleLaserWallTower", eBuilding, 82, "Teleport");
	towerRecord.Number(14, 500).Number(16, 20).Number(4, 300).Number(5, 200);
	SetBuilding(towerRecord, 27, 0);
	towerRecord.Link(75, "SampleWallBeam");
	towers.records.push_back(towerRecord);
	SParTable& domes = AddTable(file, 0, eKindBuilding);
	SParRecord domeRecord = MakeDefinition("SampleDome", eBuilding, 82, "ConstructionSite");
	domeRecord.Number(14, 300);
	SetBuilding(domeRecord, 26, 0);
	domeRecord.Link(51, "SmallExplosion").Number(71, 0x3D).Number(78, 1);
	domes.records.push_back(domeRecord);

	// A relay (building kind 3) per side, raised for 400 in 60 ticks.
	for (const SSide& side : Sides)
	{
		SParRecord relay = MakeDefinition(side.prefix + std::string("Relay"), eBuilding, 82, "Teleport");
		SetActive(relay, side, 600, 20);
		SetBuilding(relay, 3, 0);
		SetRaised(relay, side, "Teleport", 400, 60);
		AddTable(file, side.race, eKindBuilding).records.push_back(relay);
	}

	// The buildings a computer player orders by name, per side, after every other table: each is raised by a builder
	// under the construction site (side 3: delivered by its lifter), needs no research and shows the side's matching
	// model. The factories of kind 5 make the civil designs, those of kind 6 the military ones, side 3's of kind 32
	// both; side 3's mines (kind 30) earn by themselves, its batteries (kind 4) store power. Power plants feed 200
	// and stand 1,200 hit points: with 100 and 800, the first raid on a base took its one plant, its refinery went
	// without power and took no loads, and a player whose money its factories had spent could never raise a plant
	// again. The refineries and mines take miners (entrance flag 0x20), side 2's refinery and mine container
	// transporters as well (0x01: its mine fills the containers that they carry to the refinery). Side 2's mine is
	// its one source of money and stands where the enemy's raids come first: with 700 hit points it fell in the
	// first one, and the side never earned again.
	const struct
	{
		const char* name[3]; // by side; empty where the side has no such building
		const char* model;
		i32 kind, hitPoints, powerDemand, ratedPower, entranceFlags, price, buildTicks;
	} aiBuildings[] = {
		{{"RIRBPP", "EDBPP", "LCBPP"}, "PowerPlant", 1, 1200, 0, 200, 0, 300, 120},
		{{"RIRBRF", "EDBRE", ""}, "Refinery", 10, 900, 20, 0, 0x21, 400, 160},
		{{"", "EDBMI", ""}, "Refinery", 9, 3000, 10, 0, 0x21, 300, 120},
		{{"", "", "LCBMR"}, "Refinery", 30, 700, 10, 0, 0x20, 300, 120},
		{{"RIRBFA", "EDBFA", ""}, "Factory", 6, 1200, 30, 0, 0, 500, 200},
		{{"", "", "LCBBF"}, "Factory", 32, 1200, 30, 0, 0, 500, 200},
		{{"RIRBBA", "EDBBA", ""}, "Factory", 5, 1200, 30, 0, 0, 500, 200},
		{{"", "", "LCBBA"}, "PowerPlant", 4, 600, 0, 0, 0, 300, 120},
		{{"RIRBRC", "EDBRC", "LCBRC"}, "ResearchCentre", 12, 1000, 20, 0, 0, 400, 160},
		{{"RIRBHQ", "EDBHQ", "LCBHQ"}, "Headquarters", 13, 2000, 10, 0, 0, 800, 240},
	};
	// The site of the buildings two cells wide: the builder works from the cells beside the site's footprint, so the
	// site covers what it raises.
	SParTable& largeSites = AddTable(file, 0, eKindBuilding);
	SParRecord largeSite = MakeDefinition("ConstructionSiteLarge", eBuilding, 82, "ConstructionSiteLarge");
	largeSite.Number(14, 300);
	SetBuilding(largeSite, 26, 0);
	largeSites.records.push_back(largeSite);
	for (const SSide& side : Sides)
	{
		for (const auto& building : aiBuildings)
		{
			const std::string name = building.name[side.race - 1];
			if (name.empty())
			{
				continue;
			}
			SParRecord record = MakeDefinition(name, eBuilding, 82, side.prefix + std::string(building.model));
			SetActive(record, side, building.hitPoints, 30);
			SetBuilding(record, building.kind == 1 && side.race == 3 ? 2 : building.kind, building.powerDemand);
			record.Number(53, building.ratedPower).Number(61, building.entranceFlags);
			if (building.kind == 30)
			{
				// Side 3's mine digs and refines by itself: without a dig interval it took a load every tick and
				// earned more in a minute than the other sides' miners bring in a game. One load in 120 ticks earns
				// about what a miner brings to a refinery.
				record.Number(59, 120);
			}
			if (name == "RIRBRF")
			{
				// Side 1's refinery refines a load in 160 ticks (value 78): its four miners each bring five loads a
				// trip, and refining each at once earned side 1 twice what the other sides' mines bring in, so that
				// it won every game.
				record.Number(78, 160);
			}
			if (building.kind == 4)
			{
				// A battery stores 100 (value 58): the computer player keeps its batteries' storage up with the power
				// its buildings need, and raised batteries without end while they stored nothing.
				record.Number(58, 100);
			}
			if (building.kind == 1)
			{
				// Up to four generator modules (side 3: solar modules) add to the plant's power.
				record.Number(44, 4).Link(45, side.race == 3 ? "LCBSM" : SideName(side, "BGM"));
			}
			SetRaised(record, side, building.model, building.price, building.buildTicks);
			AddTable(file, side.race, eKindBuilding).records.push_back(record);
		}
	}

	// The bridge: a segment (passive type 0x100) in each of the seven shapes its joins take, one record a shape in
	// shape order, as the bridges that the editor and the builders lay pick their pieces by record index.
	SParTable& bridges = AddTable(file, 0, eKindOther);
	for (i32 version = 0; version < 7; ++version)
	{
		SParRecord bridge = MakeDefinition(version ? "SampleBridge" + std::to_string(version) : "SampleBridge",
										   ePassiveObject, 24, "BridgeSegment");
		bridge.Number(21, 0x100);
		bridges.records.push_back(bridge);
	}
	AddSideTechnology(file, research);
	AddHoverChassis(file);
	AddWakeAndAmphibians(file);
	AddSoundPacks(file);
	AddInterfaceModels(file);
	AddSideSpecialBuildings(file, research);
	AddExplosionSmoke(file);
	AddBattleEffects(file);
	AddFiniteAmmunition(file);
	AddBuilderWorks(file);
	AddSideFlightWeapons(file, research);
	AddSceneryDefinitions(file);
	AddDefenceSamples(file);
	AddAirBaseSamples(file);
	AddWeaponKindSamples(file, research);
	AddFiniteLauncherSamples(file);
	AddTunnelEntranceSamples(file);
	AddIonWeaponSamples(file);
	AddWeatherControlSamples(file);
	return file;
}

const GUID SampleParameterFileGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01}};

void AddParameterFile(CDataSet& data)
{
	SMemberOptions options;
	options.compressed = true;
	options.header.name = "Parameters";
	options.header.value = 0x00015250; // "PR", version 1
	options.header.hasGuid = true;
	options.header.guid = SampleParameterFileGuid;
	data.Archive("Parameters.wd")
		.AddMember("Parameters\\ORVALE.par", EncodeParameterFile(BuildSampleParameters()), options);
}
