// The campaign scripts of the sample data set: the text form every campaign script is built from, and the sides'
// campaigns and tutorials that the front end's main screen starts, with their mission scripts, their level and their
// texts.
#include "databuilder/DataSet.h"
#include "databuilder/LanguageTexts.h"
#include "databuilder/LevelData.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/SampleData.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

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

/** Player numbers of a side's game: the side plays its own number (race - 1), the raiders are player 3, of the next
 * side's race. */
constexpr i32 RaiderPlayer = 3;

/** Ticks a side's campaign offers the choice of its first mission before it starts the first one itself. */
constexpr i32 ChoiceWait = 100;

/** The level all the sides' missions play on, "Levels\CampaignField": open ground with two hills off the ways. */
constexpr i32 FieldSize = 64;
const GUID CampaignFieldLandGuid = {0x6B1E0A11, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}};
const GUID CampaignFieldMissionGuid = {0x6B1E0A11, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02}};

/** A cell of the field, relative to its corner. */
struct SCell
{
	i32 x;
	i32 y;
};

/** The field's tunnel entrance (on the surface and on the tunnel level below) and the far end of the tunnel section
 * that it leads down to, six cells east. */
constexpr SCell TunnelEntrance = {40, 40};
constexpr SCell TunnelEnd = {46, 40};
/** The raiders' machine-gun tower in the north-west of the field (of the table every side's players may own), disabled
 * when the field is laid out. */
constexpr SCell RaiderTower = {8, 6};
constexpr const char* CapturedBuilding = "MachineGunTower";

/** What a mission tells the player on the way, each in a console line of its own (a plan's bits). */
enum EReport : u32
{
	ReportRaidersLeft = 1, ///< how many raiders are left, each time fewer are
	ReportEnemyHits = 2,   ///< the hit points the first raider has left, each time it is hit
	ReportHalfway = 4,     ///< that the first of the player's units has come halfway to the place
	ReportMoney = 8,       ///< the money the player has for the building
};

/** What a mission asks of the player. */
enum class EGoal
{
	Destroy, ///< no unit of the raiders is left
	Reach,   ///< a unit stands in the 3 x 3 cells around the place
	Survive, ///< the player still has units when the mission has run the given time
	Build,   ///< the player's buildings of the building's kind on the level reach the count
};

/** A weather area a mission starts when its time has come; its console line's key ends in the text suffix. */
struct SMissionWeather
{
	enum EKind
	{
		MeteorRain, ///< a meteor rain over the cell's circle of the radius
		Wind,       ///< a wind over the whole level, blowing towards the direction (0..255: 0 north, 64 east)
	} kind;
	i32 time;
	SCell cell;
	i32 radius;
	i32 direction;
	const char* text; ///< the key's suffix
	const char* line; ///< the console line
};

/**
 * One mission of a side's campaign or tutorial: what it places, what it asks and the texts it shows. The player's
 * units are tanks of its side, the raiders tanks of the next side. Every text is a key of the side's own (the side's
 * name is appended), so that the language file may tell each side's story.
 */
struct SMissionPlan
{
	const char* name; ///< the mission's script and text stem: "...\<name><side>.eco", "translate<name><side>..."
	EGoal goal;
	std::vector<SCell> units;   ///< the player's tanks
	std::vector<SCell> raiders; ///< the raiders' first wave
	/** Where the raiders drive to when they land (x < 0: they stay where they are and fire at what comes). */
	SCell raidersTarget;
	/** The place of a Reach goal, the cell the player's units are sent to by the demonstration / the convoy, or the
	 * cell where the demonstration of a Build goal raises the building. */
	SCell place;
	/** Ticks after which the mission does the lesson itself when the player has not (0: at once, the convoy's own
	 * drive; -1: never). */
	i32 demonstration;
	/** A second wave: its cells and the mission time at which it lands (0: none); it drives to raidersTarget. */
	std::vector<SCell> secondWave;
	i32 secondWaveTime;
	/** Survive: the mission time to hold out. */
	i32 surviveTime;
	/** Build: the building's definition name after the side's prefix, how many of its kind must stand, and the cell
	 * of the player's builder (the demonstration has it build at the place). */
	const char* building;
	i32 buildCount;
	SCell builder;
	/** The weather the mission starts at its times, in time order. */
	std::vector<SMissionWeather> weather = {};
	/** Artefacts the mission lays on the field when it starts: the definition's name and the cell. */
	std::vector<std::pair<const char*, SCell>> artefacts = {};
	/** What the mission tells the player on the way (EReport bits). */
	u32 reports = 0;
	/** The cell on the tunnel level (level 1) that the plan's last tank is sent to at the start, down through the
	 * field's tunnel entrance (x < 0: none). */
	SCell tunnel = {-1, -1};
	/** A capture: the cell of the raiders' disabled tower (the field's) that the mission's repairer takes over, and
	 * the repairer's cell (x < 0: none): the mission's second goal, met once the player holds the tower. */
	SCell captured = {-1, -1};
	SCell repairer = {-1, -1};
};

/** The missions of a side's campaign: beat the raiders, bring the convoy through, raise a power plant at the outpost,
 * hold the crossing. */
const std::vector<SMissionPlan>& CampaignPlans()
{
	static const std::vector<SMissionPlan> plans = {
		{"Raiders",
		 EGoal::Destroy,
		 {{10, 50}, {13, 50}, {16, 50}, {13, 53}},
		 {{40, 22}, {43, 22}},
		 {15, 46},
		 {-1, -1},
		 -1,
		 {},
		 0,
		 0,
		 nullptr,
		 0,
		 {-1, -1},
		 {},
		 {},
		 ReportRaidersLeft,
		 {-1, -1},
		 // The raiders left a machine-gun tower north-west of the hills, disabled: the camp's repairer takes it over.
		 RaiderTower,
		 {RaiderTower.x, RaiderTower.y + 6}},
		{"Convoy",
		 EGoal::Reach,
		 {{8, 56}, {11, 56}, {14, 56}},
		 {{36, 28}},
		 {-1, -1},
		 {51, 13},
		 0,
		 {},
		 0,
		 0,
		 nullptr,
		 0,
		 {-1, -1},
		 // A wind rises as the convoy sets out; the raiders' mines lie on the way (the field's), and the outpost's
		 // supplies wait on the way and at the outpost for the convoy to take.
		 {{SMissionWeather::Wind,
		   0,
		   {-1, -1},
		   0,
		   32,
		   "Wind",
		   "A wind rises from the south-west, at the convoy's back."}},
		 {{"SampleRepairArtefact", {30, 33}}, {"SampleMoneyArtefact", {47, 16}}},
		 ReportHalfway},
		{"Outpost",
		 EGoal::Build,
		 {{30, 50}, {33, 50}},
		 {},
		 {-1, -1},
		 {24, 40},
		 300,
		 {},
		 0,
		 0,
		 "PowerPlant",
		 1,
		 {27, 46},
		 {},
		 {},
		 ReportMoney},
		{"Hold",
		 EGoal::Survive,
		 {{30, 30}, {33, 30}, {30, 33}, {33, 33}},
		 {{56, 6}, {58, 6}},
		 {32, 32},
		 {-1, -1},
		 -1,
		 {{6, 58}, {8, 58}},
		 300,
		 900,
		 nullptr,
		 0,
		 {-1, -1},
		 // Meteors fall on the raiders' way in from the north-east; then a wind from the east.
		 {{SMissionWeather::MeteorRain,
		   100,
		   {52, 12},
		   6,
		   0,
		   "Meteors",
		   "Meteors fall on the raiders' way in from the north-east!"},
		  {SMissionWeather::Wind, 400, {-1, -1}, 0, 192, "Wind", "A wind blows from the east."}},
		 {},
		 0,
		 // A scout goes down through the entrance south-east of the crossing and along the tunnel east of it.
		 TunnelEnd},
	};
	return plans;
}

/** The lessons of a side's tutorial: moving and the camera, selecting, groups and attacking, meeting an attack. */
const std::vector<SMissionPlan>& TutorialPlans()
{
	static const std::vector<SMissionPlan> plans = {
		{"LessonMove", EGoal::Reach, {{10, 50}, {13, 50}}, {}, {-1, -1}, {18, 30}, 300, {}, 0, 0, nullptr, 0, {-1, -1}},
		{"LessonAttack",
		 EGoal::Destroy,
		 {{10, 50}, {13, 50}, {16, 50}},
		 {{22, 42}},
		 {-1, -1},
		 {-1, -1},
		 300,
		 {},
		 0,
		 0,
		 nullptr,
		 0,
		 {-1, -1},
		 {},
		 {},
		 ReportEnemyHits},
		{"LessonDefend",
		 EGoal::Destroy,
		 {{10, 50}, {13, 50}, {16, 50}, {13, 53}},
		 {{40, 20}, {43, 20}},
		 {14, 46},
		 {-1, -1},
		 -1,
		 {},
		 0,
		 0,
		 nullptr,
		 0,
		 {-1, -1},
		 {},
		 {},
		 ReportRaidersLeft},
	};
	return plans;
}

/**
 * The code of a mission script in the making. Every state function saves esi and points it at the variable block;
 * the mission's handle is the word 12 bytes before it. Variables (words): 0 state, 1 a player handle of the moment,
 * 2 and 3 the level's left and top cell, 4..7 the player's units, 8..11 the raiders, 12 the demonstration done,
 * 13 the second wave landed, 14 the player's builder, 15 the weather areas started, 16 the count or the hit points
 * last reported, 17 the distance from the player's units to the place at the start, 18 the halfway line shown,
 * 19 the player's repairer, 20 the scout sent on along the tunnel.
 */
class CMissionCode
{
public:
	std::string& Code() { return m_code; }
	CTextLabels& Texts() { return m_texts; }

	void Line(const std::string& line) { m_code += "        " + line + "\n"; }
	void Label(const std::string& label) { m_code += label + ":\n"; }
	/** The mission's handle pushed as a call's target. */
	void PushMission()
	{
		Line("0x1600 ecx, [esi-12]");
		Push(m_code, "ecx");
	}
	/** A host call on the mission with @p arguments (pushed last to first). */
	void MissionCall(const char* host, const std::vector<std::string>& arguments)
	{
		for (size_t i = arguments.size(); i-- > 0;)
		{
			Push(m_code, arguments[i]);
		}
		PushMission();
		Call(m_code, host);
	}
	/** SetConsoleText (mission, key). */
	void Console(const std::string& key) { MissionCall("SetConsoleText", {m_texts.Label(key)}); }
	/** The player handle of player @p number into variable word 1. */
	void FetchPlayer(i32 number)
	{
		MissionCall("GetPlayer", {std::to_string(number)});
		Line("0x1600 [esi+4], eax");
	}
	/** A tank of @p side for the player in variable word 1 at @p cell of the level; its handle into word @p slot. */
	void CreateTank(const SSide& side, SCell cell, i32 slot)
	{
		const std::string prefix = side.prefix;
		CreateUnit("SampleUnit", prefix + "Tank0", prefix + "Cannon0", "CannonShell", cell, slot,
				   "CreateUnit (player, x, y, level 0, the sample unit script, tank, cannon, shell)");
	}
	/** A unit of @p chassis with unit script @p script and the weapon and ammunition (empty: none) in its first slot,
	 * for the player in variable word 1 at @p cell of the level; its handle into word @p slot. */
	void CreateUnit(const std::string& script, const std::string& chassis, const std::string& weapon,
					const std::string& ammunition, SCell cell, i32 slot, const char* comment)
	{
		Push(m_code, m_texts.Label(""), comment);
		Push(m_code, m_texts.Label(ammunition));
		Push(m_code, m_texts.Label(""));
		Push(m_code, m_texts.Label(weapon));
		Push(m_code, m_texts.Label(chassis));
		Push(m_code, m_texts.Label(script));
		Push(m_code, "0");
		PushCell(cell);
		Line("0x1600 ecx, [esi+4]");
		Push(m_code, "ecx");
		Call(m_code, "CreateUnit");
		if (slot >= 0)
		{
			Line("0x1600 [esi+" + std::to_string(4 * slot) + "], eax");
			// The script holds the unit it keeps (ScriptAddRef): a saved game keeps the word as an object
			// reference, which a loaded game numbers again.
			const std::string held = NewLabel();
			Line("0x307 eax, 0");
			Line("0x1104 " + held);
			Push(m_code, "eax", "ScriptAddRef (the unit)");
			Call(m_code, "ScriptAddRef");
			Label(held);
		}
	}
	/** Pushes y, then x of @p cell, each shifted by the level's corner. */
	void PushCell(SCell cell)
	{
		Line("0x1600 eax, [esi+12]");
		Line("0x300 eax, " + std::to_string(cell.y));
		Push(m_code, "eax");
		Line("0x1600 eax, [esi+8]");
		Line("0x300 eax, " + std::to_string(cell.x));
		Push(m_code, "eax");
	}
	/** CommandMove (unit of word @p slot, @p cell, @p level: 0 the surface, 1 the tunnels); nothing for a unit that is
	 * gone. */
	void MoveUnit(i32 slot, SCell cell, i32 level = 0)
	{
		const std::string skip = NewLabel();
		SkipUnlessAlive(slot, skip);
		Push(m_code, std::to_string(level), "CommandMove (unit, x, y, level)");
		PushCell(cell);
		Line("0x1600 ecx, [esi+" + std::to_string(4 * slot) + "]");
		Push(m_code, "ecx");
		Call(m_code, "CommandMove");
		Label(skip);
	}
	/** CommandAttack (unit of word @p slot, unit of word @p target); nothing when either is gone. */
	void AttackWith(i32 slot, i32 target)
	{
		const std::string skip = NewLabel();
		SkipUnlessAlive(slot, skip);
		SkipUnlessAlive(target, skip);
		Line("0x1600 ecx, [esi+" + std::to_string(4 * target) + "]");
		Push(m_code, "ecx", "CommandAttack (unit, target)");
		Line("0x1600 ecx, [esi+" + std::to_string(4 * slot) + "]");
		Push(m_code, "ecx");
		Call(m_code, "CommandAttack");
		Label(skip);
	}
	/** CommandUserPoint0 (unit of word @p slot, @p cell, level 0): the mission's builder raises its building there;
	 * nothing for a builder that is gone. */
	void BuildWith(i32 slot, SCell cell)
	{
		const std::string skip = NewLabel();
		SkipUnlessAlive(slot, skip);
		Push(m_code, "0", "CommandUserPoint0 (builder, x, y, level 0): build there");
		PushCell(cell);
		Line("0x1600 ecx, [esi+" + std::to_string(4 * slot) + "]");
		Push(m_code, "ecx");
		Call(m_code, "CommandUserPoint0");
		Label(skip);
	}
	/** Jumps to @p label when word @p slot holds no unit (it could not be placed). A unit that is gone since is
	 * refused by the command it is given, which changes nothing. */
	void SkipUnlessAlive(i32 slot, const std::string& label)
	{
		Line("0x1600 ecx, [esi+" + std::to_string(4 * slot) + "]");
		Line("0x307 ecx, 0");
		Line("0x1104 " + label);
	}
	/** eax = the number of units of player @p number on the level. */
	void CountUnits(i32 number)
	{
		FetchPlayer(number);
		Line("0x1600 ecx, [esi+4]");
		Push(m_code, "ecx", "GetNumberOfUnits (player)");
		Call(m_code, "GetNumberOfUnits#2");
	}
	std::string NewLabel() { return "l" + std::to_string(m_next++); }
	/** The state function's end: sleep @p ticks. */
	void Sleep(i32 ticks)
	{
		Line("0x1600 eax, " + std::to_string(ticks));
		Line("0x1800 esi");
		Line("0x1B00 4");
	}
	void Enter(const std::string& label)
	{
		Label(label);
		Line("0x1900 esi");
		Line("0x1600 esi, [esp+8]");
	}

private:
	CTextLabels m_texts;
	std::string m_code;
	i32 m_next = 0;
};

constexpr i32 UnitSlot = 4;
constexpr i32 RaiderSlot = 8;
constexpr i32 MaxSlotUnits = 4;
constexpr i32 BuilderSlot = 14;
constexpr i32 ReportedWord = 16;
constexpr i32 StartDistanceWord = 17;
constexpr i32 HalfwayWord = 18;
constexpr i32 RepairerSlot = 19;
constexpr i32 ScoutOnWord = 20;
/** The words of a mission script's variable block. */
constexpr i32 MissionScriptWords = 21;
/** The mission time at which the scout, down at the foot of the tunnel entrance, is sent on along the tunnel. */
constexpr i32 ScoutOnTime = 300;

/** A building of the sample parameter data: its record id and building kind (value 31). */
struct SSideBuilding
{
	i32 recordId = -1;
	i32 kind = -1;
};

/** The building named @p name in the sample parameter data: the record id is the table's index and the record's
 * version, as the program numbers the records it loads. */
SSideBuilding FindSampleBuilding(const std::string& name)
{
	static const SParFile parameters = BuildSampleParameters();
	for (size_t table = 0; table < parameters.tables.size(); ++table)
	{
		const std::vector<SParRecord>& records = parameters.tables[table].records;
		for (size_t version = 0; version < records.size(); ++version)
		{
			if (records[version].name == name)
			{
				constexpr size_t WordBuildingKind = 31;
				const std::vector<SParValue>& values = records[version].values;
				return {static_cast<i32>(table << 16 | version),
						values.size() > WordBuildingKind ? static_cast<i32>(values[WordBuildingKind].number) : -1};
			}
		}
	}
	return {};
}

/** The middle of the player's units of @p plan (its builder's cell when it has none). */
SCell UnitsMiddle(const SMissionPlan& plan)
{
	if (plan.units.empty())
	{
		return plan.builder;
	}
	SCell sum = {0, 0};
	for (const SCell& cell : plan.units)
	{
		sum = {sum.x + cell.x, sum.y + cell.y};
	}
	const i32 count = static_cast<i32>(plan.units.size());
	return {sum.x / count, sum.y / count};
}

/** The script name of side @p side's mission builder ("Scripts\Units\<name>.eco"). */
std::string MissionBuilderName(const SSide& side)
{
	return std::string("MissionBuilder") + side.name;
}

/** The raiders' units of @p cells, into the raider slots from @p first on (beyond the last slot: not kept). */
void LandRaiders(CMissionCode& m, const SSide& raiders, const std::vector<SCell>& cells, i32 first, SCell target)
{
	m.FetchPlayer(RaiderPlayer);
	for (size_t i = 0; i < cells.size(); ++i)
	{
		const i32 index = first + static_cast<i32>(i);
		const i32 slot = index < MaxSlotUnits ? RaiderSlot + index : -1;
		m.CreateTank(raiders, cells[i], slot);
		if (target.x >= 0 && slot >= 0)
		{
			m.MoveUnit(slot, target);
		}
	}
}

/** The operand of variable word @p word. */
std::string WordAt(i32 word)
{
	return "[esi+" + std::to_string(4 * word) + "]";
}

/** A console line of key @p key formatted with the integer in @p reg: the SetConsoleText family's variant with one
 * integer. */
void ConsoleWith(CMissionCode& m, const std::string& key, const char* reg)
{
	Push(m.Code(), reg);
	Push(m.Code(), m.Texts().Label(key));
	m.PushMission();
	Call(m.Code(), "606");
}

/**
 * What a mission tells the player from its start: the place of a Reach goal is shown on the map (its fog lifted),
 * and the reports of the plan take their first readings (the raiders' count, the first raider's hit points, the
 * distance of the player's units to the place) or, for the money, are shown at once. Word 1 holds the player.
 */
void StartReports(CMissionCode& m, const SMissionPlan& plan, const std::string& stem, i32 player)
{
	if (plan.goal == EGoal::Reach)
	{
		Push(m.Code(), "4", "ShowArea (mission, the player, x, y, level 0, radius 4): the place is seen");
		Push(m.Code(), "0");
		m.PushCell(plan.place);
		Push(m.Code(), std::to_string(1 << player));
		m.PushMission();
		Call(m.Code(), "ShowArea");
	}
	if (plan.reports & ReportMoney)
	{
		m.FetchPlayer(player);
		m.Line("0x1600 ecx, [esi+4]");
		Push(m.Code(), "ecx", "GetMoney (player)");
		Call(m.Code(), "GetMoney");
		ConsoleWith(m, stem + "Money", "eax");
	}
	if (plan.reports & ReportRaidersLeft)
	{
		m.CountUnits(RaiderPlayer);
		m.Line("0x1600 " + WordAt(ReportedWord) + ", eax");
	}
	if (plan.reports & ReportEnemyHits)
	{
		const std::string skip = m.NewLabel();
		m.SkipUnlessAlive(RaiderSlot, skip);
		m.Line("0x1600 ecx, " + WordAt(RaiderSlot));
		Push(m.Code(), "ecx", "GetHP (the first raider)");
		Call(m.Code(), "999");
		m.Line("0x1600 " + WordAt(ReportedWord) + ", eax");
		m.Label(skip);
	}
	if (plan.reports & ReportHalfway)
	{
		m.PushCell(plan.place);
		m.PushCell(UnitsMiddle(plan));
		Call(m.Code(), "GetDistance");
		m.Line("0x1600 " + WordAt(StartDistanceWord) + ", eax");
	}
}

/** The reports of a running mission, every time it looks: fewer raiders, a hit on the first raider, the first of
 * the player's units halfway to the place (once). */
void WatchReports(CMissionCode& m, const SMissionPlan& plan, const std::string& stem)
{
	if (plan.reports & ReportRaidersLeft)
	{
		const std::string skip = m.NewLabel();
		m.CountUnits(RaiderPlayer);
		m.Line("0x1600 ecx, " + WordAt(ReportedWord));
		m.Line("0x1600 " + WordAt(ReportedWord) + ", eax");
		m.Line("0x307 eax, ecx");
		m.Line("0x110D " + skip + "                ; no fewer than before");
		ConsoleWith(m, stem + "Left", "eax");
		m.Label(skip);
	}
	if (plan.reports & ReportEnemyHits)
	{
		const std::string skip = m.NewLabel();
		m.SkipUnlessAlive(RaiderSlot, skip);
		m.Line("0x1600 ecx, " + WordAt(RaiderSlot));
		Push(m.Code(), "ecx", "GetHP (the first raider)");
		Call(m.Code(), "999");
		m.Line("0x1600 ecx, " + WordAt(ReportedWord));
		m.Line("0x1600 " + WordAt(ReportedWord) + ", eax");
		m.Line("0x307 eax, ecx");
		m.Line("0x110D " + skip + "                ; not hit since");
		ConsoleWith(m, stem + "Hit", "eax");
		m.Label(skip);
	}
	if (plan.reports & ReportHalfway)
	{
		// A unit that is gone answers cell 0, 0: far from the place.
		const std::string skip = m.NewLabel();
		m.Line("0x1600 ecx, " + WordAt(HalfwayWord));
		m.Line("0x307 ecx, 0");
		m.Line("0x1105 " + skip);
		m.SkipUnlessAlive(UnitSlot, skip);
		m.PushCell(plan.place);
		m.Line("0x1600 ecx, " + WordAt(UnitSlot));
		Push(m.Code(), "ecx", "GetObjectLocationY (the first unit)");
		Call(m.Code(), "GetObjectLocationY");
		Push(m.Code(), "eax");
		m.Line("0x1600 ecx, " + WordAt(UnitSlot));
		Push(m.Code(), "ecx", "GetObjectLocationX (the first unit)");
		Call(m.Code(), "GetObjectLocationX");
		Push(m.Code(), "eax", "GetDistance (unit x, y, place x, y)");
		Call(m.Code(), "GetDistance");
		m.Line("0x300 eax, eax");
		m.Line("0x307 eax, " + WordAt(StartDistanceWord));
		m.Line("0x110D " + skip + "                ; not halfway yet");
		m.Line("0x1600 dword " + WordAt(HalfwayWord) + ", 1");
		m.Console(stem + "Halfway");
		m.Label(skip);
	}
}

/**
 * The mission script of @p plan for side @p sideIndex. Its first state registers and lists the goal, adds the briefing,
 * shows the opening line and places the units; then every ten ticks it looks whether the player has lost all its units
 * (the mission ends with result 0), whether the goal is met (the goal is marked done, the closing line shown and the
 * mission ends with result 1), lands the second wave when its time has come and, when the player has not done the
 * lesson in time, does it itself (the demonstration line says so).
 */
std::string MissionScript(i32 sideIndex, const SMissionPlan& plan)
{
	const SSide& side = Sides[sideIndex];
	const SSide& raiders = Sides[(sideIndex + 1) % 3];
	const i32 player = side.race - 1;
	const std::string stem = std::string("translate") + plan.name + side.name;
	const SSideBuilding building =
		plan.building ? FindSampleBuilding(side.prefix + std::string(plan.building)) : SSideBuilding();
	CMissionCode m;
	m.Enter("start");
	// RegisterGoal and AddBriefing by index: their names also head the families of formatted texts, which come first
	// in the table.
	if (plan.goal == EGoal::Survive)
	{
		// The time to hold out, in seconds of 20 ticks, goes into the goal's text.
		m.MissionCall("859", {"0", m.Texts().Label(stem + "Goal"), std::to_string(plan.surviveTime / 20)});
	}
	else
	{
		m.MissionCall("862", {"0", m.Texts().Label(stem + "Goal")});
	}
	m.MissionCall("EnableGoal", {"0", "1"});
	m.MissionCall("733", {m.Texts().Label(stem + "Briefing")});
	m.Console(stem + "Start");
	m.MissionCall("GetLeft", {});
	m.Line("0x1600 [esi+8], eax");
	m.MissionCall("GetTop", {});
	m.Line("0x1600 [esi+12], eax");
	m.FetchPlayer(player);
	for (size_t i = 0; i < plan.units.size(); ++i)
	{
		m.CreateTank(side, plan.units[i], i < MaxSlotUnits ? UnitSlot + static_cast<i32>(i) : -1);
	}
	if (plan.goal == EGoal::Build)
	{
		// The builder, and the money for the buildings and a little more.
		m.CreateUnit(MissionBuilderName(side), side.prefix + std::string("Builder"), "", "", plan.builder, BuilderSlot,
					 "CreateUnit (player, x, y, level 0, the mission's builder script, builder)");
		Push(m.Code(), "1000", "SetMoney (player, 1000)");
		m.Line("0x1600 ecx, [esi+4]");
		Push(m.Code(), "ecx");
		Call(m.Code(), "SetMoney");
	}
	// The view opens on the player's units (the field has no start points), its height, angle and tilt its own.
	Push(m.Code(), "0", "SetPlayerViewCamera (player, x, y, height, angle, tilt kept, the surface)");
	for (i32 kept = 0; kept < 3; ++kept)
	{
		Push(m.Code(), "-1");
	}
	m.PushCell(UnitsMiddle(plan));
	m.Line("0x1600 ecx, [esi+4]");
	Push(m.Code(), "ecx");
	Call(m.Code(), "SetPlayerViewCamera");
	if (!plan.raiders.empty())
	{
		LandRaiders(m, raiders, plan.raiders, 0, plan.raidersTarget);
	}
	for (const auto& [name, cell] : plan.artefacts)
	{
		Push(m.Code(), "0", "CreateArtefact (mission, name, x, y, level 0, value 0, parameter 0)");
		Push(m.Code(), "0");
		Push(m.Code(), "0");
		m.PushCell(cell);
		Push(m.Code(), m.Texts().Label(name));
		m.PushMission();
		Call(m.Code(), "CreateArtefact");
	}
	if (plan.demonstration == 0)
	{
		// The convoy drives by itself, each unit to its own cell at the place.
		for (size_t i = 0; i < plan.units.size() && i < MaxSlotUnits; ++i)
		{
			m.MoveUnit(UnitSlot + static_cast<i32>(i), {plan.place.x - 1 + static_cast<i32>(i % 3), plan.place.y});
		}
	}
	if (plan.captured.x >= 0)
	{
		// The repairer (the chassis's own script, the repair tool), sent at once to take the tower over, and the money
		// its work costs.
		m.FetchPlayer(player);
		Push(m.Code(), "1000", "AddMoney (player, 1000)");
		m.Line("0x1600 ecx, [esi+4]");
		Push(m.Code(), "ecx");
		Call(m.Code(), "AddMoney");
		m.CreateUnit("", side.prefix + std::string("Repairer"), "RepairTool", "", plan.repairer, RepairerSlot,
					 "CreateUnit (player, x, y, level 0, the chassis's script, repairer, repair tool)");
		m.MissionCall("862", {"1", m.Texts().Label(stem + "CaptureGoal")});
		m.MissionCall("EnableGoal", {"1", "1"});
		m.Console(stem + "Capture");
		const std::string skip = m.NewLabel();
		m.SkipUnlessAlive(RepairerSlot, skip);
		m.PushCell(plan.captured);
		m.PushMission();
		Call(m.Code(), "GetUnit#1");
		m.Line("0x307 eax, 0");
		m.Line("0x1104 " + skip);
		Push(m.Code(), "eax", "CommandConvert (repairer, the tower)");
		m.Line("0x1600 ecx, " + WordAt(RepairerSlot));
		Push(m.Code(), "ecx");
		Call(m.Code(), "CommandConvert");
		m.Label(skip);
	}
	if (plan.tunnel.x >= 0 && !plan.units.empty())
	{
		m.Console(stem + "Tunnel");
		m.MoveUnit(UnitSlot + static_cast<i32>(std::min<size_t>(plan.units.size(), MaxSlotUnits)) - 1, plan.tunnel, 1);
	}
	StartReports(m, plan, stem, player);
	m.Line("0x1600 dword [esi], 1           ; next state: watch");
	m.Sleep(10);

	m.Enter("watch");
	m.CountUnits(player);
	m.Line("0x307 eax, 0");
	m.Line("0x1104 lost");
	if (plan.captured.x >= 0)
	{
		// The second goal is met once the tower is taken over: it is the player's only building of its kind.
		const std::string open = m.NewLabel();
		m.MissionCall("GetGoalState", {"1"});
		m.Line("0x307 eax, 0");
		m.Line("0x1105 " + open);
		m.FetchPlayer(player);
		Push(m.Code(), std::to_string(FindSampleBuilding(CapturedBuilding).kind),
			 "GetNumberOfBuildings (player, the tower's kind)");
		m.Line("0x1600 ecx, [esi+4]");
		Push(m.Code(), "ecx");
		Call(m.Code(), "GetNumberOfBuildings#1");
		m.Line("0x307 eax, 1");
		m.Line("0x110C " + open);
		m.MissionCall("SetGoalState", {"1", "1"});
		m.Console(stem + "Captured");
		m.Label(open);
	}
	switch (plan.goal)
	{
	case EGoal::Destroy:
		if (plan.secondWaveTime > 0)
		{
			m.Line("0x1600 ecx, [esi+52]");
			m.Line("0x307 ecx, 0");
			m.Line("0x1104 goalOpen");
		}
		m.CountUnits(RaiderPlayer);
		m.Line("0x307 eax, 0");
		m.Line("0x1104 won");
		break;
	case EGoal::Reach:
		for (i32 dy = -1; dy <= 1; ++dy)
		{
			for (i32 dx = -1; dx <= 1; ++dx)
			{
				m.PushCell({plan.place.x + dx, plan.place.y + dy});
				m.PushMission();
				Call(m.Code(), "GetUnit#1");
				m.Line("0x307 eax, 0");
				m.Line("0x1105 won");
			}
		}
		break;
	case EGoal::Survive:
		m.MissionCall("GetMissionTime", {});
		m.Line("0x307 eax, " + std::to_string(plan.surviveTime));
		m.Line("0x110D won");
		break;
	case EGoal::Build:
		m.FetchPlayer(player);
		Push(m.Code(), std::to_string(building.kind), "GetNumberOfBuildings (player, kind)");
		m.Line("0x1600 ecx, [esi+4]");
		Push(m.Code(), "ecx");
		Call(m.Code(), "GetNumberOfBuildings#1");
		m.Line("0x307 eax, " + std::to_string(plan.buildCount));
		m.Line("0x110D won");
		break;
	}
	m.Label("goalOpen");
	WatchReports(m, plan, stem);
	if (plan.secondWaveTime > 0)
	{
		m.Line("0x1600 ecx, [esi+52]");
		m.Line("0x307 ecx, 0");
		m.Line("0x1105 waveDone");
		m.MissionCall("GetMissionTime", {});
		m.Line("0x307 eax, " + std::to_string(plan.secondWaveTime));
		m.Line("0x110C waveDone");
		m.Line("0x1600 dword [esi+52], 1");
		m.Console(stem + "Wave");
		LandRaiders(m, raiders, plan.secondWave, static_cast<i32>(plan.raiders.size()), plan.raidersTarget);
		m.Label("waveDone");
	}
	// Word 15 counts the weather areas started; the next one starts when its time has come.
	for (size_t i = 0; i < plan.weather.size(); ++i)
	{
		const SMissionWeather& weather = plan.weather[i];
		const std::string later = m.NewLabel();
		m.Line("0x1600 ecx, [esi+60]");
		m.Line("0x307 ecx, " + std::to_string(i));
		m.Line("0x1105 " + later);
		m.MissionCall("GetMissionTime", {});
		m.Line("0x307 eax, " + std::to_string(weather.time));
		m.Line("0x110C " + later);
		m.Line("0x1600 dword [esi+60], " + std::to_string(i + 1));
		m.Console(stem + weather.text);
		if (weather.kind == SMissionWeather::MeteorRain)
		{
			// Rising for 60 ticks, falling for 300, fading for 60; 3 meteors of power row 3 at a time.
			Push(m.Code(), "3", "MeteorRain (mission, x, y, radius, rise, full, fall, level, power row)");
			for (const i32 value : {3, 60, 300, 60, weather.radius})
			{
				Push(m.Code(), std::to_string(value));
			}
			m.PushCell(weather.cell);
			m.PushMission();
			Call(m.Code(), "MeteorRain");
		}
		else
		{
			m.MissionCall("Wind", {"60", "600", "60", "5", std::to_string(weather.direction)});
		}
		m.Label(later);
	}
	if (plan.tunnel.x >= 0 && !plan.units.empty())
	{
		// A unit that comes down through an entrance stops at its foot: once, the scout is sent on to the tunnel's end.
		const std::string later = m.NewLabel();
		m.Line("0x1600 ecx, " + WordAt(ScoutOnWord));
		m.Line("0x307 ecx, 0");
		m.Line("0x1105 " + later);
		m.MissionCall("GetMissionTime", {});
		m.Line("0x307 eax, " + std::to_string(ScoutOnTime));
		m.Line("0x110C " + later);
		m.Line("0x1600 dword " + WordAt(ScoutOnWord) + ", 1");
		m.MoveUnit(UnitSlot + static_cast<i32>(std::min<size_t>(plan.units.size(), MaxSlotUnits)) - 1, plan.tunnel, 1);
		m.Label(later);
	}
	if (plan.demonstration > 0)
	{
		m.Line("0x1600 ecx, [esi+48]");
		m.Line("0x307 ecx, 0");
		m.Line("0x1105 shown");
		m.MissionCall("GetMissionTime", {});
		m.Line("0x307 eax, " + std::to_string(plan.demonstration));
		m.Line("0x110C shown");
		m.Line("0x1600 dword [esi+48], 1");
		m.Console(stem + "Show");
		if (plan.goal == EGoal::Build)
		{
			m.BuildWith(BuilderSlot, plan.place);
		}
		for (size_t i = 0; plan.goal != EGoal::Build && i < plan.units.size() && i < MaxSlotUnits; ++i)
		{
			const i32 slot = UnitSlot + static_cast<i32>(i);
			if (plan.goal == EGoal::Reach)
			{
				m.MoveUnit(slot, {plan.place.x - 1 + static_cast<i32>(i % 3), plan.place.y});
			}
			else
			{
				m.AttackWith(slot, RaiderSlot);
			}
		}
		m.Label("shown");
	}
	m.Sleep(10);

	m.Label("won");
	m.MissionCall("SetGoalState", {"0", "1"});
	m.Console(stem + "Done");
	m.MissionCall("EndMission", {"1"});
	m.Line("0x1600 dword [esi], 2           ; next state: idle");
	m.Sleep(1000);
	m.Label("lost");
	m.MissionCall("SetGoalState", {"0", "2"});
	m.Console(stem + "Lost");
	m.MissionCall("EndMission", {"0"});
	m.Line("0x1600 dword [esi], 2");
	m.Sleep(1000);
	m.Label("idle");
	m.Line("0x1600 eax, 1000");
	m.Line("0x1B00 4");
	// The saved game keeps the state, the words and the units the script holds (slots 4 to 11 and the builder's).
	const auto unitWord = [](int word)
	{
		const bool unit =
			(word >= UnitSlot && word < RaiderSlot + MaxSlotUnits) || word == BuilderSlot || word == RepairerSlot;
		return unit ? "ScriptStreamCountedRef" : nullptr;
	};
	return std::string("name \"") + plan.name + " " + side.name + "\"\nkind 14\nvariables " +
		   std::to_string(4 * MissionScriptWords) +
		   "\nstate start\nstate watch\nstate idle\nfunction 1 stream\ndata\n" + m.Texts().Data() + "code\n" +
		   m.Code() + ScriptStreamCode(MissionScriptWords, unitWord);
}

/** The players of side @p sideIndex's games: the side's own player and the raiders. */
std::vector<SSampleCampaignPlayer> SidePlayers(i32 sideIndex)
{
	const i32 race = Sides[sideIndex].race;
	return {{race - 1, race, false}, {RaiderPlayer, Sides[(sideIndex + 1) % 3].race, true}};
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
 * A side's campaign or tutorial: its missions one after the other on the field, beside the waiting base
 * "SampleBase" in slot 1 (a mission ends into the next only while another level stays). When a mission ends (event
 * 1) with result 0 it starts again; else the next one starts on slot 0 and the side's player takes it over; after the
 * last one the campaign ends. With @p choice the campaign offers its missions on the mission-choice screen first: the
 * chosen one starts (event 0), and when nothing was chosen within ChoiceWait ticks the first one starts by itself; the
 * missions after it follow in order.
 */
SSampleCampaign SideCampaign(i32 sideIndex, const char* kind, const std::vector<SMissionPlan>& plans, bool choice)
{
	const std::string name = Sides[sideIndex].name;
	SSampleCampaign campaign;
	campaign.title = std::string("translate") + kind + name;
	campaign.header = "event 1 ended\n";
	campaign.players = SidePlayers(sideIndex);
	for (const SMissionPlan& plan : plans)
	{
		// Available (state 1), at its place on the globe (longitude and latitude): the missions eastwards in a row.
		const i32 index = static_cast<i32>(campaign.missions.size());
		campaign.missions.push_back({"CampaignField",
									 name + "\\" + plan.name + name,
									 std::string("translate") + plan.name + name,
									 {1, 20 + 40 * index + 10 * sideIndex, 10 * index - 15, 0, 0, 0}});
	}
	const std::string base = std::to_string(plans.size());
	campaign.missions.push_back({"SampleBase", "SampleCampaignBase", "translateSampleMission", {2, 0, 0, 0, 0, 0}});
	// The player sees the mission's level (slot 0): the views may show it and a mission may place them on it.
	Push(campaign.start, "1", "SetActiveLevelsMask (slot 0)");
	Call(campaign.start, "SetActiveLevelsMask");
	// The base is the side's player's home (its level role 1): a transport centre raised there brings its transporter.
	Push(campaign.start, std::to_string(Sides[sideIndex].race - 1),
		 "StartMissionEx (slot 1, the base, the side's "
		 "player at home): the base first");
	Push(campaign.start, base);
	Push(campaign.start, "1");
	Call(campaign.start, "StartMissionEx");
	if (choice)
	{
		// Every mission may be chosen first on the mission-choice screen; the base is marked as such. A campaign left
		// without a choice starts its first mission by itself (the idle state), and each mission started hands over
		// to the side's player.
		for (size_t mission = 0; mission < plans.size(); ++mission)
		{
			for (const char* flag : {"SetMissionFlag10", "SetMissionFlag20"})
			{
				Push(campaign.start, "1", flag);
				Push(campaign.start, std::to_string(mission));
				Call(campaign.start, flag);
			}
		}
		Push(campaign.start, "2", "SetMissionState (the base, 2)");
		Push(campaign.start, base);
		Call(campaign.start, "SetMissionState");
		Push(campaign.start, "1", "SetCampaignObject (1): the choice is offered");
		Call(campaign.start, "SetCampaignObject");
		// While the player chooses, the game screen plays the side's player on its base.
		Push(campaign.start, "1", "SetControlledPlayer (the side's player, slot 1)");
		Push(campaign.start, std::to_string(Sides[sideIndex].race - 1));
		Call(campaign.start, "SetControlledPlayer");
		campaign.startWait = ChoiceWait;
		campaign.header = "event 0 chosen\n" + campaign.header;
		campaign.idle = "        host GetCurrentMission\n"
						"        0x307 eax, 0\n"
						"        0x110D idleSleep                ; a mission runs\n";
		Push(campaign.idle, "0", "SetCampaignObject (0): nothing was chosen, the offer ends");
		Call(campaign.idle, "SetCampaignObject");
		campaign.idle += "        0x1600 eax, 0                   ; the first mission\n"
						 "        0x1300 begin\n"
						 "idleSleep:\n";
		campaign.code = "chosen: host GetCurrentMission\n"
						"        0x307 eax, 0\n"
						"        0x110D chosenDone               ; a mission runs already\n"
						"        0x1600 eax, [esp+8]             ; the chosen mission\n"
						"        0x1300 begin\n"
						"chosenDone:\n"
						"        0x1600 eax, 0\n"
						"        0x1B00 8\n"
						"begin:  0x1900 eax                      ; StartMission (slot 0, mission eax)\n";
		Push(campaign.code, "0");
		Call(campaign.code, "StartMission");
		campaign.code += ControlSidePlayer(sideIndex);
		campaign.code += "        0x1B00\n";
	}
	else
	{
		Push(campaign.start, "0", "StartMission (slot 0, mission 0)");
		Push(campaign.start, "0");
		Call(campaign.start, "StartMission");
		campaign.start += ControlSidePlayer(sideIndex);
	}
	campaign.code += "ended:  0x1600 eax, [esp+8]             ; the mission that ended\n"
					 "        0x1600 ecx, [esp+12]            ; its result\n"
					 "        0x307 ecx, 0\n"
					 "        0x1104 again\n"
					 "        0x300 eax, 1\n"
					 "        0x307 eax, " +
					 base +
					 "\n"
					 "        0x110D last\n"
					 "again:  0x1900 eax                      ; StartMission (slot 0, the mission)\n";
	Push(campaign.code, "0");
	Call(campaign.code, "StartMission");
	campaign.code += ControlSidePlayer(sideIndex);
	campaign.code += "        0x1600 eax, 0\n"
					 "        0x1B00 12\n"
					 "last:\n";
	// The empty text is the first of the campaign script's texts (SampleCampaignText): no film.
	Push(campaign.code, "@text0", "EndCampaign (no film)");
	Call(campaign.code, "354");
	campaign.code += "        0x1600 eax, 0\n"
					 "        0x1B00 12\n";
	return campaign;
}

/** GUIDs of the sides' scripts: the campaigns 0x20-0x22, the tutorials 0x23-0x25, the mission builders 0x26-0x28,
 * the missions from 0x30 on. */
GUID SideScriptGuid(u8 entry)
{
	GUID guid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00}};
	guid.Data4[7] = entry;
	return guid;
}

/** The field's tunnel: a section on level 1 from under the entrance six cells east, rock closed to tunnels
 * round it, and the entrance standing on both levels. */
void AddFieldTunnel(SLevelSample& level)
{
	const auto fill = [&level](i32 x0, i32 y0, i32 x1, i32 y1, u8 value)
	{
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				level.tunnels[static_cast<size_t>(y * level.width + x)] = value;
			}
		}
	};
	constexpr i32 Reach = 2;
	fill(TunnelEntrance.x - Reach - 1, TunnelEntrance.y - Reach - 1, TunnelEnd.x + Reach + 2, TunnelEnd.y + Reach + 2,
		 65);
	fill(TunnelEntrance.x - Reach, TunnelEntrance.y - Reach, TunnelEnd.x + Reach + 1, TunnelEnd.y + Reach + 1, 5);
	for (i32 layer = 0; layer < 2; ++layer)
	{
		level.objectLines.push_back(std::to_string(TunnelEntrance.x) + ", " + std::to_string(TunnelEntrance.y) + ", " +
									std::to_string(layer) + ", 0, " + std::to_string(RaiderPlayer) +
									", 100, 0, 0, -1, -1, -1, -1, -1 SampleTunnelEntrance");
	}
}

/** The field: 64 x 64 cells of summer ground with two hills away from the ways the missions use. */
SLevelSample CampaignField()
{
	SLevelSample level = EmptyLevel("CampaignField", FieldSize, FieldSize, 4);
	// The hills lie apart, so each rises from the plain ground.
	AddHill(level, 48, 48, 7, 500);
	AddHill(level, 16, 18, 6, 400);
	// No start points: the campaign makes its players, and the missions place their units. The raiders (player 3)
	// mined the convoy's way out of the camp in the south-west.
	level.objectLines = {
		"11, 52, 0, 0, 3, 100, 0, 0, -1 SampleMine",
		"14, 51, 0, 0, 3, 100, 0, 0, -1 SampleMine",
	};
	AddFieldTunnel(level);
	// The raiders' tower, disabled (the line's disabled counter full): a repairer may take it over until it wakes.
	level.objectLines.push_back(std::to_string(RaiderTower.x) + ", " + std::to_string(RaiderTower.y) + ", 0, 0, " +
								std::to_string(RaiderPlayer) + ", 100, 0, 100, -1 " + CapturedBuilding);
	return level;
}

void AddCampaignField(CDataSet& data)
{
	WriteLevelFiles(data, CampaignField(), SampleTerrainSetGuid, CampaignFieldLandGuid, CampaignFieldMissionGuid);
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
			"        0x1600 eax, " +
			std::to_string(campaign.startWait) +
			"\n"
			"        0x1B00 4\n"
			"idle:\n" +
			campaign.idle +
			"        0x1600 eax, 1000\n"
			"        0x1B00 4\n";
	code += campaign.code;
	// The saved game keeps the state word.
	return "name \"" + campaign.title + "\"\nkind 15\nvariables 8\nstate start\nstate idle\nfunction 1 stream\n" +
		   campaign.header + "data\n" + texts.Data() + "code\n" + code + ScriptStreamCode(2);
}

void AddSideCampaignSamples(CDataSet& data)
{
	u8 missionEntry = 0x30;
	for (i32 side = 0; side < 3; ++side)
	{
		const std::string name = Sides[side].name;
		const std::string folder = "Scripts\\Campaigns\\" + name + "\\";
		const u8 entry = static_cast<u8>(0x20 + side);
		AddScriptSample(data, (folder + "Campaign" + name + ".eco").c_str(), SideScriptGuid(entry),
						SampleCampaignText(SideCampaign(side, "Campaign", CampaignPlans(), true)).c_str());
		AddScriptSample(data, (folder + "Tutorial" + name + ".eco").c_str(), SideScriptGuid(entry + 3),
						SampleCampaignText(SideCampaign(side, "Tutorial", TutorialPlans(), false)).c_str());
		// The builder of the missions with a Build goal: each side's mission builds one kind of building.
		for (const SMissionPlan& plan : CampaignPlans())
		{
			if (plan.goal == EGoal::Build)
			{
				const SSideBuilding building = FindSampleBuilding(Sides[side].prefix + std::string(plan.building));
				AddScriptSample(data, ("Scripts\\Units\\" + MissionBuilderName(Sides[side]) + ".eco").c_str(),
								SideScriptGuid(static_cast<u8>(entry + 6)),
								SampleMissionBuilderScript(building.recordId).c_str());
			}
		}
		for (const auto* plans : {&CampaignPlans(), &TutorialPlans()})
		{
			for (const SMissionPlan& plan : *plans)
			{
				AddScriptSample(data, (folder + plan.name + name + ".eco").c_str(), SideScriptGuid(missionEntry++),
								MissionScript(side, plan).c_str());
			}
		}
	}
	AddCampaignField(data);
}

std::vector<std::pair<std::string, std::string>> SideCampaignTexts()
{
	// Per mission: title, briefing, goal, opening line, closing line, the line of a lost mission, and where the
	// mission has them the line of the demonstration and of the second wave. {enemy} is the raiders' side.
	struct SMissionTexts
	{
		const char* name;
		const char* title;
		const char* briefing;
		const char* goal;
		const char* start;
		const char* done;
		const char* lost;
		const char* show;
		const char* wave;
	};
	static const SMissionTexts missions[] = {
		{"Raiders", "Raiders",
		 "Raiders of {enemy} have landed north-east of our camp and drive on it. Your four tanks stand ready by the "
		 "camp: select them (left mouse button, or drag a frame around them) and meet the raiders. Tanks that stand "
		 "fire at every enemy in range. The raiders left a machine-gun tower in the north-west, disabled: our repairer "
		 "takes "
		 "it over before it wakes.",
		 "Destroy the raiders' tanks", "Commander, raiders are coming. Destroy their tanks.",
		 "The raiders are destroyed. Well done, commander.", "Our tanks are lost. We try again.", nullptr, nullptr},
		{"Convoy", "The convoy",
		 "Our convoy leaves the camp in the south-west for the outpost in the north-east corner of the field. A raider "
		 "of {enemy} lies in wait on the way, and the raiders have mined the way out of the camp. Supplies wait on "
		 "the way and at the outpost: a unit that drives over them takes them. Guard the convoy: it must reach the "
		 "outpost.",
		 "Bring the convoy to the outpost in the north-east", "Guard the convoy: mines lie on the way out of the camp!",
		 "The convoy has reached the outpost.", "The convoy is lost. We try again.", nullptr, nullptr},
		{"Outpost", "The outpost",
		 "The convoy has brought a builder and money to the outpost. The outpost needs power: select the builder, "
		 "choose the power plant on the panel and left-click open ground east of the outpost to place it. The builder "
		 "raises the plant under a construction site.",
		 "Build a power plant at the outpost", "Build a power plant at the outpost with your builder.",
		 "The power plant stands. The outpost has power.", "The outpost is lost. We try again.",
		 "Watch: the builder puts up the power plant.", nullptr},
		{"Hold", "Hold the crossing",
		 "Hold the crossing in the middle of the field with your four tanks until our main force arrives, in 45 "
		 "seconds. {enemy} attacks from the north-east, and a second wave will follow from the south-west.",
		 "Hold the crossing for <%0> seconds", "Hold the crossing until the main force arrives.",
		 "Our main force is here: the campaign is won.", "The crossing is lost. We try again.", nullptr,
		 "A second wave comes from the south-west!"},
		{"LessonMove", "Moving",
		 "Moving your units. Move the camera with the arrow keys; Page Up and Page Down zoom in and out, Home and End "
		 "tilt it, Insert and Delete turn it. Left-click a tank to select it, or drag a frame around several with the "
		 "left mouse button. Then left-click the ground, or the place on the map in the corner: the selected units "
		 "drive there. A right-click lets go of the selection.",
		 "Drive a tank to the open ground north of your tanks", "Left-click a tank, then the ground to the north.",
		 "Well done: your tank has arrived.", "Your tanks are lost. We try again.",
		 "Watch: click a tank, then click the ground.", nullptr},
		{"LessonAttack", "Attacking",
		 "Selecting and attacking. The , (comma) key selects every unit in view, the ; (semicolon) key every fighting "
		 "unit in view. Left Ctrl + 1 makes the selection group 1, and the 1 key selects the group again. With your "
		 "tanks selected, left-click an enemy to attack it.",
		 "Destroy the enemy tank north-east of your tanks", "Press , for your tanks, then click the enemy.",
		 "The enemy tank is destroyed.", "Your tanks are lost. We try again.",
		 "Watch: a left-click on the enemy attacks it.", nullptr},
		{"LessonDefend", "Meeting an attack",
		 "Raiders of {enemy} come from the north-east. Select your tanks (Left Ctrl + 1 keeps them as group 1) and "
		 "meet them. The Space key moves the camera to the latest event, the F key follows the selected unit. Tanks "
		 "that stand fire at every enemy in range by themselves.",
		 "Destroy the raiders", "Raiders come: Left Ctrl + 1 groups your tanks.",
		 "Raiders destroyed: the tutorial is finished.", "Your tanks are lost. We try again.", nullptr, nullptr},
	};
	std::vector<std::pair<std::string, std::string>> texts;
	for (i32 side = 0; side < 3; ++side)
	{
		const std::string name = Sides[side].name;
		const std::string enemy = Sides[(side + 1) % 3].name;
		const auto fill = [&enemy](const char* text)
		{
			std::string out = text;
			const size_t at = out.find("{enemy}");
			if (at != std::string::npos)
			{
				out.replace(at, 7, at == 0 ? "The " + enemy : enemy);
			}
			return out;
		};
		for (const SMissionTexts& mission : missions)
		{
			const std::string stem = std::string("translate") + mission.name + name;
			texts.emplace_back(stem, mission.title);
			texts.emplace_back(stem + "Briefing", fill(mission.briefing));
			texts.emplace_back(stem + "Goal", mission.goal);
			texts.emplace_back(stem + "Start", mission.start);
			texts.emplace_back(stem + "Done", mission.done);
			texts.emplace_back(stem + "Lost", mission.lost);
			if (mission.show)
			{
				texts.emplace_back(stem + "Show", mission.show);
			}
			if (mission.wave)
			{
				texts.emplace_back(stem + "Wave", mission.wave);
			}
		}
		// The lines of the missions' reports.
		static const struct
		{
			EReport report;
			const char* suffix;
			const char* line;
		} reportLines[] = {
			{ReportRaidersLeft, "Left", "Raider tanks left: <%0>."},
			{ReportEnemyHits, "Hit", "A hit! The enemy tank has <%0> hit points left."},
			{ReportHalfway, "Halfway", "The convoy is halfway to the outpost."},
			{ReportMoney, "Money", "You have <%0> credits for the outpost."},
		};
		for (const auto* plans : {&CampaignPlans(), &TutorialPlans()})
		{
			for (const SMissionPlan& plan : *plans)
			{
				for (const auto& report : reportLines)
				{
					if (plan.reports & report.report)
					{
						texts.emplace_back(std::string("translate") + plan.name + name + report.suffix, report.line);
					}
				}
			}
		}
		// The line of the repairer sent to the raiders' tower.
		for (const SMissionPlan& plan : CampaignPlans())
		{
			if (plan.captured.x >= 0)
			{
				const std::string stem = std::string("translate") + plan.name + name;
				texts.emplace_back(stem + "Capture",
								   "The raiders' tower in the north-west stands disabled: our repairer takes it over.");
				texts.emplace_back(stem + "CaptureGoal", "Take over the raiders' machine-gun tower");
				texts.emplace_back(stem + "Captured", "The raiders' tower is ours.");
			}
		}
		// The line of a scout sent into the tunnel.
		for (const SMissionPlan& plan : CampaignPlans())
		{
			if (plan.tunnel.x >= 0)
			{
				texts.emplace_back(std::string("translate") + plan.name + name + "Tunnel",
								   "A scout takes the tunnel entrance south-east of the crossing down to the tunnel "
								   "east of it.");
			}
		}
		// The lines of the weather the missions start.
		for (const SMissionPlan& plan : CampaignPlans())
		{
			for (const SMissionWeather& weather : plan.weather)
			{
				const std::string key = std::string("translate") + plan.name + name + weather.text;
				texts.emplace_back(key, weather.line);
			}
		}
	}
	return texts;
}
