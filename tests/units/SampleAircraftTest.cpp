/*
 * Builds the sample parameter set, loads it and looks up nine records by name, three sides times
 * three aircraft. Word 0 of a record must hold the class id, the speed must be positive, and one
 * word picked per aircraft must hold its sample value.
 */
#include "../game/ParameterFixture.h"
#include "units/DockingAircraft.h"
#include "units/LinkedAircraft.h"
#include "units/Transporter.h"
#include "world/ParameterRecord.h"

#include <string>

namespace
{
class CSampleAircraftTest : public CParameterFixture
{
};
} // namespace

TEST_F(CSampleAircraftTest, EverySideHasATransporterAResourceAircraftAndALifter)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	const struct
	{
		const char* name;
		u32 classId;
		i32 word; ///< a word the class reads, and its sample value
		i32 value;
	} aircraft[] = {
		{"Transporter", 0x4040101, CTransporter::eWordCapacity, 6},
		{"Freighter", 0x2040101, CDockingAircraft::eWordDockingKind, 1},
		{"Lifter", 0x1040101, 34, -1},
	};
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		for (const auto& a : aircraft)
		{
			// Side prefix and table name join into the record name, so "ED_" and "Lifter" look up
			// "ED_Lifter".
			const std::string name = std::string(side) + a.name;
			const i32 id = ParameterDatabase.FindRecordIdByName(name.c_str());
			ASSERT_NE(id, -1) << name;
			const CParameterRecord* record = GetDefinitionRecord(id);
			ASSERT_NE(record, nullptr) << name;
			EXPECT_EQ(static_cast<u32>(record->GetWord(0)), a.classId) << name;
			EXPECT_GT(record->GetWord(CAircraft::eWordSpeed), 0) << name;
			EXPECT_EQ(record->GetWord(a.word), a.value) << name;
		}
	}
}
