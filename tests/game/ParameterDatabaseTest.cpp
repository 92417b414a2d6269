#include "ParameterFixture.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "databuilder/SoundSamples.h"
#include "objects/FollowingEffect.h"
#include "units/MovingUnit.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
class ParameterDatabaseTest : public CParameterFixture
{
};

/** The record id of record @p index of table @p table. */
i32 Id(size_t table, size_t index)
{
	return static_cast<i32>(table << 16 | index);
}

/** Every table, record, value and research entry of the builder's sample database, against what was loaded. */
TEST_F(ParameterDatabaseTest, SampleDatabaseLoadsAsWritten)
{
	const SParFile file = BuildSampleParameters();
	ASSERT_EQ(LoadFile(file), 1);
	// The sample data set is consistent: no duplicate names, every layout fits, every reference resolves.
	EXPECT_TRUE(ConsoleLines().empty()) << ConsoleLines().front();
	ASSERT_EQ(ParameterDatabase.fileNames.count, 1);
	EXPECT_STREQ(ParameterDatabase.fileNames[0].Text(), "ORVALE.par");

	ASSERT_EQ(ParameterDatabase.GetTableCount(), static_cast<i32>(file.tables.size()));
	for (size_t t = 0; t < file.tables.size(); ++t)
	{
		const SParTable& written = file.tables[t];
		const CParameterTable* table = ParameterDatabase.GetTable(static_cast<i32>(t));
		EXPECT_EQ(table->race, static_cast<i32>(written.race));
		EXPECT_EQ(table->kind, static_cast<i32>(written.kind));
		ASSERT_EQ(table->GetRecordCount(), static_cast<i32>(written.records.size()));
		for (size_t r = 0; r < written.records.size(); ++r)
		{
			const SParRecord& expected = written.records[r];
			const CParameterRecord* record = ParameterDatabase.GetRecord(Id(t, r));
			ASSERT_NE(record, nullptr);
			SCOPED_TRACE(expected.name);
			EXPECT_STREQ(record->GetName(), expected.name.c_str());
			EXPECT_EQ(ParameterDatabase.FindRecordIdByName(expected.name.c_str()), Id(t, r));
			ASSERT_EQ(record->numbers.count, static_cast<i32>(expected.numbers.size()));
			for (size_t n = 0; n < expected.numbers.size(); ++n)
			{
				EXPECT_EQ(static_cast<u32>(record->numbers[static_cast<i32>(n)]), expected.numbers[n]);
			}
			ASSERT_EQ(record->GetValueCount(), static_cast<i32>(expected.values.size()));
			for (size_t v = 0; v < expected.values.size(); ++v)
			{
				const SParValue& value = expected.values[v];
				const i32 index = static_cast<i32>(v);
				EXPECT_EQ(record->GetValueType(index), value.type);
				if (value.type == eParNumber)
				{
					EXPECT_EQ(static_cast<u32>(record->GetWord(index)), value.number) << "value " << v;
				}
				else if (value.type == eParReference)
				{
					// A reference slot holds the id of the record that the value before it names.
					const SParValue& name = expected.values[v - 1];
					const i32 id = name.text.empty() ? -1 : ParameterDatabase.FindRecordIdByName(name.text.c_str());
					EXPECT_EQ(record->GetWord(index), id) << "value " << v;
					if (!name.text.empty())
					{
						EXPECT_NE(id, -1) << name.text;
					}
				}
				else
				{
					EXPECT_STREQ(record->GetText(index), value.text.empty() ? nullptr : value.text.c_str());
				}
			}
		}
	}

	ASSERT_EQ(ParameterDatabase.GetResearchCount(), static_cast<i32>(file.research.size()));
	for (size_t i = 0; i < file.research.size(); ++i)
	{
		const SParResearch& expected = file.research[i];
		const CResearchEntry& entry = *ParameterDatabase.GetResearchEntry(static_cast<i32>(i));
		SCOPED_TRACE(expected.name);
		EXPECT_EQ(entry.firstNumber, static_cast<i32>(expected.firstNumber));
		EXPECT_EQ(entry.race, static_cast<i32>(expected.race));
		EXPECT_EQ(entry.costSeveralLevels, static_cast<i32>(expected.costSeveralLevels));
		EXPECT_EQ(entry.costOneLevel, static_cast<i32>(expected.costOneLevel));
		EXPECT_EQ(entry.timeSeveralLevels, static_cast<i32>(expected.timeSeveralLevels));
		EXPECT_EQ(entry.timeOneLevel, static_cast<i32>(expected.timeOneLevel));
		EXPECT_STREQ(entry.GetName(), expected.name.c_str());
		EXPECT_STREQ(entry.GetVideoName(), expected.videoName.empty() ? nullptr : expected.videoName.c_str());
		EXPECT_EQ(entry.tab, static_cast<i32>(expected.tab));
		EXPECT_STREQ(entry.GetMeshName(), expected.meshName.c_str());
		EXPECT_EQ(entry.meshView, static_cast<i32>(expected.meshView));
		ASSERT_EQ(entry.requirements.count, static_cast<i32>(expected.requirements.size()));
		for (size_t n = 0; n < expected.requirements.size(); ++n)
		{
			EXPECT_EQ(static_cast<u32>(entry.requirements[static_cast<i32>(n)]), expected.requirements[n]);
		}
		EXPECT_EQ(FindEntryByName(expected.name.c_str()), static_cast<i32>(i));
	}
}

// The data a game needs of each side: the transport centre names the side's transporter (value 68, read when the
// first centre stands on a base), a hover chassis exists, and every weapon, vehicle and explosion names a sound pack
// whose fields name sound sets that the data set writes.
TEST_F(ParameterDatabaseTest, SampleDefinitionsNameTheirTransporterAndSounds)
{
	const SParFile file = BuildSampleParameters();
	ASSERT_EQ(LoadFile(file), 1);
	EXPECT_TRUE(ConsoleLines().empty()) << ConsoleLines().front();
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		SCOPED_TRACE(side);
		const CParameterRecord* centre =
			GetDefinitionRecord(ParameterDatabase.FindRecordIdByName((std::string(side) + "TransportCentre").c_str()));
		ASSERT_NE(centre, nullptr);
		const i32 transporter = centre->GetWord(68);
		EXPECT_EQ(transporter, ParameterDatabase.FindRecordIdByName((std::string(side) + "Transporter").c_str()));
		ASSERT_NE(GetDefinitionRecord(transporter), nullptr);
		EXPECT_EQ(GetDefinitionRecord(transporter)->GetWord(CParameterRecord::eWordClassId), 0x4040101);

		const CParameterRecord* hover =
			GetDefinitionRecord(ParameterDatabase.FindRecordIdByName((std::string(side) + "Hovercraft").c_str()));
		ASSERT_NE(hover, nullptr);
		EXPECT_EQ((hover->GetWord(38) >> 3) & 7, 5) << "chassis kind 5 hovers";
		EXPECT_EQ(hover->GetWord(20), 2) << "held above the ground";
		EXPECT_EQ(ParameterDatabase.GetTable(ParameterDatabase.FindRecordIdByName(hover->GetName()) >> 16)->kind, 1)
			<< "a chassis a factory builds";
	}

	const std::vector<std::string> soundSets = SampleSoundSetNames();
	i32 named[3] = {};
	for (const SParTable& table : file.tables)
	{
		for (const SParRecord& written : table.records)
		{
			if (written.values.size() <= 7 || written.values[0].type != eParNumber)
			{
				continue;
			}
			const u32 classId = written.values[0].number;
			const i32 kind =
				classId == 0x102 ? 0 : ((classId & 0xc00101) == 0xc00101 ? 1 : (classId == 0x20401 ? 2 : -1));
			if (kind < 0)
			{
				continue;
			}
			const CParameterRecord* record =
				ParameterDatabase.GetRecord(ParameterDatabase.FindRecordIdByName(written.name.c_str()));
			ASSERT_NE(record, nullptr) << written.name;
			SCOPED_TRACE(written.name);
			const CParameterRecord* pack =
				ParameterDatabase.GetRecord(record->GetWord(CParameterRecord::eWordSoundPack));
			ASSERT_NE(pack, nullptr) << "no sound pack";
			++named[kind];
			const i32 field = kind == 1 ? 4 : 0;
			ASSERT_GT(pack->GetValueCount(), field);
			const char* set = pack->GetText(field);
			ASSERT_NE(set, nullptr);
			EXPECT_NE(std::find(soundSets.begin(), soundSets.end(), set), soundSets.end()) << set;
		}
	}
	EXPECT_GT(named[0], 10) << "weapons";
	EXPECT_GT(named[1], 10) << "vehicles";
	EXPECT_GT(named[2], 0) << "explosions";
}

// Guards the base buildings (headquarters, power plant, factory, research centre, refinery) and the transport centres
// that stood whole the moment a builder was ordered to put one up: every building of a side's tables, in every version,
// has a price and a build time, and comes to stand the way its side builds: sides 1 and 2 under a construction site
// (value 43, a building of kind 26), side 3 brought by its lifter (value 50, the building-lifter class).
TEST_F(ParameterDatabaseTest, EveryBuildingASideBuildsRisesUnderASiteOrIsDelivered)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	constexpr i32 eKindBuilding = 4;
	constexpr i32 eWordPrice = 4, eWordBuildTime = 5, eWordBuildingKind = 31, eWordSite = 43, eWordLifter = 50;
	i32 checked[4] = {};
	for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
	{
		const CParameterTable* table = ParameterDatabase.GetTable(t);
		if (table->kind != eKindBuilding || table->race < 1 || table->race > 3)
		{
			continue;
		}
		for (i32 r = 0; r < table->GetRecordCount(); ++r)
		{
			const CParameterRecord* record =
				ParameterDatabase.GetRecord(Id(static_cast<size_t>(t), static_cast<size_t>(r)));
			ASSERT_NE(record, nullptr);
			SCOPED_TRACE(record->GetName());
			++checked[table->race];
			EXPECT_GT(record->GetWord(eWordPrice), 0);
			EXPECT_GT(record->GetWord(eWordBuildTime), 0);
			if (table->race == 3)
			{
				const CParameterRecord* lifter = GetDefinitionRecord(record->GetWord(eWordLifter));
				ASSERT_NE(lifter, nullptr) << "no delivery aircraft";
				EXPECT_EQ(lifter->GetWord(CParameterRecord::eWordClassId), 0x1040101);
				continue;
			}
			const CParameterRecord* site = GetDefinitionRecord(record->GetWord(eWordSite));
			ASSERT_NE(site, nullptr) << "no construction site";
			EXPECT_EQ(site->GetWord(eWordBuildingKind), 26);
		}
	}
	for (i32 race = 1; race <= 3; ++race)
	{
		EXPECT_GE(checked[race], 10) << "side " << race;
	}
}

TEST_F(ParameterDatabaseTest, LookupsByNameKindAndRace)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	// Names fold the case of ASCII letters.
	const i32 tank = ParameterDatabase.FindRecordIdByName("rir_TANK1");
	ASSERT_NE(tank, -1);
	EXPECT_EQ(tank & 0xFFFF, 1);
	const CParameterTable* table = ParameterDatabase.GetTable(tank >> 16);
	EXPECT_EQ(table->race, 1);
	EXPECT_EQ(table->kind, 1);
	EXPECT_STREQ(GetDefinitionName(tank), "RIR_Tank1");
	EXPECT_EQ(GetDefinitionRecord(tank)->GetWord(CParameterRecord::eWordClassId), 0xc00101);
	EXPECT_STREQ(GetDefinitionRecord(tank)->GetModelName(), "RIR_TankBody");
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("NoSuchRecord"), -1);
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName(nullptr), -1);
	EXPECT_EQ(GetDefinitionRecord(-1), nullptr);
	EXPECT_EQ(GetDefinitionRecord(0x7FFF0000), nullptr);
	EXPECT_EQ(GetDefinitionRecord(tank + 1), nullptr); // the tank has two versions

	// Each side has its chassis (tank, builder, miner, repairer, sapper, supply transporter, then the custom game's
	// default unit, the heavy tank, the gunship, the hovercraft and the amphibian), its cannon, rockets, lasers and
	// gunship gun (side 3 also its scout's gun) and its eight buildings (the relay that a builder raises under the
	// construction site among them), then the buildings its computer player orders by name (six for side 3 with its
	// batteries, six for side 1 with its military factory, seven for side 2 with its mine too), its defence towers
	// (three, side 3 two) and its power module, its silo, ballistic control and laser-wall tower, its air base (sides 1
	// and 2 also their air-freight mine), its weather control, and five parts in its own equipment table; the
	// construction site, the teleport, the table of equipment, the five sample weapons and their five towers belong to
	// every side, and so do the common silo, its ballistic control, the laser-wall tower, the dome, the large
	// construction site and the tunnel entrance of the skirmish maps (its two versions in one table: thirteen building
	// tables).
	for (i32 race = 0; race <= 3; ++race)
	{
		int chassis = 0, weapons = 0, buildings = 0, equipment = 0;
		for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
		{
			const CParameterTable* each = ParameterDatabase.GetTable(t);
			if (each->race != race)
				continue;
			chassis += each->kind == 1;
			weapons += each->kind == 2;
			buildings += each->kind == 4;
			equipment += each->kind == 6;
		}
		EXPECT_EQ(chassis, race ? 11 : 0) << race;
		// The sides' nine weapons of the missile flights and the anti-air guns are a table each, and so are the
		// towers' cannon, the six guns a side has from the start, the towers' laser, plasma cannon and shock charge,
		// and the towers' ion cannon.
		const int weaponTables[4] = {6, 4 + 9 + 1 + 6 + 3 + 1, 4 + 9 + 1 + 6 + 3 + 1, 5 + 9 + 1 + 6 + 3 + 1};
		EXPECT_EQ(weapons, weaponTables[race]) << race;
		const int buildingTables[4] = {13, 8 + 6 + 4 + 3 + 2 + 1, 8 + 7 + 4 + 3 + 2 + 1, 8 + 6 + 3 + 3 + 1 + 1};
		EXPECT_EQ(buildings, buildingTables[race]) << race;
		EXPECT_EQ(equipment, race ? 5 : 0) << race;
	}

	// The research entries: a player sees those of its race and of race 0.
	EXPECT_EQ(FindEntryByName("TUNNELLING"), 3);
	EXPECT_EQ(ParameterDatabase.GetResearchEntry(FindEntryByName("ED_Cannon2"))->race, 2);
	EXPECT_EQ(FindEntryByName("Nothing"), -1);
	EXPECT_EQ(FindEntryByName(nullptr), -1);
}

TEST_F(ParameterDatabaseTest, SpecialUpdatesInPlace)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	const char* const linked[] = {nullptr,           "LinkedValues0",     "SpecialName0",     "ButtonView0",
								  "LargeView0",      "ED_Platoon0",       "RIR_Platoon0",     "LC_Platoon0",
								  "InterfaceMeshes", "ExperienceLevel0",  "ED_PlayerTalk",    "RIR_PlayerTalk",
								  "LC_PlayerTalk",   "UnitTalkDelays",    "PlayerTalkDelays", "MusicPackDefault",
								  "DeliveryVideos0", "LightningMissile0", "MeteorMissile0"};
	for (i32 n = 0; n < CParameterDatabase::eSpecialUpdateCount; ++n)
	{
		EXPECT_EQ(ParameterDatabase.GetSpecialUpdateId(n),
				  linked[n] ? ParameterDatabase.FindRecordIdByName(linked[n]) : -1)
			<< n;
	}
	EXPECT_EQ(ParameterDatabase.GetSpecialUpdateId(CParameterDatabase::eSpecialUpdateCount), -1);
	EXPECT_EQ(ParameterDatabase.GetSpecialUpdateId(-1), -1);
	EXPECT_EQ(ParameterDatabase.anchorId, ParameterDatabase.FindRecordIdByName("__special_updates_first__"));
	EXPECT_EQ(ParameterDatabase.firstLinkedId, ParameterDatabase.FindRecordIdByName("LinkedValues0"));
	EXPECT_EQ(ParameterDatabase.secondLinkedId, ParameterDatabase.FindRecordIdByName("SpecialName0"));

	// The starting research names, and the linked value records.
	EXPECT_STREQ(ParameterDatabase.GetSpecialName(1), "Tunnelling");
	EXPECT_STREQ(ParameterDatabase.GetSpecialName(4), "SkirmishStart");
	EXPECT_EQ(ParameterDatabase.GetSpecialName(0), nullptr);
	EXPECT_EQ(ParameterDatabase.GetSpecialName(5), nullptr);
	ASSERT_NE(ParameterDatabase.GetLinkedRecordValues(1), nullptr);
	EXPECT_EQ(ParameterDatabase.GetLinkedRecordValues(1)[3], 8);
	EXPECT_EQ(ParameterDatabase.GetLinkedRecordValues(2), nullptr);

	// Nine experience levels follow the record that special update 9 names; a recruit's bonus is none.
	const i32 experience = ParameterDatabase.GetSpecialUpdateId(9);
	for (i32 level = 0; level < 9; ++level)
	{
		EXPECT_EQ(GetDefinitionRecord(experience + level)->GetWord(1), 5 * level);
	}
	// The talk delays are read through special updates 13 and 14.
	EXPECT_EQ(GetDefinitionRecord(ParameterDatabase.GetSpecialUpdateId(14))->GetWord(8), 5);
}

/** Writing the database again gives the builder's bytes: nothing read was lost or changed, and the reader stops at
 * the end of its data (a guard byte after it stays unread). */
TEST_F(ParameterDatabaseTest, SaveWritesTheFileItRead)
{
	const std::vector<u8> bytes = EncodeParameterFile(BuildSampleParameters());
	std::vector<u8> guarded = bytes;
	guarded.push_back(0xA5);
	CBuffer in;
	in.Set(guarded);
	CMemoryStream reader(&in.data, &in.size, CStream::eModeRead);
	ASSERT_EQ(LoadParameterStream(ParameterDatabase, reader, "ORVALE.par"), 1);
	EXPECT_EQ(reader.GetPosition(), static_cast<i32>(bytes.size()));

	CBuffer out;
	CMemoryStream writer(&out.data, &out.size, CStream::eModeWrite);
	ASSERT_EQ(ParameterDatabase.Save(writer), 1);
	writer.Close();
	EXPECT_EQ(out.Bytes(), bytes);
}

/** Small files for the cases below: records of plain data in tables of kind 10. */
SParFile DataFile(const std::vector<std::vector<std::string>>& tables)
{
	SParFile file;
	for (const std::vector<std::string>& names : tables)
	{
		SParTable table;
		table.kind = 10;
		for (const std::string& name : names)
		{
			SParRecord record;
			record.name = name;
			record.Number(0, 7);
			table.records.push_back(record);
		}
		file.tables.push_back(table);
	}
	return file;
}

// A duplicate name used to end the name map, so that every later record was lost to look-ups.
TEST_F(ParameterDatabaseTest, DuplicateNameIsSkippedAndReported)
{
	ASSERT_EQ(LoadFile(DataFile({{"Tank", "First"}, {"TANK", "Later"}, {"tank"}})), 1);
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("tank"), Id(0, 0));
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("Later"), Id(1, 1));
	EXPECT_EQ(ParameterDatabase.nameMap.Count(), 3);
	EXPECT_EQ(LinesWith("repeats the name"), 2);
	// The duplicates stay reachable by id.
	EXPECT_STREQ(GetDefinitionName(Id(2, 0)), "tank");
	// A second build of the hash reports the duplicates again and answers 0.
	ParameterDatabase.nameMap.RemoveAll();
	EXPECT_EQ(ParameterDatabase.BuildNameHash(), 0);
}

// Name look-ups fold ASCII letters only: bytes above 127 are compared as they are.
TEST_F(ParameterDatabaseTest, NamesFoldAsciiCaseOnly)
{
	ASSERT_EQ(LoadFile(DataFile({{"\xC4rger", "\xE4rger"}})), 1);
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("\xC4RGER"), Id(0, 0));
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("\xE4rGer"), Id(0, 1));
	EXPECT_TRUE(ConsoleLines().empty());
}

// A table without the anchor record used to index table -1.
TEST_F(ParameterDatabaseTest, WithoutAnchorEverySpecialUpdateIsNone)
{
	ASSERT_EQ(LoadFile(DataFile({{"A", "B", "C"}})), 1);
	EXPECT_EQ(ParameterDatabase.anchorId, -1);
	for (i32 n = 0; n < CParameterDatabase::eSpecialUpdateCount; ++n)
	{
		EXPECT_EQ(ParameterDatabase.GetSpecialUpdateId(n), -1);
	}
	EXPECT_EQ(ParameterDatabase.GetLinkedRecordValues(1), nullptr);
	EXPECT_EQ(ParameterDatabase.GetSpecialName(1), nullptr);
}

TEST_F(ParameterDatabaseTest, EmptyFormsAndVersionWord)
{
	SParFile file = DataFile({{"Plain"}});
	file.version = 7; // not checked
	SParRecord empty; // no name, no numbers, no values
	file.tables[0].records.push_back(empty);
	SParRecord texts;
	texts.name = "Texts";
	texts.Text(0, "").Text(1, "x");
	file.tables[0].records.push_back(texts);
	SParResearch unnamed;
	file.research.push_back(unnamed);
	ASSERT_EQ(LoadFile(file), 1);

	const CParameterRecord* none = ParameterDatabase.GetRecord(Id(0, 1));
	EXPECT_EQ(none->GetName(), nullptr);
	EXPECT_EQ(none->GetValueCount(), 0);
	EXPECT_EQ(none->numbers.count, 0);
	EXPECT_EQ(none->GetValues(), nullptr);
	EXPECT_EQ(none->GetWord(0), 0);
	EXPECT_EQ(none->GetText(0), nullptr);
	const CParameterRecord* withTexts = ParameterDatabase.GetRecord(Id(0, 2));
	EXPECT_EQ(withTexts->GetText(0), nullptr);
	EXPECT_STREQ(withTexts->GetText(1), "x");
	EXPECT_EQ(withTexts->GetWord(1), 0); // a text is never read as a number
	EXPECT_STREQ(withTexts->GetModelName(), "x");
	// The entry without texts has none, and FindEntryByName passes it over.
	const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(0);
	EXPECT_EQ(entry->GetName(), nullptr);
	EXPECT_EQ(entry->GetVideoName(), nullptr);
	EXPECT_EQ(entry->GetMeshName(), nullptr);
	EXPECT_EQ(FindEntryByName(""), -1);
}

TEST_F(ParameterDatabaseTest, WrongMagicIsRefused)
{
	std::vector<u8> bytes = EncodeParameterFile(BuildSampleParameters());
	bytes[3] = 'X';
	EXPECT_EQ(LoadBytes(bytes), 0);
	EXPECT_TRUE(DatabaseEmpty());
	EXPECT_EQ(LinesWith("is not a parameter file"), 1);
}

/** A second file appended to a loaded database gets the next table indices and research numbers. */
TEST_F(ParameterDatabaseTest, SecondFileIsAppended)
{
	ASSERT_EQ(LoadFile(DataFile({{"A"}, {"B"}})), 1);
	const std::vector<u8> bytes = EncodeParameterFile(DataFile({{"C"}}));
	CBuffer buffer;
	buffer.Set(bytes);
	CMemoryStream stream(&buffer.data, &buffer.size, CStream::eModeRead);
	ASSERT_EQ(ParameterDatabase.Load(stream), 1);
	ASSERT_EQ(ParameterDatabase.GetTableCount(), 3);
	EXPECT_STREQ(GetDefinitionName(Id(2, 0)), "C");
	EXPECT_STREQ(GetDefinitionName(Id(0, 0)), "A");
}

/** Records built in memory stay where they are while their table grows (objects keep pointers to them). */
TEST_F(ParameterDatabaseTest, RecordsBuiltInMemoryKeepTheirPlace)
{
	const i32 words[3] = {0x101, 0, 5};
	const i32 first = ParameterDatabase.AddRecord(4, "Unit", words, 3, "UnitModel");
	ASSERT_EQ(first, Id(4, 0));
	const CParameterRecord* record = GetDefinitionRecord(first);
	for (int i = 0; i < 40; ++i)
	{
		ParameterDatabase.AddRecord(4, ("Unit" + std::to_string(i)).c_str(), words, 3, nullptr);
	}
	EXPECT_EQ(GetDefinitionRecord(first), record);
	EXPECT_STREQ(record->GetModelName(), "UnitModel");
	EXPECT_EQ(record->GetWord(2), 5);
	EXPECT_EQ(ParameterDatabase.AddRecord(5, "unit", words, 3, nullptr), Id(5, 0));
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("UNIT"), first);

	ParameterDatabase.SetSpecialUpdateId(9, first);
	EXPECT_EQ(ParameterDatabase.GetSpecialUpdateId(9), first);
	EXPECT_EQ(ParameterDatabase.GetSpecialUpdateId(8), -1);
}

class ParameterFileSystemTest : public CFileSystemFixture
{
protected:
	void TearDown() override
	{
		ParameterDatabase.Clear();
		ResetRecordLayouts();
		CFileSystemFixture::TearDown();
	}
};

// The sample data set's Parameters.wd holds the database that the program loads at start.
TEST_F(ParameterFileSystemTest, LoadsTheSampleDataSet)
{
	ResetRecordLayouts();
	ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
	StartFileSystem();

	ASSERT_EQ(LoadParameterFile(), 1);
	EXPECT_EQ(ParameterDatabase.GetTableCount(), static_cast<i32>(BuildSampleParameters().tables.size()));
	EXPECT_NE(ParameterDatabase.FindRecordIdByName("LC_Miner"), -1);
	ASSERT_EQ(ParameterDatabase.fileNames.count, 1);

	// The save-game writer names the file by its entry in the file-name list, extension and all; the extension
	// used to be added a second time, which found nothing and stored the zero GUID.
	GUID guid = {};
	u32 word = 0;
	ASSERT_EQ(OpenNamedParameterFile(ParameterDatabase.fileNames[0].Text(), guid, word), 1);
	EXPECT_EQ(guid, SampleParameterFileGuid);
	EXPECT_EQ(word, 0x00015250u);
	EXPECT_EQ(OpenNamedParameterFile("orvale", guid, word), 1);
	EXPECT_EQ(guid, SampleParameterFileGuid);
	EXPECT_EQ(OpenNamedParameterFile("Missing.par", guid, word), 0);
	EXPECT_EQ(guid, GUID{});
	EXPECT_EQ(word, 0u);
}

TEST_F(ParameterFileSystemTest, MissingFileLeavesTheDatabaseAlone)
{
	ResetRecordLayouts();
	const i32 words[1] = {0};
	ParameterDatabase.AddRecord(0, "Kept", words, 1, nullptr);
	CDataSet data(DataRoot());
	AddInstallationArchives(data);
	data.WriteArchives();
	BuildDefault();
	EXPECT_EQ(LoadParameterFile(), 0);
	EXPECT_EQ(ParameterDatabase.FindRecordIdByName("Kept"), 0);
}
} // namespace

// The sample amphibians drive on land and water and leave the sample wake behind them on water: their definitions name
// it in the reference slot that the moving unit reads (the unit once read the slot before, the name's text, as 0).
TEST_F(ParameterDatabaseTest, SampleAmphibiansLeaveTheWakeOnWater)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	EXPECT_TRUE(ConsoleLines().empty()) << ConsoleLines().front();
	const i32 wake = ParameterDatabase.FindRecordIdByName("Wake");
	const CParameterRecord* wakeRecord = GetDefinitionRecord(wake);
	ASSERT_NE(wakeRecord, nullptr);
	EXPECT_EQ(wakeRecord->GetWord(CParameterRecord::eWordClassId), 0x80401);
	for (i32 i = 0; i < 3; ++i)
	{
		EXPECT_STREQ(wakeRecord->GetText(CFollowingEffect::eWordParticleModels + i), "Kilwater");
	}
	EXPECT_EQ(wakeRecord->GetWord(CFollowingEffect::eWordPhase0Explosion), -1);
	EXPECT_EQ(wakeRecord->GetWord(CFollowingEffect::eWordFollowUp), -1);
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		SCOPED_TRACE(side);
		const CParameterRecord* amphibian =
			GetDefinitionRecord(ParameterDatabase.FindRecordIdByName((std::string(side) + "Amphibian").c_str()));
		ASSERT_NE(amphibian, nullptr);
		EXPECT_EQ((amphibian->GetWord(CMovingUnit::eWordMovement) >> 3) & 7, 1) << "a ground kind for land and water";
		EXPECT_GT(amphibian->GetWord(CMovingUnit::eWordStepTimes + 4), 0) << "open water";
		EXPECT_GT(amphibian->GetWord(CMovingUnit::eWordStepTimes), 0) << "land";
		EXPECT_EQ(amphibian->GetWord(CMovingUnit::eWordWaterEffect), wake);
		for (const i32 none : {CMovingUnit::eWordEngineEffect, CMovingUnit::eWordDustEffect,
							   CMovingUnit::eWordIdleWaterEffect, CMovingUnit::eWordTrackMark})
		{
			EXPECT_EQ(amphibian->GetWord(none), -1) << "value " << none;
		}
		EXPECT_EQ(std::string(amphibian->GetModelName()), std::string(side) + "HoverBody");
	}
}
