#include "databuilder/SampleData.h"

#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/LanguageTexts.h"
#include "databuilder/LevelData.h"
#include "databuilder/ModelSamples.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/ScenerySamples.h"
#include "databuilder/SoundSamples.h"
#include "databuilder/TextureSamples.h"
#include "script/ScriptImage.h"
#include "scriptasm/ScriptAssembler.h"

#include <string>

namespace
{
/** The archives of the installation check, in string-table order (entries 8193-8207), with a folder for each. */
struct SInstallationArchive
{
	const char* name;
	const char* folder;
};

const SInstallationArchive InstallationArchives[] = {
	{"Textures.wd", "Textures"},     {"Meshes.wd", "Meshes"},     {"Parameters.wd", "Parameters"},
	{"Language.wd", "Language"},     {"Terrains.wd", "Terrains"}, {"Interface.wd", "Interface"},
	{"Sounds.wd", "Sounds"},         {"players.wd", "Players"},   {"Levels.wd", "Levels"},
	{"InterfaceEx.wd", "Interface"}, {"Scripts.wd", "Scripts"},   {"TerrainsEx.wd", "Terrains"},
	{"Wave22kH.wd", "Sounds"},       {"Update001.wd", "Update"},  {"Update002.wd", "Update"},
};

/** GUIDs of the sample files; fixed so that the data set is the same on every build. */
constexpr GUID SampleArchiveMemberGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr GUID SampleLooseGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};

std::string GuidTarget(const GUID& guid)
{
	CCountedString text;
	GuidToText(text, &guid);
	return std::string(">") + text.Text();
}

std::string Stem(const std::string& name)
{
	return name.substr(0, name.find('.'));
}
} // namespace

void AddInstallationArchives(CDataSet& data)
{
	for (const SInstallationArchive& archive : InstallationArchives)
	{
		SMemberOptions text;
		text.text = true;
		text.compressed = true;
		data.Archive(archive.name)
			.AddMember(std::string(archive.folder) + "\\" + Stem(archive.name) + ".txt",
					   std::string("Sample member of ") + archive.name + ".\n", text);
	}
	// Updates are newer than the archives they update.
	data.Archive("Update001.wd").SetTimeStamp(SampleArchiveStamp + FileTimeDay);
	data.Archive("Update002.wd").SetTimeStamp(SampleArchiveStamp + 2 * FileTimeDay);
}

void AddArchiveFormSamples(CDataSet& data)
{
	// Levels.wd keeps its header and directory compressed.
	CArchiveWriter& levels = data.Archive("Levels.wd");
	levels.SetCompressed(true);
	SMemberOptions plain;
	plain.header.name = "Plain sample";
	plain.header.value = 0x00015350; // "PS", version 1
	levels.AddMember("Levels\\PlainSample.dat", std::string("plain stored body"), plain);

	// A member with a GUID, and links to it by name and by GUID.
	CArchiveWriter& update = data.Archive("Update001.wd");
	SMemberOptions withGuid;
	withGuid.compressed = true;
	withGuid.compressedOnDisc = true;
	withGuid.header.name = "Guid sample";
	withGuid.header.hasGuid = true;
	withGuid.header.guid = SampleArchiveMemberGuid;
	update.AddMember("Update\\GuidSample.dat", std::string("member found by its GUID"), withGuid);
	update.AddLink("Update\\LinkByName.dat", "Update\\GuidSample.dat");
	update.AddLink("Update\\LinkByGuid.dat", GuidTarget(SampleArchiveMemberGuid));

	// The later update replaces a member of the earlier one.
	SMemberOptions replaced;
	replaced.text = true;
	data.Archive("Update002.wd")
		.AddMember("Update\\Update001.txt", std::string("Replaced by Update002.wd.\n"), replaced);
}

void AddLooseFileSamples(CDataSet& data)
{
	data.WriteLoose("Samples\\Headerless.txt", {}, std::string("A loose file without header.\n"), false);

	SHeaderFields plain;
	plain.name = "Loose plain";
	plain.value = 0x00014C50; // "PL", version 1
	data.WriteLoose("Samples\\Plain.dat", plain, std::string("loose plain body"), false);

	SHeaderFields compressed;
	compressed.name = "Loose compressed";
	compressed.value = 0x00014C43; // "CL", version 1
	compressed.hasGuid = true;
	compressed.guid = SampleLooseGuid;
	data.WriteLoose("Samples\\Compressed.dat", compressed, std::string("loose compressed body"), true);

	data.WriteLooseLink("Samples\\LinkByName.dat", {}, "Samples\\Plain.dat", false);
	data.WriteLooseLink("Samples\\LinkByGuid.dat", {}, GuidTarget(SampleLooseGuid), true);
}

namespace
{
void AppendCountedText(std::vector<u8>& out, const char* text)
{
	const std::string value(text);
	AppendU32(out, static_cast<u32>(value.size()));
	out.insert(out.end(), value.begin(), value.end());
}
} // namespace

void AddLanguageFile(CDataSet& data)
{
	std::vector<u8> body;
	AppendU32(body, LanguageFileMagic);
	AppendU32(body, LanguageFileVersion);
	auto moreTexts = SideCampaignTexts();
	const auto definitionTexts = DefinitionTexts();
	moreTexts.insert(moreTexts.end(), definitionTexts.begin(), definitionTexts.end());
	AppendU32(body, static_cast<u32>(EnglishTextCount) + static_cast<u32>(moreTexts.size()));
	for (int i = 0; i < EnglishTextCount; ++i)
	{
		AppendCountedText(body, EnglishTexts[i].key);
		AppendCountedText(body, EnglishTexts[i].text);
	}
	for (const auto& [key, text] : moreTexts)
	{
		AppendCountedText(body, key.c_str());
		AppendCountedText(body, text.c_str());
	}
	SMemberOptions options;
	options.compressed = true;
	data.Archive("Language.wd").AddMember(LanguageFileName, body, options);
}

namespace
{
/** The function lines, data and code of the handlers that every sample unit script shares. */
const char* const SharedUnitFunctions = R"(
function 1 stream
function 3 start
function 4 stop
function 5 halt row stopRow
function 7 move row moveRow
)";
const char* const SharedUnitData = R"(
moveName:        key "translateSampleMove"
moveDescription: key "translateSampleMoveDescription"
stopName:        key "translateSampleStop"
                 align 4
moveRow:         word 0, 0, 0, 1, @moveName, @moveDescription
stopRow:         word 0, 0, 0, 1, @stopName, @stopName
)";
const char* const SharedUnitCode = R"(
start:  0x1600 eax, 1
        0x1B00 4
stop:   0x1600 eax, 0
        0x1B00 4
halt:   0x1600 eax, [esp+4]
        0x1600 dword [eax+8], HALTMODE
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host StartCommand10
        0x1600 eax, 0                   ; done at once
        0x1B00 4
move:   0x1600 eax, [esp+4]             ; the variable block; then x, y, level
        0x1600 dword [eax+8], 1
        0x1600 ecx, [esp+16]            ; push level
        0x1900 ecx
        0x1600 ecx, [esp+16]            ; push y
        0x1900 ecx
        0x1600 ecx, [esp+16]            ; push x
        0x1900 ecx
        0x1600 ecx, [eax-12]            ; push the unit
        0x1900 ecx
        host StartCommand2
        0x1600 eax, 1                   ; the command was taken; the state function ends it
        0x1B00 16
)";

} // namespace

const char* const SampleAttackedReportCode = R"(
attacked:
        0x1600 eax, [esp+4]
        0x1600 ecx, [eax+28]
        0x300 ecx, 1
        0x1600 [eax+28], ecx
        0x1900 5
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host PlayTalk
        0x1600 eax, 0
        0x1B00 4
)";

namespace
{

/**
 * The unit script: a unit reads its own handle from the word before its instance's countdown (12 bytes before the
 * variable block). It answers move (kind 7: drive to the cell), attack (kind 8: drive to the target, and when it
 * stands while the target lives, wait five ticks and drive on) and stop (kind 5: stop at the next cell, done at
 * once); its state function ends a move once the unit stands with no request pending, and an attack once the target
 * is gone; an attack on the unit is reported with talk 5 and counted. The script holds a reference to the target
 * while its word names it, and a saved game keeps the target as an object reference.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 mode (0 idle, 1 moving, 2 attacking), 3 the attack target,
 * 4..6 the move's cell and level, 7 attacks reported.
 */
SSampleUnitScript SampleUnitScriptParts(u32 kind)
{
	SSampleUnitScript script;
	script.header = "name \"Sample unit script\"\nkind " + std::to_string(kind) +
					"\nvariables 32\nstate idle\nfunction 8 attack row attackRow\nevent 0 attacked\n";
	script.data = R"(
attackName:      key "translateSampleAttack"
                 align 4
attackRow:       word 0, 0, 0, 1, @attackName, @attackName
)";
	// An armed unit lets its weapons fire at what they find by themselves (SetWeaponMode: all weapons, mode 1)
	// whatever it does: standing, on its way, or crowding round its attack target out of reach of it.
	const bool armed = (kind & 0xFFF) == 2;
	script.handleWord = 3;
	script.code = R"(
idle:   0x1600 eax, [esp+4]
)";
	if (armed)
	{
		script.code += R"(
        0x1900 1
        0x1900 -1
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetWeaponMode
        0x1600 eax, [esp+4]
)";
	}
	script.code += R"(
        0x1600 ecx, [eax+8]             ; the mode
        0x307 ecx, 1
        0x1104 moving
        0x307 ecx, 2
        0x1104 attacking
        0x1600 eax, 10                  ; nothing to do: sleep ten ticks
        0x1B00 4
moving: 0x1900 esi
        0x1600 esi, [esp+8]
)" + SampleBusyCheck("") +
				   R"(finish: 0x1600 dword [esi+8], 0         ; done: the queue moves on
        0x1900 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host DropCommandTarget
busy:   0x1600 eax, 1
        0x1800 esi
        0x1B00 4
attacking:
        0x1900 esi
        0x1600 esi, [esp+8]
        0x1600 ecx, [esi+12]            ; the target gone: stop
        0x1900 ecx
        host IsAlive
        0x307 eax, 0
        0x1104 giveUp
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host HasNoCommand
        0x307 eax, 0
        0x1104 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host HasFlag1000
        0x307 eax, 0
        0x1105 busy
        0x1900 5                        ; standing: wait five ticks, then drive on (the move waits for the wait)
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand1
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host MoveToObject
        0x1400 busy
giveUp: 0x1600 ecx, [esi+12]            ; the target goes back
        0x1900 ecx
        host ScriptReleaseObject
        0x1600 dword [esi+12], 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand10
        0x1400 finish
attack: 0x1600 eax, [esp+4]
        0x1600 ecx, [esp+8]             ; the target
        0x307 ecx, 0
        0x1104 noTarget
        0x1900 esi
        0x1600 esi, [esp+8]
        0x1600 ecx, [esi+12]            ; a target held before goes back
        0x1900 ecx
        host ScriptReleaseObject
        0x1600 ecx, [esp+12]            ; the new one is held while the word names it
        0x1900 ecx
        host ScriptAddRef
        0x1600 ecx, [esp+12]
        0x1600 dword [esi+8], 2
        0x1600 [esi+12], ecx
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host MoveToObject
        0x1600 eax, 1
        0x1800 esi
        0x1B00 8
noTarget:
        0x1600 eax, 0
        0x1B00 8
)" + std::string(SampleAttackedReportCode);
	return script;
}

/** The mission script: state 0 shows a text on the console through its mission and moves on to state 1. */
const char* const SampleMissionScript = R"(
name "Sample mission script"
kind 14                                 ; mission
variables 8
state start
state wait
function 1 stream
data
hello:  text "translateSampleMissionStart"
code
start:  0x1600 eax, [esp+4]
        0x1900 @hello
        0x1600 ecx, [eax-12]            ; push the mission
        0x1900 ecx
        host SetConsoleText
        0x1600 eax, [esp+4]
        0x1600 dword [eax], 1           ; next state: wait
        0x1600 eax, 0
        0x1B00 4
wait:   0x1600 eax, 1000
        0x1B00 4
)";

/** The players of the sample campaigns: player 0 of the first side, the human, and player 1 of the third. */
const std::vector<SSampleCampaignPlayer> SampleCampaignPlayers = {{0, 1, false}, {1, 3, true}};

/**
 * The sample campaign: two players, three missions (the first two on the sample level, a base "SampleBase" in
 * slot 1). Its first step starts the base and the first mission; when the first mission ends (event 1) it starts the
 * second on slot 0.
 */
SSampleCampaign SampleCampaignParts()
{
	SSampleCampaign campaign;
	campaign.title = "translateSampleCampaign";
	campaign.header = "event 1 ended\n";
	campaign.players = SampleCampaignPlayers;
	campaign.missions = {
		{"Sample", "SampleCampaignFirst", "translateSampleMission", {1, 0, 0, 0, 0, 0}},
		{"Sample", "SampleCampaignSecond", "translateSampleMission", {1, 0, 0, 0, 0, 0}},
		{"SampleBase", "SampleCampaignBase", "translateSampleMission", {2, 0, 0, 0, 0, 0}},
	};
	campaign.start = R"(
        0x1900 2                        ; StartMission (slot 1, mission 2): the base first, so that the
        0x1900 1                        ; mission's level goes beside it
        host StartMission
        0x1900 0                        ; StartMission (slot 0, mission 0)
        0x1900 0
        host StartMission
)";
	campaign.code = R"(
ended:  0x1600 eax, [esp+8]             ; the mission that ended
        0x307 eax, 0
        0x1105 done
        0x1900 1                        ; StartMission (slot 0, mission 1)
        0x1900 0
        host StartMission
done:   0x1600 eax, 0
        0x1B00 12
)";
	return campaign;
}

/** A mission script that ends its mission with result 1 once its level has run 50 ticks. */
const char* const SampleCampaignFirstScript = R"(
name "Sample campaign mission"
kind 14
variables 8
state start
state finish
state idle
function 1 stream
code
start:  0x1600 eax, [esp+4]
        0x1600 dword [eax], 1           ; next state: finish, in 50 ticks
        0x1600 eax, 50
        0x1B00 4
finish: 0x1600 ecx, [esp+4]
        0x1600 dword [ecx], 2
        0x1900 1                        ; EndMission (mission, result 1)
        0x1600 edx, [ecx-12]
        0x1900 edx
        host EndMission
        0x1600 eax, 1000
        0x1B00 4
idle:   0x1600 eax, 1000
        0x1B00 4
)";

/** A mission script that only waits: the second mission and the base. */
const char* const SampleCampaignWaitScript = R"(
name "Sample campaign waiting mission"
kind 14
variables 8
state idle
function 1 stream
code
idle:   0x1600 eax, 1000
        0x1B00 4
)";

void AddScript(CDataSet& data, const char* name, const GUID& guid, const char* text)
{
	CScriptImage image;
	SScriptAsmHeader header;
	std::string error;
	if (!AssembleScript(text, image, header, error))
	{
		std::fprintf(stderr, "databuilder: %s: %s\n", name, error.c_str());
		data.CountFailure();
		return;
	}
	SMemberOptions options;
	options.compressed = true;
	options.header.name = header.name;
	options.header.value = header.kind;
	options.header.hasGuid = true;
	options.header.guid = guid;
	data.Archive("Scripts.wd").AddMember(name, EncodeScriptBody(image), options);
}

/**
 * The sample unit script under the other default GUIDs that units made from designs fall back to (the program's
 * prefix, then the set byte and the entry): armed, unarmed and armed flying units of human players (set 0) and of
 * computer players (set 1). They are hidden from the choice lists, where the sample unit script stands for them.
 */
void AddDefaultUnitScripts(CDataSet& data)
{
	struct SDefault
	{
		u8 set;
		u8 entry;
		u32 kind;
		const char* name;
	};
	static const SDefault defaults[] = {
		{0, 1, 10, "Scripts\\Units\\SampleUnarmed.eco"},
		{0, 8, 9, "Scripts\\Units\\SampleFlying.eco"},
		{1, 0, 2, "Scripts\\Units\\SampleArmedAI.eco"},
		{1, 1, 10, "Scripts\\Units\\SampleUnarmedAI.eco"},
		{1, 8, 9, "Scripts\\Units\\SampleFlyingAI.eco"},
		// The service vehicles drive and stop as any unit does: a design of them can be made (the repairer and the
		// sapper have scripts of their own).
		{0, 7, 7, "Scripts\\Units\\SampleSupplier.eco"},
		{1, 7, 7, "Scripts\\Units\\SampleSupplierAI.eco"},
	};
	for (const SDefault& d : defaults)
	{
		GUID guid = SampleUnitScriptGuid;
		guid.Data4[6] = d.set;
		guid.Data4[7] = d.entry;
		AddScriptSample(data, d.name, guid, SampleUnitScriptText(SampleUnitScriptParts(d.kind | 0x1000)).c_str());
	}
}
} // namespace

const GUID SampleUnitScriptGuid = {0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const GUID SampleMissionScriptGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01}};
const GUID SampleChoiceCampaignGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x14}};
const GUID SampleCampaignScriptGuids[4] = {
	{0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x10}},
	{0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x11}},
	{0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x12}},
	{0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x13}},
};

void AddScriptSamples(CDataSet& data)
{
	AddScriptSample(data, "Scripts\\Units\\SampleUnit.eco", SampleUnitScriptGuid,
					SampleUnitScriptText(SampleUnitScriptParts(2)).c_str());
	AddDefaultUnitScripts(data);
	AddScript(data, "Scripts\\Campaigns\\SampleMission.eco", SampleMissionScriptGuid,
			  (std::string(SampleMissionScript) + ScriptStreamCode(2)).c_str());
	AddScript(data, "Scripts\\Campaigns\\SampleCampaign.eco", SampleCampaignScriptGuids[0],
			  SampleCampaignText(SampleCampaignParts()).c_str());
	AddScript(data, "Scripts\\Campaigns\\SampleCampaignFirst.eco", SampleCampaignScriptGuids[1],
			  (std::string(SampleCampaignFirstScript) + ScriptStreamCode(2)).c_str());
	AddScript(data, "Scripts\\Campaigns\\SampleCampaignSecond.eco", SampleCampaignScriptGuids[2],
			  (std::string(SampleCampaignWaitScript) + ScriptStreamCode(2)).c_str());
	AddScript(data, "Scripts\\Campaigns\\SampleCampaignBase.eco", SampleCampaignScriptGuids[3],
			  (std::string(SampleCampaignWaitScript) + ScriptStreamCode(2)).c_str());
	AddPlatoonScriptSamples(data);
	AddUnitScriptSamples(data);
	AddSetupScriptSamples(data);
	AddSideCampaignSamples(data);
}

void BuildSampleData(CDataSet& data)
{
	AddInstallationArchives(data);
	AddArchiveFormSamples(data);
	AddLooseFileSamples(data);
	AddLanguageFile(data);
	AddScriptSamples(data);
	AddParameterFile(data);
	AddLevelSamples(data);
	AddSurfaceTerrainSets(data);
	AddCampaignBaseLevel(data);
	AddTextureSamples(data);
	AddSoundSamples(data);
	AddGuiSamples(data);
	AddInterfaceSetSamples(data);
	AddModelSamples(data, ReferencedModelNames(BuildSampleParameters()));
	AddEditorPalette(data);
	AddFrontEndSamples(data);
	AddVideoSamples(data);
}

void AddEditorPalette(CDataSet& data)
{
	// Buildings and units of each side, the neutral teleport, the bridge, the start-point marker and the scenery's
	// tree and stone groups; a line with
	// trailing blanks and one naming no definition show how the editor trims and skips.
	std::string text;
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		for (const char* name : {"Headquarters", "PowerPlant", "Factory", "ResearchCentre", "Refinery"})
		{
			text += std::string(side) + name + "\r\n";
		}
	}
	text += "SampleTeleport   \r\n";
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		for (const char* name : {"Tank0", "Builder", "Miner"})
		{
			text += std::string(side) + name + "\r\n";
		}
	}
	text += "SampleBridge\r\nSampleStartPoint\r\nNotADefinition\r\n";
	text += SceneryPaletteLines();
	SMemberOptions options;
	options.text = true;
	data.Archive("Parameters.wd").AddMember("Parameters\\objdef.txt", text, options);
}

namespace
{
/** The words of every sample unit script's variable block (its "variables 32"). */
constexpr int SampleUnitScriptWords = 8;

/** Function 1 of the sample unit scripts: the state and every word after the 200 of a new block go with a saved
 * game, so that a loaded unit goes on with its mode, job, target and counts. The handle word goes as the object
 * reference of the archive (a loaded game numbers its objects again), held by the script as before. */
std::string UnitStreamCode(int handleWord)
{
	return ScriptStreamCode(SampleUnitScriptWords,
							[handleWord](int word) { return word == handleWord ? "ScriptStreamCountedRef" : nullptr; });
}
} // namespace

std::string ScriptStreamCode(int words, const std::function<const char*(int word)>& referenceHost)
{
	std::string code = "stream: 0x1600 eax, [esp+4]\n        0x1900 eax\n        host ScriptStreamValue\n";
	for (int word = 2; word < words; ++word)
	{
		const char* host = referenceHost ? referenceHost(word) : nullptr;
		code += "        0x1600 eax, [esp+4]\n        0x604 ecx, [eax+" + std::to_string(4 * word) +
				"]\n        0x1900 ecx\n        host " + (host ? host : "ScriptStreamValue") + "\n";
	}
	return code + "        0x1600 eax, 1\n        0x1B00 4\n";
}

std::string SampleBusyCheck(const std::string& label)
{
	const std::string start = label.empty() ? std::string(8, ' ') : label + ": ";
	return start + R"(0x1600 ecx, [esi-12]            ; a request still pending?
        0x1900 ecx
        host HasNoCommand
        0x307 eax, 0
        0x1104 busy
        0x1600 ecx, [esi-12]            ; still on its way?
        0x1900 ecx
        host HasFlag1000
        0x307 eax, 0
        0x1105 busy
)";
}

std::string SampleUnitScriptText(const SSampleUnitScript& script)
{
	std::string code = SharedUnitCode;
	const std::string halt = "HALTMODE";
	code.replace(code.find(halt), halt.size(), std::to_string(script.haltMode));
	return script.header + SharedUnitFunctions + "data" + SharedUnitData + script.data + "code" + script.code + code +
		   UnitStreamCode(script.handleWord);
}

void AddScriptSample(CDataSet& data, const char* name, const GUID& guid, const char* text)
{
	AddScript(data, name, guid, text);
}

namespace
{
/** The subtitles of the sample videos, a block each, in the file's own grammar: two lines low in the picture, and
 * one of the sides' films a line near the top. */
const char* const SampleSubtitlesText = "// Subtitles of the videos: a block per video, its lines with their times\r\n"
										"cutscene credits\r\n"
										"{\r\n"
										"text 0.1 \"The sample data set\"\r\n"
										"text 0.6 \"Thank you for playing\"\r\n"
										"}\r\n"
										"cutscene VideoRIR\r\n"
										"{\r\n"
										"PosY 0.1\r\n"
										"text 0.05 \"The first side gathers its forces\"\r\n"
										"}\r\n"
										"cutscene VideoED\r\n"
										"{\r\n"
										"text 0.05 \"The second side holds the north\"\r\n"
										"}\r\n"
										"cutscene VideoLC\r\n"
										"{\r\n"
										"text 0.05 \"The third side comes from the sky\"\r\n"
										"}\r\n";

/** The credits: groups of names in the file's own grammar, with a comment and a blank line as the file may have. */
const char* const SampleCreditsText = "// Who made the sample data set\r\n"
									  "group Programming\r\n"
									  "{\r\n"
									  "  The engine team\r\n"
									  "  The tools team\r\n"
									  "}\r\n"
									  "\r\n"
									  "group Sample data\r\n"
									  "{\r\n"
									  "The data builder\r\n"
									  "}\r\n"
									  "group Thanks\r\n"
									  "{\r\n"
									  "Everyone who played\r\n"
									  "}\r\n";

/**
 * A campaign that offers the choice of its next mission: the sample campaign's players, the base "SampleBase" in
 * slot 1 and two missions on the sample level marked as available, at their places on the globe (longitude and
 * latitude in the second and third values); the base is a mission of state 2. Its first step offers the choice; when
 * a mission is chosen (event 0) it starts it on slot 0.
 */
SSampleCampaign SampleChoiceCampaignParts()
{
	SSampleCampaign campaign;
	campaign.title = "translateSampleCampaign";
	campaign.header = "event 0 chosen\n";
	campaign.players = SampleCampaignPlayers;
	campaign.missions = {
		{"Sample", "SampleCampaignFirst", "translateSampleMission", {1, 30, 20, 0, 0, 0}},
		{"Sample", "SampleCampaignSecond", "translateSampleMission", {1, 200, -35, 0, 0, 0}},
		{"SampleBase", "SampleCampaignBase", "translateSampleMission", {2, 100, 0, 0, 0, 0}},
	};
	campaign.start = R"(
        0x1900 1                        ; missions 0 and 1 available: both marks
        0x1900 0
        host SetMissionFlag10
        0x1900 1
        0x1900 0
        host SetMissionFlag20
        0x1900 1
        0x1900 1
        host SetMissionFlag10
        0x1900 1
        0x1900 1
        host SetMissionFlag20
        0x1900 2                        ; SetMissionState (2, 2)
        0x1900 2
        host SetMissionState
        0x1900 2                        ; StartMission (slot 1, mission 2)
        0x1900 1
        host StartMission
        0x1900 1                        ; the campaign value 1 (entry 375): the choice is offered
        host SetCampaignObject
)";
	campaign.code = R"(
chosen: 0x1600 eax, [esp+8]             ; StartMission (slot 0, the chosen mission)
        0x1900 eax
        0x1900 0
        host StartMission
        0x1600 eax, 0
        0x1B00 8
)";
	return campaign;
}
} // namespace

void AddFrontEndSamples(CDataSet& data)
{
	data.WriteLoose("Language\\credits.txt", {}, std::string(SampleCreditsText), false);
	data.WriteLoose("Language\\subtitles.txt", {}, std::string(SampleSubtitlesText), false);
	AddScript(data, "Scripts\\Campaigns\\SampleChoice.eco", SampleChoiceCampaignGuid,
			  SampleCampaignText(SampleChoiceCampaignParts()).c_str());
	AddMissionChoiceModels(data);
}
