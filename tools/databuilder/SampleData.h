/** @file
 * The sample data set, one function per kind of data. A new kind of data adds its function here and one call in
 * BuildSampleData.
 */
#pragma once

#include "base/Guid.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CDataSet;

/** Every archive that the installation check requires, each holding a small text member of its own. */
void AddInstallationArchives(CDataSet& data);

/** Members that show the archive forms: a compressed archive, compressed members, GUIDs and links. */
void AddArchiveFormSamples(CDataSet& data);

/** Loose files: without header, with a plain header, compressed, and links by name and by GUID. */
void AddLooseFileSamples(CDataSet& data);

/**
 * The English language file Language\\language.lan in Language.wd: one text for every translation key that the
 * program's code uses.
 */
void AddLanguageFile(CDataSet& data);

/** GUIDs of the sample scripts. */
extern const GUID SampleUnitScriptGuid;
extern const GUID SampleMissionScriptGuid;
/** GUIDs of the sample campaign's scripts: the campaign, its first mission, its second mission, its base. */
extern const GUID SampleCampaignScriptGuids[4];

/**
 * The sample scripts in Scripts.wd, assembled from their text form: a unit script that answers the move command
 * (function row 7) by asking its unit to move, a mission script whose first state sets a console text, and the
 * two-mission sample campaign "SampleCampaign" with its mission scripts, and the sides' campaigns and tutorials
 * (AddSideCampaignSamples).
 */
void AddScriptSamples(CDataSet& data);

/** GUID of the sample parameter file's header. */
extern const GUID SampleParameterFileGuid;

/** The parameter database Parameters\\ORVALE.par in Parameters.wd (ParameterSamples.cpp documents its values). */
void AddParameterFile(CDataSet& data);

/** Assembles a sample script from its text form into Scripts.wd as @p name with @p guid (errors go to stderr). */
void AddScriptSample(CDataSet& data, const char* name, const GUID& guid, const char* text);

/** GUIDs of the built-in platoon scripts: the player's platoons (0) and the computer player's (1). */
extern const GUID SamplePlatoonScriptGuids[2];
/** The text form of built-in platoon script @p flag (PlatoonScriptSamples.cpp tells what it does). */
std::string SamplePlatoonScript(int flag);
/** The two built-in platoon scripts in Scripts.wd. */
void AddPlatoonScriptSamples(CDataSet& data);

/**
 * A sample unit script in parts: its header lines (name, kind, variables, states, and the functions and events of its
 * own), its own data and its own code. The handlers that every sample unit script shares are added by
 * SampleUnitScriptText: start (function 3), stop (4), halt (5: the mode word, variable 2, becomes haltMode) and move
 * (7: drive to the cell, mode word 1), with the rows of halt and move.
 */
struct SSampleUnitScript
{
	std::string header;
	std::string data;
	std::string code;
	int haltMode = 0;
	/** The variable word that holds a map object's handle, counted by the script (ScriptAddRef): function 1 streams
	 * it as an object reference (a handle is an object id, and a loaded game numbers its objects again). -1: none. */
	int handleWord = -1;
};
/** The code of event 0 (label "attacked") of the sample unit scripts: an attack on the unit is counted in variable
 * word 7 and reported with talk 5. */
extern const char* const SampleAttackedReportCode;
/**
 * The sample scripts' test whether the unit is still busy with an order (a request still pending, or a drive still on
 * its way): a jump to the script's label "busy" if so. @p label, when not empty, labels its first instruction; it
 * expects the unit's variable block in esi.
 */
std::string SampleBusyCheck(const std::string& label);
/** The text form of @p script with the shared handlers. */
std::string SampleUnitScriptText(const SSampleUnitScript& script);
/**
 * The code of a script's function 1 (label "stream"): the state word and every word of a block of @p words after the
 * 200 of a new block go with a saved game, each as a plain value, or through the host function that
 * @p referenceHost names for it (an object reference the archive numbers again; null: a plain value).
 */
std::string ScriptStreamCode(int words, const std::function<const char*(int word)>& referenceHost = nullptr);

/** A player that a campaign script creates: its number, race (1-3) and whether the computer plays it. */
struct SSampleCampaignPlayer
{
	i32 number = 0;
	i32 race = 1;
	bool computer = false;
};
/** A mission of a campaign script's table: its level, mission script, title key and its six values (the kind: 1 a
 * mission, 2 a base; the globe's longitude and latitude; then three more). */
struct SSampleCampaignMission
{
	std::string level;
	std::string script;
	std::string title;
	std::array<i32, 6> values{};
};
/**
 * A sample campaign script in parts: its title key (the header name), header lines of its own (its events), the
 * players and the mission table that its first step sets up, the rest of its first step (the missions it starts)
 * and the code of its handlers. SampleCampaignText adds the first step's end and the idle state.
 */
struct SSampleCampaign
{
	std::string title;
	std::string header;
	std::vector<SSampleCampaignPlayer> players;
	std::vector<SSampleCampaignMission> missions;
	std::string start;
	std::string code;
	/** Ticks from the start to the idle state's first call. */
	i32 startWait = 0;
	/** Code the idle state runs before it sleeps (the campaign's variable block in [esp+4]); empty: none. */
	std::string idle;
};
/** The text form of @p campaign. */
std::string SampleCampaignText(const SSampleCampaign& campaign);

/**
 * The campaigns and tutorials that the front end's main screen starts, "Scripts\Campaigns\<side>\Campaign<side>"
 * and "...\Tutorial<side>" for the sides RIR, ED and LC, with their mission scripts and the level "CampaignField"
 * they play on (CampaignSamples.cpp). Each plays its missions one after the other beside the waiting base
 * "SampleBase": the campaign's four beat raiders, bring a convoy to an outpost, raise a power plant there with a
 * builder and hold a crossing against two waves; the tutorial's three lessons teach moving and the camera, selecting,
 * groups and attacking, and meeting an attack. Missions that teach show the lesson themselves when the player has not
 * done it in time. A mission lost starts again; after the last the campaign ends. A campaign offers its missions on
 * the mission-choice screen first (the first starts by itself when none is chosen); a tutorial starts its first.
 */
void AddSideCampaignSamples(CDataSet& data);
/** The texts of the sides' campaigns and tutorials (key, English text), added to the language file. */
std::vector<std::pair<std::string, std::string>> SideCampaignTexts();

/** The default unit scripts of builders and miners, by set (0 human players, 1 computer players) and class. */
extern const GUID SampleWorkerScriptGuids[2][2];

/** The text form of the builder script of a mission's own builder: the builder script, and the user point command 0
 * (kind 82: x, y, level) builds the building of definition @p definitionId at that cell. */
std::string SampleMissionBuilderScript(i32 definitionId);

/** Adds the builder and miner scripts under their default GUIDs. */
void AddUnitScriptSamples(CDataSet& data);

/** The map editor's palette "Parameters\\objdef.txt" in Parameters.wd: the sample parameter file's buildings, units,
 * bridge, start-point marker and scenery groups (databuilder/ScenerySamples.h), one definition name a line. */
void AddEditorPalette(CDataSet& data);

/** GUID of the campaign "SampleChoice". */
extern const GUID SampleChoiceCampaignGuid;
/** The front end's samples: "Language\credits.txt", the campaign "SampleChoice" that offers the choice of its
 * missions, and the mission choice's models. */
void AddFrontEndSamples(CDataSet& data);
/** GUIDs of the sample game type (Scripts\\GameTypes\\SampleGame.eco) and computer player
 * (Scripts\\AIPlayers\\SampleComputer.eco). */
extern const GUID SampleGameTypeScriptGuid;
extern const GUID SampleComputerPlayerScriptGuid;
/** The set-up screens' scripts: the sample game type, whose option "Money" (command 4) and "Races" (command 6, whose
 * state answers event 9) are variable words 2 and 3, and a computer player that only waits. */
void AddSetupScriptSamples(CDataSet& data);

/** The videos "Video\\credits.wd1" of the credits and "Video\\VideoRIR.wd1", "VideoED", "VideoLC" of the sides'
 * film screens: a dozen small pictures each, without sound. */
void AddVideoSamples(CDataSet& data);

/** Runs every function above, in order. */
void BuildSampleData(CDataSet& data);
