/*
 * Loads the built sample parameters and creates equipment from them by name, checking the class of
 * each object and some values taken from its definition. Models holding only a name are cached
 * before the objects are created and cleared again before the parameter fixture is torn down. Each
 * object belongs to the test that made it and is released there.
 */
#include "databuilder/SampleData.h"
#include "engine/model/Model.h"
#include "game/ParameterFixture.h"
#include "objects/ContainerEquipment.h"
#include "objects/PartExchange.h"
#include "objects/RepairEquipment.h"
#include "objects/SpecialEquipment.h"
#include "world/ClassIds.h"

namespace
{
/** The sample database's equipment: every kind is made from its definition with the values the game reads. */
class CSampleEquipmentTest : public CParameterFixture
{
protected:
	void SetUp() override
	{
		CParameterFixture::SetUp();
		for (const char* name : {"RepairTool", "ContainerArm", "RadarDish", "PartExchange"})
		{
			CModel* model = new CModel;
			model->Name = name;
			AddModelToCache(model);
		}
	}
	void TearDown() override
	{
		ClearModelCache();
		CParameterFixture::TearDown();
	}

	/** The object the sample definition @p name makes (the caller releases it), or null. */
	static CWorldObject* Make(const char* name)
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(name);
		EXPECT_NE(id, -1) << name;
		return CWorldObject::CreateObjectForDefinition(id);
	}
};

TEST_F(CSampleEquipmentTest, EveryEquipmentKindIsMadeFromTheSampleDatabase)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	// The message is evaluated only on failure, so front() is not called on an empty list.
	EXPECT_TRUE(ConsoleLines().empty()) << ConsoleLines().front();
	const struct
	{
		const char* name;
		u32 classId;
	} kinds[] = {{"RepairTool", eClassRepairEquipment},       {"ContainerArm", eClassContainerEquipment},
				 {"RadarDish", eClassSpecialEquipment},       {"Jammer", eClassSpecialEquipment},
				 {"ShadowGenerator", eClassSpecialEquipment}, {"FieldUnit", eClassSpecialEquipment},
				 {"PartExchange", eClassPartExchange}};
	// The table pairs names with classes because four of the seven definitions share the special
	// equipment class.
	for (const auto& kind : kinds)
	{
		SCOPED_TRACE(kind.name);
		CWorldObject* object = Make(kind.name);
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->GetTypeId(), kind.classId);
		object->Release();
	}

	// The cast gives null both for a failed creation and for a wrong class, so the assertion
	// covers the two before any member is read.
	CRepairEquipment* tool = dynamic_cast<CRepairEquipment*>(Make("RepairTool"));
	ASSERT_NE(tool, nullptr);
	EXPECT_NE(tool->CanRepairBuildings(), 0);
	EXPECT_NE(tool->CanRepaint(), 0);
	EXPECT_EQ(tool->turnStep, 6);
	EXPECT_GT(tool->GetWorkTime(1), 0);
	tool->Release();
	CSpecialEquipment* radar = dynamic_cast<CSpecialEquipment*>(Make("RadarDish"));
	ASSERT_NE(radar, nullptr);
	// An exact comparison: the radar must carry no other capability bit.
	EXPECT_EQ(radar->capabilities, static_cast<u32>(CSpecialEquipment::eRadar));
	EXPECT_NE(radar->turnRate, 0u);
	radar->Release();
}
} // namespace
