// The scripts that the set-up screens list: a game type with two options that runs the custom game, and a computer
// player.

#include "databuilder/SampleData.h"

#include <string>
#include <vector>

namespace
{
/** Start money of each player by the game type's money option: low, high. */
constexpr int StartMoneyLow = 5000;
constexpr int StartMoneyHigh = 10000;
/** Players a game can have: the start points of a level. */
constexpr int GamePlayers = 16;
/** The computer player's switch (second feature word) that has it order sappers. */
constexpr int SapperFeature = 0x8;
/** Ticks between two looks at who is still in the game. */
constexpr int WatchPeriod = 20;
/** The computer players' switch that sends their platoons out at once, with halved strength thresholds. */
constexpr int AttackAtOnceFeature = 0x10000000;
/** Ticks between two of the computer players' pressed attacks (five minutes of game time). */
constexpr int PressPeriod = 6000;
/** The mark point of a level's weather area, and the ticks between two spells of weather there (counted in watches of
 * WatchPeriod ticks, each of which takes one tick more: 3,150 ticks). */
constexpr int WeatherPoint = 100;
constexpr int WeatherPeriod = 3000;
/** The spells of weather the game type sends in turn (see WeatherStep). */
constexpr int WeatherKinds = 5;

/** The text form of a script's code, written line by line. */
class CCodeText
{
public:
	/** One instruction line: the encoder's instruction id and its operands. */
	CCodeText& Op(const char* id, const std::string& operands)
	{
		text += std::string("        ") + id + " " + operands + "\n";
		return *this;
	}
	CCodeText& Label(const std::string& label)
	{
		text += label + ":\n";
		return *this;
	}
	/** A host call by name (or name#k) with @p arguments pushed last to first, as the host reads them. */
	CCodeText& Host(const char* name, const std::vector<std::string>& arguments)
	{
		for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
		{
			if (it->find('[') != std::string::npos)
			{
				// A variable: through a register, the push of memory being no form the scripts use.
				Op("0x1600", "eax, " + *it);
				Op("0x1900", "eax");
			}
			else
			{
				Op("0x1900", *it);
			}
		}
		text += std::string("        host ") + name + "\n";
		return *this;
	}
	std::string text;
};

/** Variable word @p n of the instance (esi holds the variable block). */
std::string Var(int n)
{
	return "[esi+" + std::to_string(4 * n) + "]";
}
/** The mission that runs the script: the instance's owner word. */
const std::string Mission = "[esi-12]";

/** Variable words of the game type. */
enum : int
{
	eVarState = 0,
	eVarX = 1,
	eVarMoney = 2,
	eVarRaces = 3,
	eVarOut = 4, ///< bit n: player n is out of the game
	eVarY = 5,   ///< also the unit count of the moment
	eVarPlayers = 6,
	eVarAlive = 7,
	eVarLastAlive = 8,
	eVarPlayer = 9,
	eVarHandles = 10,                      ///< 16 words: the players' handles at the start
	eVarPress = eVarHandles + GamePlayers, ///< watches since the computer players last pressed an attack home
	eVarWeather = eVarPress + 1,           ///< watches since the last spell of weather
	eVarWeatherKind = eVarWeather + 1,     ///< the next spell: 0 rain, 1 meteors, 2 wind, 3 snow, 4 a storm
	eVarWords = eVarWeatherKind + 1,
};

/** The start of each state function (esi the variable block) and its end, sleeping @p ticks. */
void EnterState(CCodeText& code, const char* label)
{
	code.Label(label).Op("0x1900", "esi").Op("0x1600", "esi, [esp+8]");
}
void LeaveState(CCodeText& code, int ticks)
{
	code.Op("0x1600", "eax, " + std::to_string(ticks)).Op("0x1800", "esi").Op("0x1B00", "4");
}

/**
 * State "start", the game's first tick: every player on the level gets the start money of the money option and two
 * default units (the side's builder) at its start point, its computer player orders no sappers, and every player
 * becomes every other player's enemy.
 */
void StartState(CCodeText& code)
{
	EnterState(code, "start");
	code.Op("0x1600", "dword " + Var(eVarOut) + ", 0").Op("0x1600", "dword " + Var(eVarPlayers) + ", 0");
	for (int i = 0; i < GamePlayers; ++i)
	{
		const std::string skip = "startSkip" + std::to_string(i);
		const std::string handle = Var(eVarHandles + i);
		code.Host("GetPlayer", {Mission, std::to_string(i)});
		code.Op("0x1600", handle + ", eax").Op("0x307", "eax, 0").Op("0x1104", skip);
		code.Op("0x300", "dword " + Var(eVarPlayers) + ", 1");
		code.Op("0x1600", "ecx, " + std::to_string(StartMoneyLow)).Op("0x307", "dword " + Var(eVarMoney) + ", 0");
		code.Op("0x1104", "money" + std::to_string(i)).Op("0x1600", "ecx, " + std::to_string(StartMoneyHigh));
		code.Label("money" + std::to_string(i)).Op("0x1900", "ecx").Op("0x1900", "eax");
		code.text += "        host SetMoney\n";
		code.Host("GetStartingPointX", {handle}).Op("0x1600", Var(eVarX) + ", eax");
		code.Host("GetStartingPointY", {handle}).Op("0x1600", Var(eVarY) + ", eax");
		code.Op("0x307", "eax, -1").Op("0x1104", skip);
		for (int dx : {0, 2})
		{
			code.Op("0x1600", "ecx, " + Var(eVarX)).Op("0x300", "ecx, " + std::to_string(dx));
			code.Op("0x1900", "0").Op("0x1600", "eax, " + Var(eVarY)).Op("0x1900", "eax").Op("0x1900", "ecx");
			code.Host("CreateDefaultUnit", {handle});
		}
		// Computer players lay no mines round their own start: the sappers' price goes to the base and research.
		code.Host("AIEnableFeatures2", {handle, std::to_string(SapperFeature), "0"});
		code.Label(skip);
	}
	for (int i = 0; i < GamePlayers; ++i)
	{
		for (int j = 0; j < GamePlayers; ++j)
		{
			if (i == j)
			{
				continue;
			}
			const std::string skip = "enemy" + std::to_string(i) + "_" + std::to_string(j);
			code.Op("0x1600", "eax, " + Var(eVarHandles + i)).Op("0x307", "eax, 0").Op("0x1104", skip);
			code.Op("0x1600", "ecx, " + Var(eVarHandles + j)).Op("0x307", "ecx, 0").Op("0x1104", skip);
			code.Op("0x1900", "ecx").Op("0x1900", "eax");
			code.text += "        host SetEnemy\n";
			code.Label(skip);
		}
	}
	// What a first game needs to earn money, on the console line.
	code.Host("SetConsoleText", {Mission, "@startHint"});
	// A game of fewer than two players has nobody to win against: the game type rests.
	code.Op("0x1600", "dword " + Var(eVarState) + ", 2").Op("0x307", "dword " + Var(eVarPlayers) + ", 2");
	code.Op("0x110C", "startDone").Op("0x1600", "dword " + Var(eVarState) + ", 1");
	code.Label("startDone");
	LeaveState(code, WatchPeriod);
}

/**
 * The spells that fall on the land's units, at label "weatherMeteors" with the spell's cell in eVarX and eVarY: a
 * short meteor rain over the weather area (a minute at full strength, of the lightest fall), and then, the next time,
 * a wind across the level, from the west for two minutes. Both end at label "weatherNext".
 */
void MeteorAndWindSpells(CCodeText& code)
{
	code.Label("weatherMeteors").Op("0x307", "dword " + Var(eVarWeatherKind) + ", 1").Op("0x1105", "weatherWind");
	// Radius 12 cells; 300 ticks rising, 1,200 full, 300 falling; strength 1, power row 1.
	code.Host("MeteorRain", {Mission, Var(eVarX), Var(eVarY), "12", "300", "1200", "300", "1", "1"});
	code.Op("0x1400", "weatherNext");
	// 600 ticks rising, 2,400 full, 600 falling; strength 4 of 10; heading 64 (towards the east).
	code.Label("weatherWind").Op("0x307", "dword " + Var(eVarWeatherKind) + ", 2").Op("0x1105", "weatherSnow");
	code.Host("Wind", {Mission, "600", "2400", "600", "4", "64"}).Op("0x1400", "weatherNext");
}

/**
 * Every WeatherPeriod ticks, on a level with a weather area (mark point WeatherPoint), a spell of weather over it, in
 * turn rain, a meteor rain, a wind, snow and a storm: half a minute rising, two minutes at full strength, half a
 * minute falling (shorter for the meteors). The meteors and the wind come second and third: the turn of five spells
 * is longer than most games, and the spells at its end would fall in few of them.
 */
void WeatherStep(CCodeText& code)
{
	code.Op("0x300", "dword " + Var(eVarWeather) + ", 1");
	code.Op("0x307", "dword " + Var(eVarWeather) + ", " + std::to_string(WeatherPeriod / WatchPeriod));
	code.Op("0x110C", "weatherDone").Op("0x1600", "dword " + Var(eVarWeather) + ", 0");
	code.Host("PointExist", {Mission, std::to_string(WeatherPoint)}).Op("0x307", "eax, 0").Op("0x1104", "weatherDone");
	code.Host("GetPointX", {Mission, std::to_string(WeatherPoint)}).Op("0x1600", Var(eVarX) + ", eax");
	code.Host("GetPointY", {Mission, std::to_string(WeatherPoint)}).Op("0x1600", Var(eVarY) + ", eax");
	// Radius 24 cells; 600 ticks rising, 2,400 full, 600 falling; strength 6 of 10.
	const std::vector<std::string> spell = {Mission, Var(eVarX), Var(eVarY), "24", "600", "2400", "600", "6"};
	code.Op("0x307", "dword " + Var(eVarWeatherKind) + ", 0").Op("0x1105", "weatherMeteors");
	code.Host("Rain", spell).Op("0x1400", "weatherNext");
	MeteorAndWindSpells(code);
	code.Label("weatherSnow").Op("0x307", "dword " + Var(eVarWeatherKind) + ", 3").Op("0x1105", "weatherStorm");
	code.Host("Snow", spell).Op("0x1400", "weatherNext");
	// A storm's lightning: strength 3, power row 1.
	std::vector<std::string> storm = spell;
	storm.push_back("3");
	storm.push_back("1");
	code.Label("weatherStorm").Host("Storm", storm);
	code.Label("weatherNext").Op("0x300", "dword " + Var(eVarWeatherKind) + ", 1");
	code.Op("0x307", "dword " + Var(eVarWeatherKind) + ", " + std::to_string(WeatherKinds)).Op("0x110C", "weatherDone");
	code.Op("0x1600", "dword " + Var(eVarWeatherKind) + ", 0");
	code.Label("weatherDone");
}

/**
 * State "watch", every WatchPeriod ticks: a player without units and buildings is defeated and out of the game;
 * when one player is left it has won, when none is left nobody has; either way the game type then rests.
 */
void WatchState(CCodeText& code)
{
	EnterState(code, "watch");
	// Every PressPeriod ticks each computer player attacks at once with what it has (its immediate-attack switch):
	// at its units limit its platoons would otherwise wait for ever for members that are never made.
	code.Op("0x300", "dword " + Var(eVarPress) + ", 1");
	code.Op("0x307", "dword " + Var(eVarPress) + ", " + std::to_string(PressPeriod / WatchPeriod));
	code.Op("0x110C", "pressDone").Op("0x1600", "dword " + Var(eVarPress) + ", 0");
	for (int i = 0; i < GamePlayers; ++i)
	{
		const std::string skip = "pressSkip" + std::to_string(i);
		code.Op("0x1600", "eax, " + Var(eVarHandles + i)).Op("0x307", "eax, 0").Op("0x1104", skip);
		code.Host("AIEnableFeatures", {Var(eVarHandles + i), std::to_string(AttackAtOnceFeature), "1"});
		code.Label(skip);
	}
	code.Label("pressDone");
	WeatherStep(code);
	code.Op("0x1600", "dword " + Var(eVarAlive) + ", 0").Op("0x1600", "dword " + Var(eVarLastAlive) + ", 0");
	for (int i = 0; i < GamePlayers; ++i)
	{
		const std::string next = "watchNext" + std::to_string(i);
		const std::string alive = "watchAlive" + std::to_string(i);
		const std::string bit = std::to_string(1 << i);
		code.Host("GetPlayer", {Mission, std::to_string(i)});
		code.Op("0x307", "eax, 0").Op("0x1104", next).Op("0x1600", Var(eVarPlayer) + ", eax");
		code.Op("0x1600", "ecx, " + Var(eVarOut)).Op("0x1E00", "ecx, " + bit).Op("0x1105", next);
		code.Host("GetNumberOfUnits#2", {Var(eVarPlayer)}).Op("0x1600", Var(eVarY) + ", eax");
		code.Host("GetNumberOfBuildings#2", {Var(eVarPlayer)}).Op("0x300", "eax, " + Var(eVarY));
		code.Op("0x307", "eax, 0").Op("0x1105", alive);
		code.Host("Defeat", {Var(eVarPlayer)});
		code.Op("0x301", "dword " + Var(eVarOut) + ", " + bit).Op("0x1400", next);
		code.Label(alive).Op("0x300", "dword " + Var(eVarAlive) + ", 1");
		code.Op("0x1600", "eax, " + Var(eVarPlayer)).Op("0x1600", Var(eVarLastAlive) + ", eax");
		code.Label(next);
	}
	code.Op("0x307", "dword " + Var(eVarAlive) + ", 1").Op("0x110F", "watchGoOn");
	code.Op("0x1105", "watchOver");
	code.Host("Victory", {Var(eVarLastAlive)});
	code.Label("watchOver").Op("0x1600", "dword " + Var(eVarState) + ", 2");
	code.Label("watchGoOn");
	LeaveState(code, WatchPeriod);
}

/** Function 1: every variable word goes with a saved game (the players' handles are their numbers), so that a loaded
 * game neither starts again nor forgets who is out. */
void StreamFunction(CCodeText& code)
{
	code.Label("stream");
	for (int word = 0; word < eVarWords; ++word)
	{
		code.Op("0x1600", "eax, [esp+4]").Op("0x604", "ecx, [eax+" + std::to_string(4 * word) + "]");
		code.Op("0x1900", "ecx");
		code.text += "        host ScriptStreamValue\n";
	}
	code.Op("0x1600", "eax, 1").Op("0x1B00", "4");
}

/**
 * The sample game type. In the set-up screens function 2 sets the defaults; commands 4 (money, word 2) and 6 (races,
 * word 3) store the state they are told; event 9 answers word 3, so that "Chosen" leaves the races to the players.
 * In the game it is the level's mission script: its first state gives each player its start money and units and
 * makes all players enemies, the second watches who is left and ends the game with a victory, and brings the level's
 * weather area its spells of weather.
 */
std::string SampleGameTypeScript()
{
	CCodeText code;
	StartState(code);
	WatchState(code);
	StreamFunction(code);
	code.Label("idle");
	code.Op("0x1600", "eax, 1000").Op("0x1B00", "4");
	code.text += R"(init:   0x1600 eax, [esp+4]
        0x1600 dword [eax+8], 1
        0x1600 dword [eax+12], 0
        0x1600 eax, 0
        0x1B00 4
setMoney: 0x1600 eax, [esp+4]
        0x1600 ecx, [esp+8]
        0x1600 dword [eax+8], ecx
        0x1600 eax, 0
        0x1B00 8
setRaces: 0x1600 eax, [esp+4]
        0x1600 ecx, [esp+8]
        0x1600 dword [eax+12], ecx
        0x1600 eax, 0
        0x1B00 8
racesFree: 0x1600 eax, [esp+4]
        0x1600 eax, dword [eax+12]
        0x1B00 4
)";
	return std::string(R"(name "translateSampleGameType"
kind 16
variables )") +
		   std::to_string(4 * eVarWords) +
		   R"(
state start
state watch
state idle
function 1 stream
function 2 init
function 4 setMoney row money
function 6 setRaces row races
event 9 racesFree
data
money:  word 2, 8, 0, 0, @moneyName, @moneyLow, @moneyHigh, @moneyName
races:  word 2, 12, 0, 0, @racesName, @racesFixed, @racesChosen, @racesName
moneyName:  key "translateSampleOptionMoney"
moneyLow:   key "translateSampleOptionMoneyLow"
moneyHigh:  key "translateSampleOptionMoneyHigh"
racesName:  key "translateSampleOptionRaces"
racesFixed: key "translateSampleOptionRacesFixed"
racesChosen: key "translateSampleOptionRacesFree"
startHint: text "translateSampleGameStart"
code
)" + code.text;
}

/** The sample computer player: it only waits (the computer player's own code does the work). */
const char* const SampleComputerPlayerScript = R"(
name "translateSampleComputerPlayer"
kind 17
variables 8
state idle
code
idle:   0x1600 eax, 1000
        0x1B00 4
)";
} // namespace

const GUID SampleGameTypeScriptGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01}};
const GUID SampleComputerPlayerScriptGuid = {
	0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x02}};

void AddSetupScriptSamples(CDataSet& data)
{
	AddScriptSample(data, "Scripts\\GameTypes\\SampleGame.eco", SampleGameTypeScriptGuid,
					SampleGameTypeScript().c_str());
	AddScriptSample(data, "Scripts\\AIPlayers\\SampleComputer.eco", SampleComputerPlayerScriptGuid,
					SampleComputerPlayerScript);
}
