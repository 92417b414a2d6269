// The model cache over a data folder: sharing by name, the default model, the list of loaded models, the renamed
// text model, the sample models, and the attachment slots.
#include "ModelTestSupport.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/ModelSamples.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/TextureSamples.h"
#include "engine/mesh/Mesh.h"
#include "engine/texture/Texture.h"
#include "world/ModelLoader.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class ModelCacheTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddModelSamples(data, ReferencedModelNames(BuildSampleParameters()));
		WriteText("Meshes\\Hull.aod", SampleBoxMeshText("HullObject", 1, 1, 1));
		WriteText("Meshes\\Blank.aod", "Dynamic  \r\n{\r\n}\r\n");
		BuildDefault();
		// As the program's start-up installs it.
		ModelLoader = &LoadModel;
	}
	void TearDown() override
	{
		ModelLoader = nullptr;
		ReleaseAllModels();
		EXPECT_EQ(GetModelTableCount(), 0) << "no entry outlives its model";
		ReleaseTextureHoldList();
		EXPECT_EQ(TextureTable.count, 0);
		CFileSystemFixture::TearDown();
	}
	void WriteText(const std::string& name, const std::string& text)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name), std::vector<u8>(text.begin(), text.end())), 1);
	}
};
} // namespace

TEST_F(ModelCacheTest, OneModelPerNameWhateverTheCase)
{
	CModelPart* first = GetModel("RIR_TankBody");
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->RefCount, 2) << "the caller's reference and the loaded list's";
	CModelPart* second = GetModel("rir_tankbody");
	EXPECT_EQ(second, first);
	EXPECT_EQ(first->RefCount, 3);
	EXPECT_EQ(ReleaseModel(second), 2);
	EXPECT_EQ(ReleaseModel(first), 1);
	EXPECT_EQ(GetModelTableCount(), 1);
	EXPECT_EQ(ReleaseModel(nullptr), 0);
}

TEST_F(ModelCacheTest, AMissingModelIsTheDefaultModelUnderTheAskedName)
{
	CModelPart* missing = GetModel("NoSuchModel");
	ASSERT_NE(missing, nullptr);
	EXPECT_STREQ(missing->Name.Text(), "XXDEFAULT") << "a text mesh is named after its root object";
	EXPECT_EQ(GetModel("NoSuchModel"), missing) << "cached under the name asked for";
	ReleaseModel(missing);
	ReleaseModel(missing);
}

TEST_F(ModelCacheTest, TheFirstLineDecidesMeshOrEffect)
{
	CModelPart* blank = GetModel("Blank");
	ASSERT_NE(blank, nullptr);
	EXPECT_EQ(blank->IsEffect, 1u) << "Dynamic with trailing blanks and a carriage return";
	CModelPart* fire = GetModel("Fire");
	ASSERT_NE(fire, nullptr);
	ASSERT_EQ(fire->IsEffect, 1u) << "the binary form, whose header value marks an effect";
	const CEffect& effect = *static_cast<CEffect*>(fire);
	ASSERT_NE(effect.Texture, nullptr);
	EXPECT_STREQ(effect.Texture->Name.Text(), "Textures\\Fire.tex");
	EXPECT_GE(effect.Texture->Images.count, 1) << "the texture named by the binary form, with its pixels";
	ReleaseModel(blank);
	ReleaseModel(fire);
}

TEST_F(ModelCacheTest, ReleasingAllModelsKeepsTheHeldOnes)
{
	CModelPart* held = GetModel("Rock");
	CModelPart* dropped = GetModel("Shell");
	ASSERT_NE(held, nullptr);
	ASSERT_NE(dropped, nullptr);
	ReleaseModel(dropped);
	ReleaseAllModels();
	EXPECT_EQ(held->RefCount, 1);
	EXPECT_EQ(GetModel("Rock"), held) << "still cached while held";
	EXPECT_EQ(held->RefCount, 2);
	CModelPart* again = GetModel("Shell");
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(again->RefCount, 2) << "loaded anew";
	ReleaseModel(again);
	ReleaseModel(held);
	ReleaseModel(held);
}

// A text mesh renames itself after its root object; the cache entry under the file's name must still go with it.
TEST_F(ModelCacheTest, ARenamedTextModelLeavesNoEntryBehind)
{
	CModelPart* hull = GetModel("Hull");
	ASSERT_NE(hull, nullptr);
	EXPECT_STREQ(hull->Name.Text(), "HullObject");
	ReleaseModel(hull);
	ReleaseAllModels();
	EXPECT_EQ(GetModelTableCount(), 0);
	CModelPart* reloaded = GetModel("Hull");
	ASSERT_NE(reloaded, nullptr);
	EXPECT_EQ(reloaded->RefCount, 2);
	ReleaseModel(reloaded);
}

// Before the start-up installs the loader, the cache reads no file: a name it does not hold gives no model and leaves
// no entry, while a model entered by hand is shared as usual.
TEST_F(ModelCacheTest, WithoutTheLoaderOnlyTheEnteredModelsAreFound)
{
	ModelLoader = nullptr;
	EXPECT_EQ(GetModel("Rock"), nullptr);
	EXPECT_EQ(GetModelTableCount(), 0);
	CModelPart* entered = new CModelPart;
	entered->Name = "Rock";
	AddModelToCache(entered);
	EXPECT_EQ(GetModel("rock"), entered);
	EXPECT_EQ(entered->RefCount, 2);
	ReleaseModel(entered);
	ModelLoader = &LoadModel;
	CModelPart* shell = GetModel("Shell");
	ASSERT_NE(shell, nullptr) << "the installed loader reads the file";
	EXPECT_EQ(shell->RefCount, 2) << "one for the caller, one for the list of loaded models";
	ReleaseModel(shell);
}

TEST_F(ModelCacheTest, EverySampleModelLoads)
{
	const char* const names[] = {"RIR_TankBody",
								 "ED_BuilderBody",
								 "LC_MinerBody",
								 "RIR_Cannon",
								 "ED_Headquarters",
								 "LC_Factory",
								 "RIR_PowerPlant",
								 "ED_ResearchCentre",
								 "LC_Refinery",
								 "ConstructionSite",
								 "Teleport",
								 "BridgeSegment",
								 "Rock",
								 "Shell",
								 "Meteor",
								 "Lightning",
								 "Explosion1",
								 "Noise",
								 "Scream",
								 "Disable",
								 "NEXSPHERE",
								 "XXDEFAULT",
								 "Fire",
								 "Smoke",
								 "Explosion"};
	for (const char* name : names)
	{
		CModelPart* model = GetModel(name);
		ASSERT_NE(model, nullptr) << name;
		if (!model->IsEffect)
		{
			EXPECT_STREQ(model->Name.Text(), name) << "not the default model";
			EXPECT_GT(static_cast<CMesh*>(model)->Root.VertexCount, 0) << name;
			EXPECT_NE(model->Footprint, 0u) << name;
		}
		ReleaseModel(model);
	}
	CModelPart* tank = GetModel("RIR_TankBody");
	CShortTriple mount{};
	EXPECT_EQ(GetSlotOffset(tank, 4, 64, mount), 1) << "the chassis carries its weapon's mount point";
	EXPECT_EQ(mount.z, 64);
	ReleaseModel(tank);
	CModelPart* weapon = GetModel("ED_Cannon");
	ASSERT_NE(weapon, nullptr);
	EXPECT_EQ(weapon->GetBarrelAngle(), 4) << "trunc(0.1 x 40.7437)";
	ReleaseModel(weapon);
}

// Every model name that the sample definitions and research entries use loads as its own textured mesh: not the
// default model, every node with a texture read from its file (not the default texture's fallback), and with more
// than one material where the model has parts of several kinds.
TEST_F(ModelCacheTest, EveryModelTheDefinitionsNameIsTextured)
{
	i32 checked = 0, severalMaterials = 0;
	for (const std::string& name : ReferencedModelNames(BuildSampleParameters()))
	{
		if (name.empty())
		{
			continue;
		}
		CModelPart* model = GetModel(name.c_str());
		ASSERT_NE(model, nullptr) << name;
		if (!model->IsEffect)
		{
			EXPECT_STREQ(model->Name.Text(), name.c_str()) << "not the default model";
			std::vector<std::string> textures;
			for (const CMeshNode* node = &static_cast<CMesh*>(model)->Root; node; node = node->Next)
			{
				ASSERT_NE(node->Texture, nullptr) << name;
				EXPECT_STRNE(node->Texture->Name.Text(), "Textures\\Default.tex") << name;
				EXPECT_NE(node->Texture->Status, 2u) << name << ": a texture with images";
				if (std::find(textures.begin(), textures.end(), node->Texture->Name.Text()) == textures.end())
				{
					textures.emplace_back(node->Texture->Name.Text());
				}
			}
			severalMaterials += textures.size() > 1;
			++checked;
		}
		ReleaseModel(model);
	}
	EXPECT_GT(checked, 40);
	EXPECT_GT(severalMaterials, checked / 2);
}

TEST(ModelSlotTest, SlotsTurnWithTheDirection)
{
	CModelPart model;
	model.Slots[3] = CModelSlot{100, 20, 7, 0, 0};
	struct SCase
	{
		u8 direction;
		i16 x, y;
	} positions[] = {{64, 100, 20}, {0, 20, -100}, {128, -20, 100}, {192, -100, -20}};
	for (const SCase& c : positions)
	{
		CShortTriple out{};
		EXPECT_EQ(GetSlotPosition(&model, 3, c.direction, out), 1);
		EXPECT_NEAR(out.x, c.x, 1) << int(c.direction);
		EXPECT_NEAR(out.y, c.y, 1) << int(c.direction);
		EXPECT_EQ(out.z, 7);
	}
	struct SQuarter
	{
		i32 quarter;
		i16 x, y;
	} quarters[] = {{0, 20, -100}, {64, 100, 20}, {128, -20, 100}, {192, -100, -20}, {7, -100, -20}};
	for (const SQuarter& c : quarters)
	{
		CShortTriple out{};
		EXPECT_EQ(GetSlotOffset(&model, 3, c.quarter, out), 1);
		EXPECT_EQ(out.x, c.x) << c.quarter;
		EXPECT_EQ(out.y, c.y) << c.quarter;
	}
	CShortTriple out{};
	EXPECT_EQ(GetSlotPosition(&model, 4, 0, out), 0);
	EXPECT_EQ(out.x, AbsentSlot);
	EXPECT_EQ(GetSlotOffset(&model, 49, 0, out), 0) << "past the slots";
	EXPECT_EQ(GetSlotOffset(nullptr, 0, 0, out), 0);
	EXPECT_EQ(out.x, AbsentSlot);
}

// The engine's five textures (head lights, lights, snow) come from the sample data under their own names, not the
// default texture in their place; the head light drawn without additive blending is marked as alpha; releasing them
// leaves none held.
TEST_F(ModelCacheTest, TheEngineTexturesLoadFromTheSampleData)
{
	ASSERT_EQ(LoadEngineTextures(), 1);
	const char* const names[] = {"Textures\\HeadLight.tex", "Textures\\HeadLightAlpha.tex", "Textures\\Light.tex",
								 "Textures\\Light2.tex", "Textures\\Snow.tex"};
	for (i32 i = 0; i < 5; ++i)
	{
		ASSERT_NE(EngineTextures[i], nullptr) << names[i];
		EXPECT_STREQ(EngineTextures[i]->Name.Text(), names[i]);
		ASSERT_GE(EngineTextures[i]->Images.count, 1) << names[i];
		EXPECT_EQ((EngineTextures[i]->Images[0].Flags & 0x40) != 0, i == eHeadLightAlphaTexture) << names[i];
	}
	ASSERT_EQ(LoadEngineTextures(), 1) << "a second load gives back the textures it held";
	ReleaseEngineTextures();
	for (CTexture* texture : EngineTextures)
	{
		EXPECT_EQ(texture, nullptr);
	}
}
