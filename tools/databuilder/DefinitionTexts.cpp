// The names that the panel, the tool tips, the build tab, the designer and the research dialog show for the sample
// definitions and research projects ("translate" and the definition's name), and the video player's titles.
#include "databuilder/LanguageTexts.h"
#include "databuilder/ScenerySamples.h"

#include <iterator>

namespace
{
/** The definitions and research projects every side has under its own prefix ("RIR_Tank0"). */
const SLanguageText SideTexts[] = {
	{"AirCannon0", "Anti-aircraft cannon"},
	{"Amphibian", "Amphibian"},
	{"Armour2", "Reinforced armour"},
	{"Aviation", "Aviation"},
	{"BallisticControl", "Ballistic control"},
	{"Ballistics", "Ballistics"},
	{"Builder", "Builder"},
	{"Cannon0", "Light cannon"},
	{"Cannon1", "Cannon"},
	{"Cannon2", "Heavy cannon"},
	{"CompositeArmour", "Composite armour"},
	{"ContainerArm", "Container arm"},
	{"Engineering", "Engineering"},
	{"Factory", "Factory"},
	{"Fortification", "Fortification"},
	{"Freighter", "Freighter"},
	{"Gunship", "Gunship"},
	{"Headquarters", "Headquarters"},
	{"HeavyChassis", "Heavy chassis"},
	{"Hovercraft", "Hovercraft"},
	{"Jammer", "Radar jammer"},
	{"Laser0", "Laser"},
	{"LaserWallTower", "Laser wall tower"},
	{"Lasers", "Lasers"},
	{"Lifter", "Lifter"},
	{"Logistics", "Logistics"},
	{"Miner", "Miner"},
	{"Mining", "Mining"},
	{"Platoon0", "Platoon"},
	{"Platoon1", "Heavy platoon"},
	{"PowerGrid", "Power grid"},
	{"PowerPlant", "Power plant"},
	{"Radar", "Radar"},
	{"RadarDish", "Radar dish"},
	{"Refinery", "Refinery"},
	{"Relay", "Relay station"},
	{"RepairTool", "Repair tool"},
	{"Repairer", "Repair vehicle"},
	{"ResearchCentre", "Research centre"},
	{"Rocket0", "Rocket launcher"},
	{"Rockets", "Rockets"},
	{"Sapper", "Sapper"},
	{"ShadowGenerator", "Shadow generator"},
	{"Shield1", "Shield"},
	{"Silo", "Rocket silo"},
	{"SupplyTransporter", "Supply transporter"},
	{"Tank0", "Light tank"},
	{"Tank1", "Tank"},
	{"Tank2", "Heavy tank"},
	{"Targeting", "Targeting"},
	{"TransportCentre", "Transport centre"},
	{"Transporter", "Transporter"},
};

// Each prefix yields a full copy of SideTexts, so one entry added to that table gives three keys,
// and one prefix added here gives the names of a whole further side. The underscore belongs to the
// prefix and keeps these keys apart from the whole names in OtherTexts:
// "translateRIR_Headquarters" is put together from this table, while "translateRIRBHQ" is spelled
// out below, and neither stands in for the other.
const char* const SidePrefixes[] = {"RIR_", "ED_", "LC_"};

/** The other names, whole: the computer players' buildings and start units, the common parts, the research
 * projects of every side, the map objects and effects, and the videos. */
const SLanguageText OtherTexts[] = {
	{"translateBasicConstruction", "Basic construction"},
	{"translateBullets", "Bullets"},
	{"translateCannonShell", "Cannon shell"},
	{"translateConstructionSite", "Construction site"},
	{"translateConstructionSiteLarge", "Large construction site"},
	{"translateContainerArm", "Container arm"},
	{"translateEDBAB", "Supply centre"},
	{"translateEDBBA", "Civil factory"},
	{"translateEDBBT", "Heavy gun tower"},
	{"translateEDBFA", "Military factory"},
	{"translateEDBGM", "Power module"},
	{"translateEDBHQ", "Headquarters"},
	{"translateEDBMI", "Mine"},
	{"translateEDBPB", "Bunker"},
	{"translateEDBPP", "Power plant"},
	{"translateEDBRC", "Research centre"},
	{"translateEDBRE", "Refinery"},
	{"translateEDBST", "Gun tower"},
	{"translateEDUBU1", "Builder"},
	{"translateElectricBeam", "Electric discharge"},
	{"translateExplosionSmoke", "Smoke"},
	{"translateDamageFire", "Fire"},
	{"translateMuzzleFlash", "Muzzle flash"},
	{"translateRocketTrail", "Rocket trail"},
	{"translateVehicleWreck", "Wreck"},
	{"translateElectricEmitter", "Electric emitter"},
	{"translateElectricEmitterTower", "Electric tower"},
	{"translateFieldUnit", "Field unit"},
	{"translateHeavyCannon", "Heavy cannon"},
	{"translateHeavyCannonTower", "Heavy cannon tower"},
	{"translateHeavyShell", "Heavy shell"},
	{"translateJammer", "Radar jammer"},
	{"translateLCBAB", "Supply centre"},
	{"translateLCBBA", "Battery"},
	{"translateLCBBF", "Factory"},
	{"translateLCBDE", "Gun tower"},
	{"translateLCBGA", "Guard post"},
	{"translateLCBHQ", "Headquarters"},
	{"translateLCBMR", "Mine"},
	{"translateLCBPP", "Power plant"},
	{"translateLCBRC", "Research centre"},
	{"translateLCBSM", "Power module"},
	{"translateLCSOB1", "Scout gun"},
	{"translateLCUOB1", "Scout"},
	{"translateLaser", "Laser"},
	{"translateLaserBeam", "Laser beam"},
	{"translateLaserTower", "Laser tower"},
	{"translateLightningMissile0", "Lightning"},
	{"translateLightningMissile1", "Lightning"},
	{"translateMachineGun", "Machine gun"},
	{"translateMachineGunTower", "Machine gun tower"},
	{"translateMeteorMissile0", "Meteor"},
	{"translateNetworkStart", "Network game start"},
	{"translatePartExchange", "Part exchange"},
	{"translateRIRBAB", "Supply centre"},
	{"translateRIRBBA", "Civil factory"},
	{"translateRIRBBT", "Heavy gun tower"},
	{"translateRIRBFA", "Military factory"},
	{"translateRIRBFO", "Fort"},
	{"translateRIRBGM", "Power module"},
	{"translateRIRBHQ", "Headquarters"},
	{"translateRIRBPP", "Power plant"},
	{"translateRIRBRC", "Research centre"},
	{"translateRIRBRF", "Refinery"},
	{"translateRIRBST", "Gun tower"},
	{"translateRIRUBU1", "Builder"},
	{"translateRadarDish", "Radar dish"},
	{"translateRepairTool", "Repair tool"},
	{"translateRocketLauncher", "Rocket launcher"},
	{"translateRocketLauncherTower", "Rocket tower"},
	{"translateRockets", "Rockets"},
	{"translateSampleBallisticControl", "Ballistic control"},
	{"translateSampleBridge", "Bridge"},
	{"translateSampleBridge1", "Bridge"},
	{"translateSampleBridge2", "Bridge"},
	{"translateSampleBridge3", "Bridge"},
	{"translateSampleBridge4", "Bridge"},
	{"translateSampleBridge5", "Bridge"},
	{"translateSampleBridge6", "Bridge"},
	{"translateSampleDome", "Dome"},
	{"translateSampleLaserWallTower", "Laser wall tower"},
	{"translateSampleMine", "Mine"},
	{"translateSampleMissionStart", "The sample mission has begun."},
	{"translateSampleMoneyArtefact", "Money artefact"},
	{"translateSampleRepairArtefact", "Repair artefact"},
	{"translateSampleRock", "Rock"},
	{"translateSampleSilo", "Rocket silo"},
	{"translateSampleSpawner", "Spawner"},
	{"translateSampleStartPoint", "Start point"},
	{"translateSampleTeleport", "Teleport"},
	{"translateSampleWall0", "Wall"},
	{"translateSampleWall1", "Wall"},
	{"translateSampleWall2", "Wall"},
	{"translateSampleWall3", "Wall"},
	{"translateSampleWall4", "Wall"},
	{"translateSampleWall5", "Wall"},
	{"translateSampleWallBeam", "Laser wall"},
	{"translateSampleWallSite", "Wall site"},
	{"translateShadowGenerator", "Shadow generator"},
	{"translateSiloRocket", "Silo rocket"},
	{"translateSkirmishStart", "Skirmish start"},
	{"translateSmallExplosion", "Explosion"},
	{"translateTunnelling", "Tunnelling"},
	{"translateVideoED", "The second side's film"},
	{"translateVideoLC", "The third side's film"},
	{"translateVideoRIR", "The first side's film"},
	{"translateWake", "Wake"},
	{"translatecredits", "Credits"},
};
} // namespace

// Joins three sources into one list of key and shown text: the side names under each prefix, then
// the whole names, then the scenery's. Nothing is sorted or checked for repeats, so a key that
// stands in two sources comes out twice, and whoever adds a name must keep its key unique across
// all three. Each call builds the list afresh, and the pairs own their strings, so the caller may
// change or keep the result without touching the tables.
std::vector<std::pair<std::string, std::string>> DefinitionTexts()
{
	std::vector<std::pair<std::string, std::string>> texts;
	// The prefix is the outer loop, so the list holds one side's names as an unbroken run before
	// the next side begins: all of "RIR_", then "ED_", then "LC_".
	for (const char* prefix : SidePrefixes)
	{
		for (const SLanguageText& text : SideTexts)
		{
			// The first literal is wrapped in std::string because two plain character pointers
			// cannot be added. With the prefix "ED_" and the entry "Tank0" the key becomes
			// "translateEDL_Tank0" only if the prefix is misspelled; as the tables stand it is
			// "translateED_Tank0", with the text "Light tank". The text takes nothing from the
			// prefix, so all three sides show the same words for the same entry.
			texts.emplace_back(std::string("translate") + prefix + text.key, text.text);
		}
	}
	// These keys already carry "translate" and are taken as they stand, so an entry added to
	// OtherTexts must be spelled whole and in its exact case, as "translatecredits" with its small
	// c shows. Texts may repeat where keys may not: "translateEDBHQ", "translateLCBHQ" and
	// "translateRIRBHQ" all read "Headquarters".
	for (const SLanguageText& text : OtherTexts)
	{
		texts.emplace_back(text.key, text.text);
	}
	// The scenery pairs arrive with complete keys, so no prefix is added here. The loop variable
	// is a non-const reference because a const one would make the std::move below copy the strings
	// after all.
	for (auto& text : SceneryTexts())
	{
		// Moving hands the strings over to the new list, and the source pair must not be read
		// afterwards, since its contents are then unspecified.
		texts.push_back(std::move(text));
	}
	return texts;
}
