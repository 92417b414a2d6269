// The campaign scripts of the sample data set: the text form every campaign script is built from, and the sides'
// campaigns and tutorials that the front end's main screen starts, with the mission script they play.
#include "databuilder/SampleData.h"

#include <map>
#include <string>

namespace
{
/** One push of a script call's argument, with an optional comment. */
void Push(std::string& code, const std::string& operand, const char* comment = nullptr)
{
	code += "        0x1900 " + operand;
	if (comment)
	{
		code += std::string(32 > operand.size() + 15 ? 32 - operand.size() - 15 : 1, ' ') + "; " + comment;
	}
	code += "\n";
}

void Call(std::string& code, const char* host)
{
	code += std::string("        host ") + host + "\n";
}

/** The data labels of a script's texts: one label per distinct text, in the order they were first asked for. */
class CTextLabels
{
public:
	std::string Label(const std::string& text)
	{
		auto [entry, added] = m_labels.emplace(text, "text" + std::to_string(m_labels.size()));
		if (added)
		{
			// The assembler reads a backslash as an escape: a folder's backslash is written twice.
			std::string quoted;
			for (char c : text)
			{
				quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
			}
			m_data += entry->second + ": text \"" + quoted + "\"\n";
		}
		return "@" + entry->second;
	}
	const std::string& Data() const { return m_data; }

private:
	std::map<std::string, std::string> m_labels;
	std::string m_data;
};

/** The three sides: race number, the prefix of their definitions and of their scripts' and texts' names. */
struct SSide
{
	i32 race;
	const char* prefix;
	const char* name;
};
const SSide Sides[] = {{1, "RIR_", "RIR"}, {2, "ED_", "ED"}, {3, "LC_", "LC"}};

/** Player numbers of a side's game: the side plays its own number (the sample level's objects belong to players 0
 * and 1), the raiders are player 3, of the next side's race. */
constexpr i32 RaiderPlayer = 3;

/** Where a side's new tanks and the raiders come down on the sample level: two cells each. */
struct SSidePlaces
{
	i32 tanks[2][2];
	i32 raiders[2][2];
};
const SSidePlaces SidePlaces[] = {
	{{{14, 72}, {16, 72}}, {{28, 64}, {30, 64}}},
	{{{78, 22}, {80, 22}}, {{72, 38}, {74, 38}}},
	{{{40, 84}, {42, 84}}, {{40, 70}, {42, 70}}},
};

/** A tank of @p side with its cannon for the player whose handle is variable word 1, at (x, y) of the mission's
 * level on the surface: the level's origin (variable words 2 and 3) is added, since the level need not lie at the
 * grid's corner (beside a base it lies further east). */
void CreateTank(std::string& code, CTextLabels& texts, const SSide& side, i32 x, i32 y)
{
	const std::string prefix = side.prefix;
	Push(code, texts.Label(""), "CreateUnit (player, x, y, level 0, own script, tank, cannon, shell)");
	Push(code, texts.Label("CannonShell"));
	Push(code, texts.Label(""));
	Push(code, texts.Label(prefix + "Cannon0"));
	Push(code, texts.Label(prefix + "Tank0"));
	Push(code, texts.Label(""));
	Push(code, "0");
	code += "        0x1600 eax, [esi+12]\n        0x300 eax, " + std::to_string(y) + "\n";
	Push(code, "eax");
	code += "        0x1600 eax, [esi+8]\n        0x300 eax, " + std::to_string(x) + "\n";
	Push(code, "eax");
	code += "        0x1600 ecx, [esi+4]\n";
	Push(code, "ecx");
	Call(code, "CreateUnit");
}

/** The player handle of player @p number of the mission (the mission is [esi-12]) into variable word 1. */
void FetchPlayer(std::string& code, i32 number)
{
	Push(code, std::to_string(number), "GetPlayer (mission, number)");
	code += "        0x1600 ecx, [esi-12]\n";
	Push(code, "ecx");
	Call(code, "GetPlayer");
	code += "        0x1600 [esi+4], eax\n";
}

/** The goal line: SetConsoleText (mission, text) with the text's label. */
void ConsoleText(std::string& code, const std::string& label)
{
	Push(code, label, "SetConsoleText (mission, text)");
	code += "        0x1600 ecx, [esi-12]\n";
	Push(code, "ecx");
	Call(code, "SetConsoleText");
}

/**
 * The mission that a side's campaign opens with and its tutorial plays on the sample level: the side's player gets
 * two more tanks by its base, raiders of another side land nearby, the goal "destroy the raiders" is listed and a
 * message tells the player what to do. Every ten ticks the mission counts the raiders' units; when none is left the
 * goal is marked done, a second message says so and the side's player wins (its mission ends with result 1).
 *
 * Variables (words): 0 state, 1 a player handle of the moment, 2 and 3 the level's left and top cell.
 */
std::string SideMissionScript(i32 sideIndex)
{
	const SSide& side = Sides[sideIndex];
	const SSide& raiders = Sides[(sideIndex + 1) % 3];
	const SSidePlaces& places = SidePlaces[sideIndex];
	const i32 player = side.race - 1;
	const std::string name = side.name;
	CTextLabels texts;
	std::string code = "start:  0x1900 esi\n        0x1600 esi, [esp+8]\n";
	Push(code, texts.Label("translateSideMissionGoal" + name), "RegisterGoal (mission, 0, text)");
	Push(code, "0");
	code += "        0x1600 ecx, [esi-12]\n";
	Push(code, "ecx");
	// By index: the name also heads the family of formatted goal texts, which comes first in the table.
	Call(code, "862");
	Push(code, "1", "EnableGoal (mission, 0, 1)");
	Push(code, "0");
	code += "        0x1600 ecx, [esi-12]\n";
	Push(code, "ecx");
	Call(code, "EnableGoal");
	ConsoleText(code, texts.Label("translateSideMissionStart" + name));
	code += "        0x1600 ecx, [esi-12]                ; GetLeft (mission)\n";
	Push(code, "ecx");
	Call(code, "GetLeft");
	code += "        0x1600 [esi+8], eax\n"
			"        0x1600 ecx, [esi-12]                ; GetTop (mission)\n";
	Push(code, "ecx");
	Call(code, "GetTop");
	code += "        0x1600 [esi+12], eax\n";
	FetchPlayer(code, player);
	for (const auto& cell : places.tanks)
	{
		CreateTank(code, texts, side, cell[0], cell[1]);
	}
	FetchPlayer(code, RaiderPlayer);
	for (const auto& cell : places.raiders)
	{
		CreateTank(code, texts, raiders, cell[0], cell[1]);
	}
	code += "        0x1600 dword [esi], 1           ; next state: watch, in ten ticks\n"
			"        0x1600 eax, 10\n"
			"        0x1800 esi\n"
			"        0x1B00 4\n"
			"watch:  0x1900 esi\n"
			"        0x1600 esi, [esp+8]\n";
	FetchPlayer(code, RaiderPlayer);
	code += "        0x1600 ecx, [esi+4]             ; GetNumberOfUnits (player)\n";
	Push(code, "ecx");
	Call(code, "GetNumberOfUnits#2");
	code += "        0x307 eax, 0\n"
			"        0x1104 won\n"
			"        0x1600 eax, 10                  ; raiders left: look again in ten ticks\n"
			"        0x1800 esi\n"
			"        0x1B00 4\n"
			"won:\n";
	Push(code, "1", "SetGoalState (mission, 0, done)");
	Push(code, "0");
	code += "        0x1600 ecx, [esi-12]\n";
	Push(code, "ecx");
	Call(code, "SetGoalState");
	ConsoleText(code, texts.Label("translateSideMissionDone" + name));
	FetchPlayer(code, player);
	code += "        0x1600 ecx, [esi+4]             ; Victory (player)\n";
	Push(code, "ecx");
	Call(code, "Victory");
	code += "        0x1600 dword [esi], 2           ; next state: idle\n"
			"        0x1600 eax, 1000\n"
			"        0x1800 esi\n"
			"        0x1B00 4\n"
			"idle:   0x1600 eax, 1000\n"
			"        0x1B00 4\n";
	return "name \"Sample " + name + " mission\"\nkind 14\nvariables 16\nstate start\nstate watch\nstate idle\ndata\n" +
		   texts.Data() + "code\n" + code;
}

/** The players of side @p sideIndex's games: the side's own player, the other owner of the level's objects as a
 * computer player, and the raiders. */
std::vector<SSampleCampaignPlayer> SidePlayers(i32 sideIndex)
{
	const i32 race = Sides[sideIndex].race;
	std::vector<SSampleCampaignPlayer> players = {{race - 1, race, false}};
	for (i32 number = 0; number < 2; ++number)
	{
		if (number != race - 1)
		{
			players.push_back({number, number + 1, true});
		}
	}
	players.push_back({RaiderPlayer, Sides[(sideIndex + 1) % 3].race, true});
	return players;
}

/** SetControlledPlayer (player, slot 0): the side's player is the one the game screen plays, on slot 0's level. */
std::string ControlSidePlayer(i32 sideIndex)
{
	std::string code;
	Push(code, "0", "SetControlledPlayer (the side's player, slot 0)");
	Push(code, std::to_string(Sides[sideIndex].race - 1));
	Call(code, "SetControlledPlayer");
	return code;
}

/**
 * A side's campaign: the side's mission on the sample level, then the waiting second mission on it, beside the base
 * "SampleBase" in slot 1 (a mission ends into the next only while another level stays). When the first mission ends
 * (event 1), the second starts on slot 0 and the side's player takes it over.
 */
SSampleCampaign SideCampaign(i32 sideIndex)
{
	const std::string name = Sides[sideIndex].name;
	SSampleCampaign campaign;
	campaign.title = "translateCampaign" + name;
	campaign.header = "event 1 ended\n";
	campaign.players = SidePlayers(sideIndex);
	campaign.missions = {
		{"Sample", name + "\\Mission" + name, "translateSideMission" + name, {1, 0, 0, 0, 0, 0}},
		{"Sample", "SampleCampaignSecond", "translateSampleMission", {1, 0, 0, 0, 0, 0}},
		{"SampleBase", "SampleCampaignBase", "translateSampleMission", {2, 0, 0, 0, 0, 0}},
	};
	Push(campaign.start, "2", "StartMission (slot 1, mission 2): the base first");
	Push(campaign.start, "1");
	Call(campaign.start, "StartMission");
	Push(campaign.start, "0", "StartMission (slot 0, mission 0)");
	Push(campaign.start, "0");
	Call(campaign.start, "StartMission");
	campaign.start += ControlSidePlayer(sideIndex);
	campaign.code = "ended:  0x1600 eax, [esp+8]             ; the mission that ended\n"
					"        0x307 eax, 0\n"
					"        0x1105 done\n";
	Push(campaign.code, "1", "StartMission (slot 0, mission 1)");
	Push(campaign.code, "0");
	Call(campaign.code, "StartMission");
	campaign.code += ControlSidePlayer(sideIndex);
	campaign.code += "done:   0x1600 eax, 0\n"
					 "        0x1B00 12\n";
	return campaign;
}

/** A side's tutorial: the side's mission alone on the sample level; its victory ends the game. */
SSampleCampaign SideTutorial(i32 sideIndex)
{
	const std::string name = Sides[sideIndex].name;
	SSampleCampaign campaign;
	campaign.title = "translateTutorial" + name;
	campaign.players = SidePlayers(sideIndex);
	campaign.missions = {{"Sample", name + "\\Mission" + name, "translateSideMission" + name, {1, 0, 0, 0, 0, 0}}};
	Push(campaign.start, "0", "StartMission (slot 0, mission 0)");
	Push(campaign.start, "0");
	Call(campaign.start, "StartMission");
	campaign.start += ControlSidePlayer(sideIndex);
	return campaign;
}

/** GUIDs of the sides' scripts: the campaigns 0x20-0x22, the tutorials 0x23-0x25, the missions 0x26-0x28. */
GUID SideScriptGuid(u8 entry)
{
	GUID guid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00}};
	guid.Data4[7] = entry;
	return guid;
}
} // namespace

std::string SampleCampaignText(const SSampleCampaign& campaign)
{
	CTextLabels texts;
	const std::string none = texts.Label("");
	std::string code = "start:\n";
	for (const SSampleCampaignPlayer& player : campaign.players)
	{
		const std::string comment = "CreateCampaignPlayer (" + std::to_string(player.number) + ", race " +
									std::to_string(player.race) + (player.computer ? ", computer" : ", human") +
									", no text)";
		Push(code, none, comment.c_str());
		Push(code, player.computer ? "1" : "0");
		Push(code, std::to_string(player.race));
		Push(code, std::to_string(player.number));
		Call(code, "CreateCampaignPlayer");
	}
	for (size_t index = 0; index < campaign.missions.size(); ++index)
	{
		const SSampleCampaignMission& mission = campaign.missions[index];
		const std::string comment = "SetCampaignMission6 (" + std::to_string(index) + ", level, script, title, values)";
		for (size_t value = mission.values.size(); value-- > 0;)
		{
			Push(code, std::to_string(mission.values[value]),
				 value + 1 == mission.values.size() ? comment.c_str() : nullptr);
		}
		Push(code, texts.Label(mission.title));
		Push(code, texts.Label(mission.script));
		Push(code, texts.Label(mission.level));
		Push(code, std::to_string(index));
		Call(code, "SetCampaignMission6");
	}
	code += campaign.start;
	code += "        0x1600 eax, [esp+4]\n"
			"        0x1600 dword [eax], 1           ; next state: idle\n"
			"        0x1600 eax, 0\n"
			"        0x1B00 4\n"
			"idle:   0x1600 eax, 1000\n"
			"        0x1B00 4\n";
	code += campaign.code;
	return "name \"" + campaign.title + "\"\nkind 15\nvariables 8\nstate start\nstate idle\n" + campaign.header +
		   "data\n" + texts.Data() + "code\n" + code;
}

void AddSideCampaignSamples(CDataSet& data)
{
	for (i32 side = 0; side < 3; ++side)
	{
		const std::string name = Sides[side].name;
		const std::string folder = "Scripts\\Campaigns\\" + name + "\\";
		const u8 entry = static_cast<u8>(0x20 + side);
		AddScriptSample(data, (folder + "Campaign" + name + ".eco").c_str(), SideScriptGuid(entry),
						SampleCampaignText(SideCampaign(side)).c_str());
		AddScriptSample(data, (folder + "Tutorial" + name + ".eco").c_str(), SideScriptGuid(entry + 3),
						SampleCampaignText(SideTutorial(side)).c_str());
		AddScriptSample(data, (folder + "Mission" + name + ".eco").c_str(), SideScriptGuid(entry + 6),
						SideMissionScript(side).c_str());
	}
}
