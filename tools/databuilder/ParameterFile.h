/** @file
 * The parameter file (`.par`) as the sample-data builder writes it: a plain description of tables, records and
 * research entries, and the writer of its byte form. Kept apart from the game's reader on purpose, so that the
 * tests compare two independent views of the format.
 *
 * Byte form (little-endian): "PAR" and a zero byte, u32 version 153, u32 table count, u32 grow step, the tables
 * (u32 race, u32 kind, u32 record count, the records), u32 research count, u32 grow step, the research entries.
 * Record: text name, u32 number count and the numbers, u32 value count, one type byte per value, then per value a
 * u32 (type 0) or a text (any other type). Research entry: u32 first number, race, cost several levels, cost one
 * level, time several levels, time one level, text name, text video name, u32 tab, text mesh name, u32 mesh view,
 * u32 requirement count and the requirements. A text is a u32 length and its bytes; length 0 is no text.
 */
#pragma once

#include "platform/Types.h"

#include <map>
#include <string>
#include <vector>

/** Value types of the file: 0 a number, 255 a reference slot (written as a text), 1 a plain text. */
enum EParValueType : u8
{
	eParNumber = 0,
	eParText = 1,
	eParReference = 255,
};

/** One value of a record. */
struct SParValue
{
	u8 type = eParNumber;
	u32 number = 0;   ///< type 0
	std::string text; ///< other types
};

/** One record. */
struct SParRecord
{
	std::string name;
	std::vector<u32> numbers; ///< research numbers the record requires
	std::vector<SParValue> values;

	/** Sets value @p index to the number @p number (the record grows to hold it). */
	SParRecord& Number(size_t index, i32 number);
	/** Sets value @p index to the text @p text. */
	SParRecord& Text(size_t index, const std::string& text);
	/** Value @p index names record @p target (a text, empty for none); value @p index + 1 is its reference slot. */
	SParRecord& Link(size_t index, const std::string& target);
};

/** One table: a definition and its versions, or a table of plain data records. */
struct SParTable
{
	u32 race = 0;
	u32 kind = 0;
	std::vector<SParRecord> records;
};

/** One research entry. */
struct SParResearch
{
	u32 firstNumber = 0;
	u32 race = 0;
	u32 costSeveralLevels = 0;
	u32 costOneLevel = 0;
	u32 timeSeveralLevels = 0;
	u32 timeOneLevel = 0;
	std::string name;
	std::string videoName;
	u32 tab = 0;
	std::string meshName;
	u32 meshView = 0;
	std::vector<u32> requirements;
};

/** A whole parameter file. */
struct SParFile
{
	u32 version = 153;
	u32 tableGrowStep = 0xFFFFFFFFu;
	u32 researchGrowStep = 0xFFFFFFFFu;
	std::vector<SParTable> tables;
	std::vector<SParResearch> research;
};

/** Byte offsets of the sections of an encoded file, for tests that cut a file at each of them. */
struct SParSections
{
	std::vector<size_t> offsets; ///< the start of every field group: header, each table, each record, ...
};

/** The byte form of @p file; @p sections, when not null, receives the offset of every section start. */
std::vector<u8> EncodeParameterFile(const SParFile& file, SParSections* sections = nullptr);

/**
 * An object definition named @p name of class @p classId with @p count values: value 0 the class id, value 1 the
 * model name @p model, and every value that the class (or a base class) uses to name another record present as an
 * empty text followed by its reference slot; every other value 0.
 */
SParRecord MakeDefinition(const std::string& name, u32 classId, size_t count, const std::string& model);

/** The sample database of the data set: see ParameterSamples.cpp for every value. */
SParFile BuildSampleParameters();

/**
 * Part masks of the sample data (a part's word 15, a chassis' slot entries 27 to 30): a part fits a slot when bit 0
 * agrees and another bit is shared. Bit 0 marks the parts of flying carriers, whose weapons aim below the horizontal;
 * a ground weapon without it elevates from the horizontal up, so that it reaches a building's roof, a unit up a slope
 * or, when it may shoot up, an aircraft.
 */
constexpr u32 GroundMount = 0x2;
constexpr u32 AirMount = 0x3;

/**
 * The sides' weapons of the missile flights and their shots (WeaponSamples.cpp), after every other table: anti-air
 * guns, guided, arcing, ballistic and straight shots, delayed hits, electric and laser beams, each unlocked by the
 * side's research project of @p research (names to numbers).
 */
void AddSideFlightWeapons(SParFile& file, const std::map<std::string, u32>& research);

/**
 * The weapons that the computer players field from the start of a game (WeaponSamples.cpp), after every other table:
 * the cannons' rounds of the straight, guided, ballistic and direct flights, and each side's defence towers armed
 * with a laser, a plasma cannon or a shock charge; the laser-wall tower comes with the fortification research.
 */
void AddWeaponKindSamples(SParFile& file, const std::map<std::string, u32>& research);

/**
 * Each side's ion cannon and its charge (WeaponSamples.cpp), after the defence towers: the charge disables what it hits
 * and harms nothing, and every defence tower carries the cannon in its second part slot.
 */
void AddIonWeaponSamples(SParFile& file);

/** The record named @p name in @p file, or null. */
SParRecord* FindRecord(SParFile& file, const std::string& name);

/**
 * The launchers whose rockets and shells come from a supply centre (WeaponSamples.cpp), after every other table: a
 * magazine of their own on the rocket and howitzer guns that the sides field from the start of a game.
 */
void AddFiniteLauncherSamples(SParFile& file);
