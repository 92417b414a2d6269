#include "ScriptTestSupport.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"

#include <cstring>

namespace
{
/** Keeps the words of each call it takes. */
struct SCalls
{
	std::vector<std::vector<u32>> words;
	std::vector<std::string> texts;

	static u32 Take(CHostCall& call)
	{
		SCalls* self = static_cast<SCalls*>(call.Context());
		std::vector<u32> words;
		for (u32 i = 0; i < call.Count(); i++)
		{
			words.push_back(call.Word(i));
		}
		self->words.push_back(words);
		self->texts.push_back(call.Text(1));
		return 1;
	}
};

/** A machine with one instance block: the owner's handle, two more header words, then the variables. */
class CSampleRig
{
public:
	static constexpr u32 OwnerHandle = 0x77;

	CSampleRig()
	{
		RegisterScriptHostFunctions(machine);
		FillGateTable(gates);
		std::memcpy(block, &OwnerHandle, 4);
		const u32 base = machine.Memory().Map(block, sizeof block, eGuestData);
		vars = base + 12;
	}

	/** Reads the sample script with @p guid from the file system and relocates it. */
	bool Load(const GUID& guid) { return ReadEcoFileByGuid(image, guid) && RelocateScriptImage(image, machine, gates); }

	u32 Word(u32 index) const
	{
		u32 value;
		std::memcpy(&value, block + 12 + 4 * index, 4);
		return value;
	}

	CScriptMachine machine;
	CDynArray<u32> gates;
	CScriptImage image;
	u8 block[12 + 64] = {};
	u32 vars = 0;
};

using ScriptSamplesTest = CFileSystemFixture;
} // namespace

TEST_F(ScriptSamplesTest, SampleScriptsLoadFromTheirArchiveAndRun)
{
	CDataSet data(DataRoot());
	AddScriptSamples(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	BuildDefault();

	{
		CSampleRig rig;
		SCalls moves;
		// 72 StartCommand2 (unit method: target, x, y, level).
		ASSERT_TRUE(rig.machine.RegisterHostFunction(72, "hiii", &SCalls::Take, &moves));
		ASSERT_TRUE(rig.Load(SampleUnitScriptGuid));
		EXPECT_EQ(rig.machine.Call(rig.image.stateTable[0], {rig.vars}), 10u);
		EXPECT_EQ(rig.machine.Call(rig.image.functionTable[3].code, {rig.vars}), 1u);
		EXPECT_EQ(rig.machine.Call(rig.image.functionTable[7].code, {rig.vars, 5, 6, 1}), 1u);
		ASSERT_EQ(moves.words.size(), 1u);
		EXPECT_EQ(moves.words[0], (std::vector<u32>{CSampleRig::OwnerHandle, 5, 6, 1}));
		CCommandRowInfo row;
		ASSERT_TRUE(GetCommandRowInfo(rig.image, 7, row));
		EXPECT_STREQ(GetScriptKey(rig.image, row.nameKey), "translateSampleMove");
		EXPECT_EQ(rig.machine.GetLastFault(), eFaultReturned);
	}
	{
		CSampleRig rig;
		SCalls texts;
		ASSERT_TRUE(rig.machine.RegisterHostFunction(480, "hs", &SCalls::Take, &texts));
		ASSERT_TRUE(rig.Load(SampleMissionScriptGuid));
		EXPECT_EQ(rig.machine.Call(rig.image.stateTable[0], {rig.vars}), 0u);
		ASSERT_EQ(texts.words.size(), 1u);
		EXPECT_EQ(texts.words[0][0], CSampleRig::OwnerHandle);
		EXPECT_EQ(texts.texts[0], "translateSampleMissionStart");
		EXPECT_EQ(rig.Word(0), 1u);
		EXPECT_EQ(rig.machine.Call(rig.image.stateTable[rig.Word(0)], {rig.vars}), 1000u);
	}
	{
		// With the real table the calls reach entries that wait for their subsystems and answer 0.
		CSampleRig rig;
		ASSERT_TRUE(rig.Load(SampleMissionScriptGuid));
		EXPECT_EQ(rig.machine.Call(rig.image.stateTable[0], {rig.vars}), 0u);
		EXPECT_EQ(rig.machine.GetLastFault(), eFaultReturned);
	}
}
