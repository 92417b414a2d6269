// The sides' weapons of the missile flights and the anti-air guns: the guided, arcing, ballistic, straight and beam
// flights and the delayed hit each have a weapon that a side researches and its factories fit, with its shot, its
// sound and its muzzle flash. A flak shell whose target is gone falls freely; shots with area damage burst into a
// shock wave. The direct flight (a shot from high above) stays with the weather's meteors.
#include "databuilder/ParameterFile.h"

#include <map>
#include <string>

namespace
{
/** Class ids and table kinds of the records written here. */
constexpr u32 WeaponClass = 0x102;
constexpr u32 MissileClass = 0x10401;
constexpr u32 WeaponTable = 2;
constexpr u32 AmmunitionTable = 3;

/**
 * A shot of the weapons below (a table of every side's, class 0x10401). Values: 8/9 the trail that follows it, 21 and
 * 22 the flight type and variant, 27 speed in 1/256 cell a tick, 28 beam ticks (the lifetime of a beam or a delayed
 * hit), 29 range in cells (the weapon's range is added), 30 and 31 the area damage and its radius in cells (a shot with
 * area damage bursts into a shock wave where it lands), 33 damage, 34/35 the impact explosion.
 */
struct SShot
{
	const char* name;
	const char* model;
	bool trail;
	i32 flightType, flightVariant, speed, beamTicks, damage, areaDamage, areaRadius;
};

const SShot Shots[] = {
	// A flak shell homes on the aircraft it was fired at; aimed at the ground, or its target gone, it falls freely.
	{"FlakShell", "Bullet", false, 9, 0, 192, 0, 80, 0, 0},
	// A guided missile steers on its target every tick.
	{"GuidedMissile", "Rocket", true, 6, 0, 112, 0, 70, 0, 0},
	// A mortar bomb flies a high arc and bursts among what stands around its target.
	{"MortarShell", "Shell", false, 10, 0, 96, 0, 45, 30, 1},
	// An artillery shell climbs to its cruise height, flies over the target and dives on it.
	{"ArtilleryShell", "Shell", true, 7, 0, 128, 0, 90, 40, 1},
	// A heavy rocket climbs at full speed, flies over the target and dives on it.
	{"HeavyRocket", "Rocket", true, 14, 0, 160, 0, 80, 40, 1},
	// An unguided rocket flies straight at the point where its target stood.
	{"StraightRocket", "Rocket", true, 13, 0, 96, 0, 50, 0, 0},
	// A plasma bolt strikes after a short charge where it is aimed.
	{"PlasmaBolt", "ElectricBeam", false, 2, 0, 0, 8, 60, 0, 0},
	// A laser pulse burns its target while it lasts, drawn as the electric beam is from above the weapon.
	{"LaserPulse", "LaserBeam", false, 3, 0, 0, 12, 80, 0, 0},
};

/**
 * A weapon of every side (named with the side's prefix, a table of its own each). Values as the cannons' (turning 6
 * and 3, tolerance 4, elevation 24, view 3 blocks, ten rounds that come back one every ten ticks), with: 4 price, 5
 * production ticks, 15 the part mask, 16 no ammunition part (the weapon loads its own shot, 24/25), 26 the weapon kind
 * (3 beams and delayed shots drawn from above the weapon to the target's top, 6 launched shots, 10 launched at the
 * fixed elevation 22), 27 anti-air (1: it engages aircraft in the air), 28 range in
 * cells, 31 reload ticks, 6/7 its sound pack, 35/36 the muzzle flash; the research that unlocks it.
 */
struct SSideWeapon
{
	const char* name;
	const char* model;
	const char* shot;
	const char* sound;
	i32 kind, antiAir, range, reload, price;
	const char* research;
};

const SSideWeapon SideWeapons[] = {
	{"FlakGun", "MachineGun", "FlakShell", "SoundMachineGun", 6, 1, 7, 20, 450, "Ballistics"},
	{"MissileLauncher", "RocketLauncher", "GuidedMissile", "SoundRocket", 6, 1, 8, 60, 650, "Rockets"},
	{"Mortar", "HeavyCannon", "MortarShell", "SoundCannon", 10, 0, 9, 70, 500, "Ballistics"},
	{"Artillery", "HeavyCannon", "ArtilleryShell", "SoundCannon", 6, 0, 12, 120, 800, "HeavyChassis"},
	{"HeavyRocketLauncher", "RocketLauncher", "HeavyRocket", "SoundRocket", 6, 0, 12, 100, 900, "Targeting"},
	{"RocketPod", "RocketLauncher", "StraightRocket", "SoundRocket", 6, 0, 8, 50, 550, "Rockets"},
	{"PlasmaCannon", "ElectricEmitter", "PlasmaBolt", "SoundElectric", 3, 0, 6, 50, 850, "Lasers"},
	{"ElectricGun", "ElectricEmitter", "ElectricBeam", "SoundElectric", 3, 0, 5, 40, 700, "Lasers"},
	{"HeavyLaser", "Laser", "LaserPulse", "SoundLaser", 3, 0, 7, 40, 1000, "Lasers"},
};

const struct
{
	u32 race;
	const char* prefix;
} WeaponSides[] = {{1, "RIR_"}, {2, "ED_"}, {3, "LC_"}};

/** The record of shot @p s, named @p name. */
SParRecord MakeShot(const std::string& name, const SShot& s)
{
	SParRecord shot = MakeDefinition(name, MissileClass, 36, s.model);
	shot.Number(21, s.flightType).Number(22, s.flightVariant).Number(27, s.speed).Number(28, s.beamTicks);
	shot.Number(29, 2).Number(30, s.areaDamage).Number(31, s.areaRadius).Number(33, s.damage);
	shot.Link(34, "SmallExplosion");
	if (s.trail)
	{
		shot.Link(8, "RocketTrail");
	}
	return shot;
}

/**
 * The guns that the sides have from the start of a game besides the light cannon, each launching a round of another
 * flight. A gun is the light cannon (its record copied: price, range, reload, ten rounds that come back one every ten
 * ticks) with its own look and round, which hurts as the cannon's shell does (damage 30, range 2): the guns are worth
 * alike to a computer player's design, which takes one or another. A ballistic dive tests no object on its way and
 * strikes only the ground, so the howitzer's shell bursts where it lands, hurting what stands within a cell. The direct
 * flight bursts as soon as it flies lower above the ground than its speed: a fall from high above, which a gun's round
 * fired at a tank never flies.
 */
const struct
{
	const char* name;
	const char* model;
	SShot round;
} Guns[] = {
	// An anti-tank gun's armour-piercing shell flies flat and straight at the point where its target stood.
	{"AntiTankGun", "HeavyCannon", {"ArmourPiercingShell", "Shell", false, 13, 0, 256, 0, 30, 0, 0}},
	// A seeker launcher's homing rocket steers on its target all the way.
	{"SeekerLauncher", "RocketLauncher", {"HomingRocket", "Rocket", true, 6, 0, 160, 0, 30, 0, 0}},
	// A guided rocket launcher's rocket flies to the point where its target stood when it was fired.
	{"GuidedRocketLauncher", "RocketLauncher", {"GuidedRocket", "Rocket", true, 6, 1, 160, 0, 30, 0, 0}},
	// A howitzer's shell climbs to its cruise height, flies over the target and dives on it.
	{"Howitzer", "HeavyCannon", {"HowitzerShell", "Shell", true, 14, 0, 192, 0, 30, 30, 1}},
	// A grenade launcher lobs its grenade in a high arc.
	{"GrenadeLauncher", "HeavyCannon", {"Grenade", "Shell", false, 10, 0, 160, 0, 30, 0, 0}},
	// A rail gun's slug flies straight at the point where its target stood.
	{"RailGun", "MachineGun", {"RailSlug", "Bullet", false, 13, 0, 256, 0, 30, 0, 0}},
};

/** The shots of the tower weapons below that no other weapon fires. */
const SShot TowerShots[] = {
	// A shock charge bursts where it is fired, the tick it is fired: a shock wave of four cells around the tower
	// that spares the tower's side and aircraft.
	{"ShockCharge", "Bullet", false, 8, 0, 0, 0, 40, 40, 4},
};

/**
 * The weapons of the sides' defence towers besides the tower cannon: aimed as the tower cannon (down from the tower's
 * top, part class bit 0 and a tolerance of 32; no chassis carries them), each loading its own shot (values as the
 * sides' weapons above), with the towers (by the computer players' names) that carry them and their look.
 */
const struct
{
	const char* name;
	const char* model;
	const char* shot;
	const char* sound;
	i32 kind, range, reload;
	const char* towerModel;
	const char* towers[3]; ///< per side; empty where the side has no tower with it
} TowerWeapons[] = {
	{"TowerLaser", "Laser", "LaserPulse", "SoundLaser", 3, 7, 70, "LaserTower", {"RIRBST", "EDBST", "LCBDE"}},
	{"TowerPlasma",
	 "ElectricEmitter",
	 "PlasmaBolt",
	 "SoundElectric",
	 3,
	 6,
	 60,
	 "ElectricEmitterTower",
	 {"", "EDBPB", "LCBGA"}},
	{"TowerShockCharge",
	 "ElectricEmitter",
	 "ShockCharge",
	 "SoundElectric",
	 6,
	 3,
	 80,
	 "ElectricEmitterTower",
	 {"RIRBBT", "EDBBT", ""}},
};
} // namespace

void AddSideFlightWeapons(SParFile& file, const std::map<std::string, u32>& research)
{
	for (const SShot& s : Shots)
	{
		file.tables.push_back(SParTable{0, AmmunitionTable, {MakeShot(s.name, s)}});
	}
	for (const auto& side : WeaponSides)
	{
		const std::string p = side.prefix;
		for (const SSideWeapon& w : SideWeapons)
		{
			SParRecord weapon = MakeDefinition(p + w.name, WeaponClass, 37, w.model);
			weapon.Number(4, w.price).Number(5, 160).Number(15, GroundMount).Number(16, 0).Number(26, w.kind);
			weapon.Number(14, 3).Number(17, 6).Number(18, 3).Number(19, 4).Number(20, 4).Number(22, 24).Number(23, 1);
			weapon.Number(27, w.antiAir).Number(28, w.range).Number(31, w.reload).Number(33, 10).Number(34, 10);
			weapon.Link(24, w.shot).Link(6, w.sound).Link(35, "MuzzleFlash");
			weapon.numbers.push_back(research.at(p + w.research));
			file.tables.push_back(SParTable{side.race, WeaponTable, {weapon}});
		}
	}
}

void AddWeaponKindSamples(SParFile& file, const std::map<std::string, u32>& research)
{
	for (const SShot& s : TowerShots)
	{
		file.tables.push_back(SParTable{0, AmmunitionTable, {MakeShot(s.name, s)}});
	}
	for (const auto& gun : Guns)
	{
		SParRecord round = MakeShot(gun.round.name, gun.round);
		round.Link(6, gun.round.trail ? "SoundRocket" : "SoundCannon");
		file.tables.push_back(SParTable{0, AmmunitionTable, {round}});
	}
	for (const auto& side : WeaponSides)
	{
		const std::string p = side.prefix;
		// A copy: the tables added below move the records.
		const SParRecord* found = FindRecord(file, p + "Cannon0");
		const SParRecord cannon = found ? *found : SParRecord{};
		for (const auto& gun : Guns)
		{
			if (!found)
			{
				break;
			}
			SParRecord weapon = cannon;
			weapon.name = p + gun.name;
			weapon.Text(1, gun.model).Link(24, gun.round.name).Link(6, gun.round.trail ? "SoundRocket" : "SoundCannon");
			// Weapon kind 6: the gun launches its round, which flies its own flight (the cannon's kind 1 draws a beam).
			weapon.Number(16, 0).Number(26, 6).Link(35, "MuzzleFlash");
			file.tables.push_back(SParTable{side.race, WeaponTable, {weapon}});
		}
		for (const auto& w : TowerWeapons)
		{
			SParRecord weapon = MakeDefinition(p + w.name, WeaponClass, 37, w.model);
			weapon.Number(4, 300).Number(5, 120).Number(15, 0x1).Number(16, 0).Number(26, w.kind);
			weapon.Number(14, 3).Number(17, 6).Number(18, 3).Number(19, 4).Number(20, 32).Number(22, 24).Number(23, 1);
			weapon.Number(28, w.range).Number(31, w.reload).Number(33, 10).Number(34, 10);
			weapon.Link(24, w.shot).Link(6, w.sound).Link(35, "MuzzleFlash");
			file.tables.push_back(SParTable{side.race, WeaponTable, {weapon}});
			SParRecord* tower = *w.towers[side.race - 1] ? FindRecord(file, w.towers[side.race - 1]) : nullptr;
			if (tower)
			{
				tower->Text(1, w.towerModel).Link(34, p + w.name);
			}
		}
		// Laser walls guard a base from its first fortifications on.
		if (SParRecord* wall = FindRecord(file, p + "LaserWallTower"); wall && !wall->numbers.empty())
		{
			wall->numbers.back() = research.at(p + "Fortification");
		}
	}
}

namespace
{
/**
 * The launchers among the guns above that carry a magazine of their own and load nothing by themselves (value 32):
 * rockets and artillery shells come from a supply centre. A launcher fires quicker than the gun it was copied from
 * (reload 24 ticks), so that its magazine is worth as much to a computer player's design as a gun that reloads by
 * itself: 100 rounds, about 2,500 ticks of fire before its tanks need the supply transporters. A round costs 1 and
 * takes 2 of a transporter's 400 (values 4 and 5 of the ammunition).
 */
const struct
{
	const char* weapon;
	const char* round;
} FiniteLaunchers[] = {
	{"SeekerLauncher", "HomingRocket"},
	{"GuidedRocketLauncher", "GuidedRocket"},
	{"Howitzer", "HowitzerShell"},
};
constexpr i32 LauncherRounds = 100;
constexpr i32 LauncherReload = 24;
} // namespace

void AddFiniteLauncherSamples(SParFile& file)
{
	for (const auto& launcher : FiniteLaunchers)
	{
		for (const auto& side : WeaponSides)
		{
			if (SParRecord* weapon = FindRecord(file, std::string(side.prefix) + launcher.weapon))
			{
				weapon->Number(31, LauncherReload).Number(32, 1).Number(34, LauncherRounds);
			}
		}
		if (SParRecord* round = FindRecord(file, launcher.round))
		{
			round->Number(4, 1).Number(5, 2);
		}
	}
}

void AddIonWeaponSamples(SParFile& file)
{
	// An ion charge flies straight at its target and does no harm to hit points: it adds ten times its damage to the
	// target's electronics, so one charge (700) takes a unit or a building over the disabled threshold of 600, and a
	// target left alone wakes some 400 ticks after the last charge, time enough for a repairer to take it over.
	const SShot charge = {"IonCharge", "ElectricBeam", false, 12, 0, 160, 0, 70, 0, 0};
	SParRecord shot = MakeShot(charge.name, charge);
	shot.Link(6, "SoundElectric");
	file.tables.push_back(SParTable{0, AmmunitionTable, {shot}});
	// Each side's ion cannon, aimed as the tower weapons, in the second part slot (value 36) of its defence towers
	// beside their first weapon. It reaches 8 cells, beyond the towers' other weapons: an attacker is disabled before
	// they hit it, and a repairer of the base may take it over before it is destroyed.
	const char* const towers[3][3] = {
		{"RIRBFO", "RIRBST", "RIRBBT"}, {"EDBPB", "EDBST", "EDBBT"}, {"LCBGA", "LCBDE", ""}};
	for (const auto& side : WeaponSides)
	{
		const std::string p = side.prefix;
		SParRecord weapon = MakeDefinition(p + "IonCannon", WeaponClass, 37, "ElectricEmitter");
		weapon.Number(4, 300).Number(5, 120).Number(15, 0x1).Number(16, 0).Number(26, 12);
		weapon.Number(14, 3).Number(17, 6).Number(18, 3).Number(19, 4).Number(20, 32).Number(22, 24).Number(23, 1);
		weapon.Number(28, 8).Number(31, 90).Number(33, 10).Number(34, 10);
		weapon.Link(24, charge.name).Link(6, "SoundElectric").Link(35, "MuzzleFlash");
		file.tables.push_back(SParTable{side.race, WeaponTable, {weapon}});
		// The side's repair tool takes a disabled enemy over in 90 ticks (its second work time): in the 300 it took,
		// the defenders round the base destroyed every attacker that a tower had disabled.
		if (SParRecord* tool = FindRecord(file, p + "RepairTool"))
		{
			tool->Number(21, 90);
		}
		for (const char* name : towers[side.race - 1])
		{
			if (SParRecord* tower = *name ? FindRecord(file, name) : nullptr)
			{
				tower->Link(36, p + "IonCannon");
			}
		}
	}
}
