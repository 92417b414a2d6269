// The mesh and effect text readers, the binary form and its writer, and the refusal of damaged files.
#include "ModelTestSupport.h"
#include "databuilder/ModelLooks.h"
#include "databuilder/ModelSamples.h"
#include "engine/effect/EffectDraw.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace
{
/** A two-material cube with a child, boxes, slots, two lights and every key kind. */
const char* const CubeText = R"(Cube
Globals
{
Ignored 1
}
Materials 2
{
Texture Red.tex
Texture Blue.tex
}
Object Cube
{
Position 0,0,0
VertexList 8
{
Vertex 0,0,0
Vertex 1,0,0
Vertex 1,-1,0
Vertex 0,-1,0
Vertex 0,0,1
Vertex 1,0,1
Vertex 1,-1,1
Vertex 0,-1,1
}
UVVertexList 2
{
UVVertex 0,0
UVVertex 1,0.25
}
NormalList 2
{
Normal 0,0,1
Normal 0,0,-1
}
FaceList 4
{
Face 4,7,6,0,1,1,0,0,0,0
Face 4,6,5,0,1,0,0,0,0,0
Face 0,1,2,1,1,1,1
Face 0,3,2,1,1,1,5
}
Boxes 2
{
Box 0,0,1,1,0,1,0
Box 3,-3,0.5,0,0,0,1
}
Slots 3
{
Slot MI,2,0.5,-0.5,1,1.5,-0.5,1
Slot BC,1,0.25,0.5,0.75,0.25,1.5,0.75,1.5708
Slot CE,0,0.5,-0.5,0.5,0.5,-0.5,0.5
}
Lights 3
{
Light 1,0,0,1,2,0,0,1.0,0.5,1.5,1,1,0.5
Omni 2,0.5,-0.5,1,3,1,0.5,0.25
Omni 3,0,0
}
Object Turret
{
Position 0.5,-0.5,1
Rotor 1
VertexList 3
{
Vertex 0,0,0
Vertex 1,0,0
Vertex 0,1,0
}
NormalList 1
{
Normal 0,0,1
}
FaceList 1
{
Face 0,1,2,0,0,0,1
}
Animation 1,5
{
Translation 0,0,0,0
Translation 4,4,-4,0
TcbScale 0,1,1,1
TcbScale 2,4,4,4
TcbRotation 0,0,0,1,0
TcbRotation 4,0,0,1,1.5708
}
}
}
)";

/** A plain mesh of one triangle in one object at nesting @p depth (0 = the root only). */
std::string NestedMeshText(int depth)
{
	// The loop runs to depth inclusive, so depth + 1 objects are opened: NestedMeshText(0) has one
	// and NestedMeshText(3) has four. Callers that test a limit on the number of nested objects
	// therefore pass the limit minus one for the deepest text that must still read.
	std::string text = "Nest\nMaterials 1\n{\nTexture A.tex\n}\n";
	for (int i = 0; i <= depth; ++i)
	{
		text += "Object N" + std::to_string(i) + "\n{\n";
	}
	// The lists stand after the last opening brace, so the innermost object alone has a triangle
	// and the objects around it have no geometry of their own.
	text += "VertexList 3\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 0,1,0\n}\nNormalList 1\n{\nNormal 0,0,1\n}\n"
			"FaceList 1\n{\nFace 0,1,2,0,0,0,0\n}\n";
	for (int i = 0; i <= depth; ++i)
	{
		text += "}\n";
	}
	return text;
}

/** An effect text with @p keys inside one "Object" block. */
std::string EffectWith(const std::string& keys)
{
	// The empty block after "Dynamic" has to be there: the refused texts below include one that
	// goes straight from "Dynamic" to "Object".
	return "Dynamic\n{\n}\nObject Test\n{\n" + keys + "}\n";
}

// Gives null both for a model that failed to read and for one of the other kind, so a single
// ASSERT_NE in a test covers both before the downcast is used.
CMesh* AsMesh(CModelPart* model)
{
	return model && !model->IsEffect ? static_cast<CMesh*>(model) : nullptr;
}
CEffect* AsEffect(CModelPart* model)
{
	return model && model->IsEffect ? static_cast<CEffect*>(model) : nullptr;
}

// Puts the textures that the sample texts name into the shared table before each test and checks
// after it that nothing is left there. A test must therefore delete each model it reads and
// release each shadow texture it is handed, or TearDown reports it.
class ModelFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The u and v values expected below, such as 1 and 0.75, are the numbers of the text
		// without any scaling, so the shared scale is put to 1 first.
		TexCoordScale = 1.0f;
		// The materials are found by name in the texture table; no file system is needed.
		for (const char* name : {"Textures\\Red.tex", "Textures\\Blue.tex", "Textures\\A.tex", "Textures\\Fire.tex",
								 "Textures\\Explosion.tex", "Textures\\Smoke.tex", "Textures\\Default.tex"})
		{
			// The pointer is kept because the test holds a reference of its own, apart from those
			// the models take; TearDown gives it back.
			textures.push_back(CreateTexture(1, 1, 1, 0, name));
		}
	}
	void TearDown() override
	{
		for (CTexture* texture : textures)
		{
			ReleaseTexture(texture);
		}
		// This has to come after the loop above: once the test's own references are gone, an entry
		// still in the table can only be one that something else failed to release.
		EXPECT_EQ(TextureTable.count, 0) << "every texture a model held was released";
	}

	std::vector<CTexture*> textures;
};
} // namespace

TEST_F(ModelFileTest, CubeTextGivesNodesInReadingOrderWithTheirMaterials)
{
	// The file name passed here differs from the root object's name on purpose, so that the check
	// on Name shows which of the two wins.
	CMesh* mesh = AsMesh(ModelFromText(CubeText, "CubeFile"));
	ASSERT_NE(mesh, nullptr);
	EXPECT_STREQ(mesh->Name.Text(), "Cube") << "renamed after its root object";
	// Two objects give three nodes because a node holds the faces of one material: the root object
	// has faces of material 0 and of material 1. The child is placed between them, so the order is
	// root, turret, then the rest of the root object.
	ASSERT_EQ(mesh->GetNodeCount(), 3);
	const CMeshNode* root = NthNode(*mesh, 0);
	const CMeshNode* turret = NthNode(*mesh, 1);
	const CMeshNode* bottom = NthNode(*mesh, 2);
	EXPECT_EQ(root->NodeFlags, 0x2000u) << "mount slot 5 rides on the root";
	EXPECT_EQ(turret->NodeFlags, 0xC00u) << "a rotor child";
	// The low bits of the flags count the levels a node closes before it is placed. The value 1
	// brings this node back from the turret's level to that of the root object; the damaged binary
	// files below put 5 there in the root, where no level is open.
	EXPECT_EQ(bottom->NodeFlags, 1u) << "the second material's node closes the child's level";
	EXPECT_EQ(mesh->NodeLevels, 1);
	EXPECT_STREQ(root->Texture->Name.Text(), "Textures\\Red.tex");
	EXPECT_STREQ(turret->Texture->Name.Text(), "Textures\\Blue.tex");
	EXPECT_STREQ(bottom->Texture->Name.Text(), "Textures\\Blue.tex");

	// Top faces: corners shared by position, normal and texture; both look up.
	ASSERT_EQ(root->VertexCount, 4);
	ASSERT_EQ(root->Faces.count, 2);
	EXPECT_EQ(root->Faces[0].a, 0);
	EXPECT_EQ(root->Faces[1].a, 0);
	EXPECT_EQ(root->Faces[1].b, 2);
	EXPECT_EQ(root->Faces[1].c, 3);
	// Compare the Mask of 1 on the bottom face below: the bit of value 2 is what marks a face that
	// looks up.
	EXPECT_EQ(root->Faces[0].Mask, 3);
	const CVertexGroup& top = root->Groups[0];
	EXPECT_FLOAT_EQ(top.u[1], 1.0f);
	EXPECT_FLOAT_EQ(top.v[1], 0.75f) << "v is turned: 1 - 0.25";
	EXPECT_FLOAT_EQ(top.v[0], 1.0f);
	// A share entry names an earlier vertex with the same value. Vertex 1 has the normal of vertex
	// 0 but a position of its own, hence 0 here and NoShare for the position.
	EXPECT_EQ(top.NormalShare[1], 0);
	EXPECT_EQ(top.PositionShare[1], NoShare);
	// The y of the text is turned, then the boxed mesh is moved by half a cell.
	EXPECT_FLOAT_EQ(top.x[1], -0.5f);
	EXPECT_FLOAT_EQ(top.y[1], 0.5f);
	EXPECT_FLOAT_EQ(top.z[1], 1.0f);

	// The seven-value face has no texture coordinates and does not look up; the face of material 5 is dropped.
	ASSERT_EQ(bottom->Faces.count, 1);
	EXPECT_EQ(bottom->Faces[0].Mask, 1);
	EXPECT_EQ(bottom->VertexCount, 3);
	EXPECT_FLOAT_EQ(bottom->Groups[0].u[0], 0.0f);
	delete mesh;
}

TEST_F(ModelFileTest, CubeTextGivesFootprintSlotsLightsAndKeys)
{
	CMesh* mesh = AsMesh(ModelFromText(CubeText));
	ASSERT_NE(mesh, nullptr);
	// Cell x, y of a box sets bit 15 - (x + 4 row), with the row being -y. Box 0,0 sets bit 15 and
	// box 3,-3 is cell 15 and sets bit 0, which together make 0x8001.
	EXPECT_EQ(mesh->Footprint, 0x8001u);
	// Heights are in 256ths of a cell: 1 becomes 256, and the 0.5 of the other box 128.
	EXPECT_EQ(mesh->BoxHeights[0], 256);
	// The last four numbers of a box are side flags, the first being the lowest bit: 1,0,1,0 gives
	// 1 + 4 = 5, and 0,0,0,1 gives 8.
	EXPECT_EQ(mesh->BoxSides[0], 5);
	EXPECT_EQ(mesh->BoxHeights[15], 128);
	EXPECT_EQ(mesh->BoxSides[15], 8);
	EXPECT_EQ(mesh->FootprintWords[1], 0x0A008001u);
	// One hex digit stands for each of the sixteen cells. The fourteen cells without a box read F,
	// and the two at the ends are those of the boxes.
	EXPECT_EQ(mesh->SideWords[1], 0x5FFFFFFFFFFFFFF2ull);
	EXPECT_EQ(mesh->Extents[0], 128);
	EXPECT_EQ(mesh->Extents[3], 128);

	// Slots hold whole numbers in 256ths of a cell, with y turned and half a cell, 128, taken from
	// x and y. For the centre slot 0.5,-0.5,0.5 becomes 128,128,128 and then 0,0,128.
	struct SSlotCase
	{
		int slot;
		i16 x, y, z;
	} slots[] = {
		{5, 0, 0, 256},                             // mount slot of a depth-0 node: moved with the node
		{0, -64, -256, 192},                        // gun slot: (0.25, 0.5) scaled by 256 and -256, then moved
		{45, 0, 0, 128},     {12, -128, -128, 256}, // spot light 1
		{17, 0, 0, 256},                            // omni light 2
	};
	// Light and mount indices count from 1 in the text: spot light 1 goes to slot 12, omni light 2
	// to slot 17 and mount 2 to slot 5.
	for (const SSlotCase& c : slots)
	{
		EXPECT_EQ(mesh->Slots[c.slot].x, c.x) << c.slot;
		EXPECT_EQ(mesh->Slots[c.slot].y, c.y) << c.slot;
		EXPECT_EQ(mesh->Slots[c.slot].z, c.z) << c.slot;
	}
	EXPECT_EQ(mesh->Slots[0].Direction, 192) << "trunc(atan2(1, 0) x -40.7437) = -64 as a byte";
	// A full turn is 256 steps, so the 1.5708 radians at the end of the gun slot's line, a quarter
	// turn, become 64.
	EXPECT_EQ(mesh->Slots[0].Angle, 64);
	EXPECT_EQ(mesh->Slots[5].Angle, 128) << "no angle given";
	EXPECT_EQ(mesh->Slots[18].x, AbsentSlot) << "a light line without its values is ignored";
	// The same gun point as slot 0, kept in cells instead of 256ths: -64 / 256 is -0.25 and -256 /
	// 256 is -1.
	EXPECT_FLOAT_EQ(mesh->GunPoints[0].x, -0.25f);
	EXPECT_FLOAT_EQ(mesh->GunPoints[0].y, -1.0f);

	// The light runs from 0,0,1 to 2,0,0. That is along x, so Direction is 0, and it falls by 1
	// over a distance of 2, so Slope is -0.5. Its position is moved by half a cell with the mesh,
	// unlike that of an omni light.
	const CSpotLight& spot = mesh->SpotLights[0];
	EXPECT_FLOAT_EQ(spot.Length, 2.5f);
	EXPECT_EQ(spot.Direction, 0);
	EXPECT_NEAR(spot.Cone, std::tan(0.5f), 1e-6);
	EXPECT_FLOAT_EQ(spot.Spread, 0.625f);
	EXPECT_FLOAT_EQ(spot.Slope, -0.5f);
	EXPECT_FLOAT_EQ(spot.Position.x, -0.5f);
	const COmniLight& omni = mesh->OmniLights[1];
	EXPECT_FLOAT_EQ(omni.Radius, 3.0f);
	EXPECT_FLOAT_EQ(omni.Position.y, 0.5f) << "omni lights are not moved";
	EXPECT_FLOAT_EQ(omni.Color.x + omni.Color.y, 1.5f);

	const CMeshNode* turret = NthNode(*mesh, 1);
	// "Animation 1,5" means track 1 with five frames. Each track has one byte of this word for its
	// frame count, which is why a count of 300 is refused below.
	EXPECT_EQ(mesh->FrameCounts, 0x00050000u);
	EXPECT_EQ(turret->AnimTrack, 1);
	EXPECT_FLOAT_EQ(turret->Position.x, 0.0f) << "a depth-1 pivot is moved with the mesh";
	// The text gives keys 0 and 4 alone; the reader fills in those between them in equal steps.
	// Key 2 is halfway at 2,-2, which becomes 2,2 when y is turned and 1.5,1.5 after the move by
	// half a cell.
	ASSERT_EQ(turret->TranslationKeys.count, 5);
	for (int k = 0; k < 5; ++k)
	{
		EXPECT_FLOAT_EQ(turret->TranslationKeys[k].x, static_cast<float>(k) - 0.5f) << k;
		EXPECT_FLOAT_EQ(turret->TranslationKeys[k].y, static_cast<float>(k) - 0.5f) << k;
	}
	// There are as many keys as the last one given needs, not as many as the track has frames: key
	// 2 is the last, so the count is 3 although the animation has 5 frames. Between 1 and 4 lies
	// 2, the factor per step being 2.
	ASSERT_EQ(turret->ScaleKeys.count, 3);
	EXPECT_FLOAT_EQ(turret->ScaleKeys[1].x, 2.0f) << "scale keys grow geometrically";
	EXPECT_FLOAT_EQ(turret->ScaleKeys[2].z, 4.0f);
	ASSERT_EQ(turret->RotationKeys.count, 5);
	EXPECT_FLOAT_EQ(turret->RotationKeys[0].m[0][0], 1.0f);
	// The quarter turn is spread over four steps, so key 2 stands at 45 degrees, whose cosine is
	// 0.7071, and key 4 at 90 degrees, whose cosine is 0.
	EXPECT_NEAR(turret->RotationKeys[2].m[0][0], 0.7071f, 1e-3) << "the angle is spread over the frames";
	EXPECT_NEAR(turret->RotationKeys[4].m[0][0], 0.0f, 1e-3);
	EXPECT_NEAR(std::fabs(turret->RotationKeys[4].m[0][1]), 1.0f, 1e-3);
	EXPECT_NEAR(turret->RotationKeys[4].m[2][2], 1.0f, 1e-3) << "about the z axis";

	CShortTriple mount{};
	// Mounts count from 0 here, so mount 1 is the "MI,2" of the text, held in slot 5.
	GetMountPoint(*mesh, mount, 1, 0);
	EXPECT_EQ(mount.z, 256);
	GetMountPoint(*mesh, mount, 0, 0);
	EXPECT_EQ(mount.x, AbsentSlot) << "no node carries mount 0";
	delete mesh;
}

// Every sample building keeps its points on its footprint: the centre (45) at the middle of the footprint's cells and
// of the building's own shape, so that a preview, which turns the model about that point, turns it in place; the
// entrance (46) on the footprint and the exit (47) in the cell beside it. Before, each point lay half a cell off.
TEST_F(ModelFileTest, SampleBuildingPointsLieOnTheirFootprint)
{
	i32 buildings = 0;
	for (const std::string& name : SampleModelNames())
	{
		CMesh* mesh = AsMesh(ModelFromText(SampleModelText(name), name.c_str()));
		ASSERT_NE(mesh, nullptr) << name;
		// Samples that have no footprint, centre or entrance are not buildings for this test. They
		// must still be deleted before going on, since they hold textures that TearDown counts.
		if (mesh->Footprint == 0 || mesh->Slots[45].x == AbsentSlot || mesh->Slots[46].x == AbsentSlot)
		{
			delete mesh;
			continue;
		}
		// Names the model in each failure below, because the checks themselves print just an axis.
		SCOPED_TRACE(name);
		++buildings;
		// The footprint's cells (bit 15 - (x + 4 row)), cell k centred on k cells after the reader's move.
		i32 low[2] = {4, 4};
		// The limits start outside the grid of 0 to 3, so the first cell found replaces both of
		// them.
		i32 high[2] = {-1, -1};
		for (i32 bit = 0; bit < 16; ++bit)
		{
			if (mesh->Footprint & (1u << (15 - bit)))
			{
				const i32 cell[2] = {bit % 4, bit / 4};
				for (int a = 0; a < 2; ++a)
				{
					low[a] = std::min(low[a], cell[a]);
					high[a] = std::max(high[a], cell[a]);
				}
			}
		}
		// The middle of the cells is (low + high) / 2, and a cell is 256 wide, hence the 128.
		// Cells 0 to 2 give 256, the centre of cell 1; cells 0 to 1 give 128, the edge between the
		// two.
		const i32 centre[2] = {(low[0] + high[0]) * 128, (low[1] + high[1]) * 128};
		// The shape seen from above: every node's vertices (a node per material).
		float shape[2][2] = {{1e9f, -1e9f}, {1e9f, -1e9f}};
		for (const CMeshNode* node = &mesh->Root; node; node = node->Next)
		{
			for (i32 v = 0; v < node->VertexCount; ++v)
			{
				// Vertices are packed four to a group: vertex 6 is entry 2 of group 1.
				const CVertexGroup& group = node->Groups[v / 4];
				const float at[2] = {group.x[v % 4], group.y[v % 4]};
				for (int a = 0; a < 2; ++a)
				{
					shape[a][0] = std::min(shape[a][0], at[a]);
					shape[a][1] = std::max(shape[a][1], at[a]);
				}
			}
		}
		const i16 middle[2] = {mesh->Slots[45].x, mesh->Slots[45].y};
		const i16 entrance[2] = {mesh->Slots[46].x, mesh->Slots[46].y};
		const i16 exit[2] = {mesh->Slots[47].x, mesh->Slots[47].y};
		bool exitBeside = false;
		for (int a = 0; a < 2; ++a)
		{
			// Slot units are 256 to a cell, so 4 allows for rounding alone. The next check is made
			// in cells and leaves more room, as the drawn shape need not fill its cells exactly.
			EXPECT_NEAR(middle[a], centre[a], 4) << "axis " << a;
			EXPECT_NEAR(middle[a] / 256.0f, (shape[a][0] + shape[a][1]) / 2, 0.1f) << "axis " << a;
			// Cells are centred on multiples of 256, so the footprint reaches 128 beyond the
			// centres of its outer cells.
			EXPECT_GE(entrance[a], low[a] * 256 - 128) << "axis " << a;
			EXPECT_LE(entrance[a], high[a] * 256 + 128) << "axis " << a;
			// How far the exit lies past the nearer edge on this axis; zero or less means within
			// it. For cells 0 to 1 the edges are -128 and 384, so an exit at 512 gives max(-640,
			// 128) = 128. At most one cell is allowed, and one axis at least must be positive.
			const i32 outside = std::max(low[a] * 256 - 128 - exit[a], exit[a] - (high[a] * 256 + 128));
			EXPECT_LE(outside, 256) << "axis " << a;
			exitBeside = exitBeside || outside > 0;
		}
		EXPECT_TRUE(exitBeside) << "the exit lies beside the footprint";
		delete mesh;
	}
	// Guards against a test that passes because the filter above skipped nearly all the samples.
	EXPECT_GT(buildings, 10);
}

TEST_F(ModelFileTest, FireExampleAndEffectKeys)
{
	CEffect* fire = AsEffect(ModelFromText(
		"Dynamic\n{\n}\nObject Fire\n{\nType Explosion\nFrames 0,15,0,4,4\nWidth 2\nAlpha 1,0\n}\n", "FireFile"));
	ASSERT_NE(fire, nullptr);
	EXPECT_STREQ(fire->Name.Text(), "Fire");
	EXPECT_EQ(fire->Type, CEffect::eExplosion);
	// Frames gives the first and the last frame, both included: 15 - 0 + 1 = 16.
	EXPECT_EQ(fire->FrameCount, 16);
	EXPECT_EQ(fire->AtlasColumns, 4);
	EXPECT_EQ(fire->FramePeriod, 0u);
	// Width is the whole width and the box is centred, so a width of 2 runs from -1 to 1.
	EXPECT_FLOAT_EQ(fire->StartBox[0], -1.0f);
	EXPECT_FLOAT_EQ(fire->AlphaEnd, 0.0f);
	EXPECT_EQ(fire->Texture, nullptr);
	EXPECT_EQ(fire->Children.count, 0);
	delete fire;

	// Each case reads one or a few keys into a fresh effect and checks the fields they set, so
	// that no case depends on what another left behind.
	struct SKeyCase
	{
		const char* keys;
		std::function<void(const CEffect&)> check;
	} cases[] = {
		{"Width 2\nSize2 -1,2,1,-2\n",
		 [](const CEffect& e)
		 {
			 EXPECT_FLOAT_EQ(e.StartBox[1], 1.0f);
			 EXPECT_FLOAT_EQ(e.EndBox[1], 2.0f);
			 EXPECT_FLOAT_EQ(e.DepthBias, 1.0f);
			 EXPECT_FLOAT_EQ(e.HalfWidth, 1.0f);
		 }},
		{"Size -1,1,3,-1,0.5\n",
		 [](const CEffect& e)
		 {
			 // Half of the distance from -1 to 3 in the Size line; the fifth number of that line
			 // is the depth bias.
			 EXPECT_FLOAT_EQ(e.HalfWidth, 2.0f);
			 EXPECT_FLOAT_EQ(e.DepthBias, 0.5f);
		 }},
		{"Frames 4,11,0,4,2\n",
		 [](const CEffect& e)
		 {
			 // Frames 4 to 11 are eight frames. The 4 and 2 that end the line divide the atlas
			 // into columns and rows, so a cell is 1/4 wide and 1/2 high.
			 EXPECT_EQ(e.FirstFrame, 4);
			 EXPECT_EQ(e.FrameCount, 8);
			 EXPECT_FLOAT_EQ(e.AtlasCellWidth, 0.25f);
			 EXPECT_FLOAT_EQ(e.AtlasCellHeight, 0.5f);
		 }},
		{"Position 1,2,3\nPosition2 0,0,5\n",
		 [](const CEffect& e)
		 {
			 EXPECT_FLOAT_EQ(e.Position[1], -2.0f);
			 EXPECT_FLOAT_EQ(e.Position2[1], 0.0f);
			 EXPECT_FLOAT_EQ(e.Position2[2], 5.0f);
		 }},
		{"Alpha 1,0\n", [](const CEffect& e) { EXPECT_EQ(e.AlphaMode, 0); }},
		{"Alpha 1,0,1\n", [](const CEffect& e) { EXPECT_EQ(e.AlphaMode, 1); }},
		{"Light 1,0.5,0,2\n",
		 [](const CEffect& e)
		 {
			 // The fourth number is a strength that multiplies the colour: 1 x 2 and 0.5 x 2.
			 EXPECT_FLOAT_EQ(e.LightColor[0], 2.0f);
			 EXPECT_FLOAT_EQ(e.LightColor[1], 1.0f);
		 }},
		{"type laser\n", [](const CEffect& e) { EXPECT_EQ(e.Type, CEffect::eLaser); }},
		{"LightType Pyramid\nLightType Dim\n", [](const CEffect& e) { EXPECT_EQ(e.LightType, 1); }},
		{"Additive x\n", [](const CEffect& e) { EXPECT_EQ(e.Additive, 0); }},
		{"Texture Fire.tex\nMesh NEXSPHERE\n",
		 [](const CEffect& e)
		 {
			 // A failed ASSERT leaves the lambda and not the test, so the loop below still deletes
			 // the effect.
			 ASSERT_NE(e.Texture, nullptr);
			 EXPECT_STREQ(e.Texture->Name.Text(), "Textures\\Fire.tex");
			 EXPECT_STREQ(e.MeshName.Text(), "NEXSPHERE");
		 }},
		{"Object Child\n{\nType Smoke\n}\nType Laser\n",
		 [](const CEffect& e)
		 {
			 ASSERT_EQ(e.Children.count, 1);
			 EXPECT_EQ(e.Children[0]->Type, CEffect::eSmoke);
			 EXPECT_EQ(e.Type, CEffect::eLaser) << "the child's keys do not change the parent";
		 }},
	};
	for (const SKeyCase& c : cases)
	{
		CEffect* effect = AsEffect(ModelFromText(EffectWith(c.keys)));
		ASSERT_NE(effect, nullptr) << c.keys;
		SCOPED_TRACE(c.keys);
		c.check(*effect);
		delete effect;
	}

	// The first line ends in a carriage return and a line feed, which the reader must take as a
	// plain line end.
	CEffect* empty = AsEffect(ModelFromText("Dynamic\r\n{\n}\n"));
	ASSERT_NE(empty, nullptr) << "no Object line: an effect of type none";
	EXPECT_EQ(empty->Type, CEffect::eNone);
	delete empty;
}

// Writes a model, reads the bytes back, writes that second model and compares the two runs of
// bytes. This covers nested nodes, keys and children without comparing field by field, but the
// reader and the writer have to be changed together.
TEST_F(ModelFileTest, TextToBinaryAndBackGivesTheSameModel)
{
	for (const std::string& text : {std::string(CubeText), SampleEffectText("Explosion"), NestedMeshText(3),
									SampleBoxMeshText("Box", 1, 1, 0.5f)})
	{
		CModelPart* model = ModelFromText(text);
		ASSERT_NE(model, nullptr) << text;
		const std::vector<u8> bytes = ModelBytes(*model);
		ASSERT_FALSE(bytes.empty());
		CModelPart* loaded = ModelFromBinary(bytes, model->IsEffect);
		ASSERT_NE(loaded, nullptr) << text;
		EXPECT_EQ(loaded->IsEffect, model->IsEffect);
		const std::vector<u8> again = ModelBytes(*loaded);
		size_t differs = 0;
		// Stops at the first byte that differs or at the end of the shorter run, so the sizes are
		// checked separately.
		while (differs < again.size() && differs < bytes.size() && again[differs] == bytes[differs])
		{
			++differs;
		}
		EXPECT_EQ(again.size(), bytes.size());
		EXPECT_EQ(differs, bytes.size()) << "every field, name and node came back: first difference at this offset";
		if (model->IsEffect)
		{
			const CEffect& effect = *static_cast<CEffect*>(loaded);
			ASSERT_EQ(effect.Children.count, 2);
			EXPECT_EQ(effect.Children[1]->Type, CEffect::eSmoke);
		}
		delete model;
		delete loaded;
	}
	// One node without keys: header, node levels and the node's fields.
	CMesh* one = AsMesh(ModelFromText(NestedMeshText(0)));
	ASSERT_NE(one, nullptr);
	const size_t nameLength = std::strlen("Textures\\A.tex");
	// The name is stored as its length and its characters with no closing zero: 14 bytes here. The
	// single group of 160 bytes has room for four vertices, of which the triangle uses three.
	EXPECT_EQ(ModelBytes(*one).size(),
			  872 + 4 + 4 + 4 + 160 * 1 + 4 + 4 + nameLength + 4 + 8 * 1 + 4 + 4 + 4 + 4 + 12 + 1 + 4);
	delete one;
}

TEST_F(ModelFileTest, DamagedMeshTextsAreRefused)
{
	const std::string cube = CubeText;
	const char* const refused[] = {
		"Cube\nGlobals\n{\nnever closed\n",                 // the end of the file inside the ignored block
		"Cube\nMaterials 1\n{\nTexture ..\\..\\x.tex\n}\n", // a texture name out of its folder
		"Cube\nMaterials 1\n{\nColour 1\n}\n",              // a wrong list keyword
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nSpin 1\n}\n",                   // unknown entry
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nBoxes 1\n{\nBox 4,0,1\n}\n}\n", // box x 4
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nBoxes 1\n{\nBox 0,1,1\n}\n}\n", // box y 1
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nLights 1\n{\nOmni 5,0,0,0,1,1,1,1\n}\n}\n", // light 5
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nSlots 1\n{\nSlot MI,5,0,0,0,1,0,0\n}\n}\n", // index 5
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nSlots 1\n{\nSlot QQ,1,0,0,0,1,0,0\n}\n}\n", // unknown
																										  // code
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nAnimation 4,2\n{\n}\n}\n",                  // track 4
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nAnimation 0,2\n{\nTcbRotation 2,0,0,1,1\n}\n}\n", // key
																												// past
																												// the
																												// frames
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nAnimation 0,300\n{\n}\n}\n", // frames past a byte
		"Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nVertexList 1000000\n{\nVertex 0,0,0\n", // count too large
	};
	// Deleting a null pointer does nothing, so the delete matters just when a text was wrongly
	// accepted; without it the textures of that model would also fail the check in TearDown.
	for (const char* text : refused)
	{
		CModelPart* model = ModelFromText(text);
		EXPECT_EQ(model, nullptr) << text;
		delete model;
	}
	// Face indices must name entries of the lists.
	for (const char* face :
		 {"Face 0,1,8,0,0,0,0", "Face -1,1,2,0,0,0,0", "Face 0,1,2,0,0,2,0", "Face 0,1,2,0,0,5,0,0,0,0"})
	{
		// The cube has 8 vertices, 2 normals and 2 texture coordinates, so 8, -1, the normal 2 and
		// the texture coordinate 5 all fall outside their lists. The two normals 2 and 5 positions
		// differ because a seven-number face leaves the texture indices out.
		std::string text = cube;
		text.replace(text.find("Face 4,6,5,0,1,0,0,0,0,0"), std::strlen("Face 4,6,5,0,1,0,0,0,0,0"), face);
		CModelPart* model = ModelFromText(text);
		EXPECT_EQ(model, nullptr) << face;
		delete model;
	}
	// Keys of an animation of no frames stay within their tables.
	CModelPart* noFrames = ModelFromText("Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nAnimation 0,0\n{\n"
										 "TcbRotation 0,0,0,1,0\nTranslation 0,1,1,1\n}\n}\n");
	ASSERT_NE(noFrames, nullptr);
	// A key at frame 0 is kept even with a frame count of 0, so the table must have room for one
	// entry in that case.
	EXPECT_EQ(static_cast<CMesh*>(noFrames)->Root.RotationKeys.count, 1);
	delete noFrames;
	// Fault: translation and scale keys at or past the frame count refused the whole model; they are appended
	// (up to the 256 keys a node's table holds), and only rotation keys are bounded by the frame count.
	CModelPart* longKeys = ModelFromText("Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nAnimation 0,2\n{\n"
										 "Translation 0,0,0,0\nTranslation 3,3,0,0\nTcbScale 2,1,1,1\n}\n}\n");
	ASSERT_NE(longKeys, nullptr);
	// Keys 0 and 3 give four entries although the track has two frames. This mesh has no boxes and
	// so is not moved by half a cell: key 3 stays at 3 and does not become 2.5.
	EXPECT_EQ(static_cast<CMesh*>(longKeys)->Root.TranslationKeys.count, 4);
	EXPECT_FLOAT_EQ(static_cast<CMesh*>(longKeys)->Root.TranslationKeys[3].x, 3.0f);
	EXPECT_EQ(static_cast<CMesh*>(longKeys)->Root.ScaleKeys.count, 2);
	delete longKeys;
	// Key 256 would be the 257th entry of a table of 256.
	CModelPart* tooManyKeys = ModelFromText("Cube\nMaterials 1\n{\nTexture A.tex\n}\nObject X\n{\nAnimation 0,2\n{"
											"\nTranslation 256,0,0,0\n}\n}\n");
	EXPECT_EQ(tooManyKeys, nullptr) << "more keys than a node's table holds";
	delete tooManyKeys;
	// Nesting deeper than the object matrix stack is refused.
	CModelPart* deepest = ModelFromText(NestedMeshText(MaxMeshDepth - 1));
	EXPECT_NE(deepest, nullptr);
	delete deepest;
	CModelPart* tooDeep = ModelFromText(NestedMeshText(MaxMeshDepth));
	EXPECT_EQ(tooDeep, nullptr);
	delete tooDeep;
	// Cut anywhere inside the root object, the text no longer reads.
	const size_t objectStart = cube.find("Object Cube\n") + std::strlen("Object Cube\n");
	// The bound keeps the closing brace of the root object out of each text tried; with that brace
	// in place and just the last line end missing, the text could be complete. Steps of 7 make the
	// cuts fall at varied places within the lines.
	for (size_t cut = objectStart; cut + 2 < cube.size(); cut += 7)
	{
		CModelPart* model = ModelFromText(cube.substr(0, cut));
		EXPECT_EQ(model, nullptr) << cut;
		delete model;
	}
}

TEST_F(ModelFileTest, DamagedEffectTextsAreRefused)
{
	std::string deep = "Dynamic\n{\n}\n";
	// Opens MaxEffectDepth + 2 objects, so the innermost lies MaxEffectDepth + 1 levels below the
	// root.
	for (int i = 0; i <= MaxEffectDepth + 1; ++i)
	{
		deep += "Object E" + std::to_string(i) + "\n{\n";
	}
	for (int i = 0; i <= MaxEffectDepth + 1; ++i)
	{
		deep += "}\n";
	}
	const std::string refused[] = {
		"Dynamic\n{\nnever closed\n",
		"Dynamic\nObject X\n",
		"Dynamic\n{\n}\nMaterials 1\n",
		EffectWith("Type Laser \n"),        // a blank after the keyword
		EffectWith("Type  Laser\n"),        // two blanks: the value begins with a blank
		EffectWith("Frames 1,2,3\n"),       // too few numbers
		EffectWith("\n"),                   // an empty line
		EffectWith("Texture ../x.tex\n"),   // out of the texture folder
		"Dynamic\n{\n}\nObject X\n{\n} \n", // a brace with a blank does not close
		deep,
	};
	for (const std::string& text : refused)
	{
		CModelPart* model = ModelFromText(text);
		EXPECT_EQ(model, nullptr) << text;
		delete model;
	}
}

TEST_F(ModelFileTest, DamagedBinaryFilesAreRefused)
{
	CModelPart* cube = ModelFromText(CubeText);
	ASSERT_NE(cube, nullptr);
	const std::vector<u8> good = ModelBytes(*cube);
	delete cube;
	// Copies the good file and overwrites four bytes, so each case has a single damaged place. The
	// copy is made with memcpy because the offsets after a name need not be multiples of four.
	auto patched = [&](size_t offset, u32 value)
	{
		std::vector<u8> bytes = good;
		std::memcpy(bytes.data() + offset, &value, 4);
		return bytes;
	};
	// Offsets in the root node: vertex count at 876, group count at 880, the groups from 884.
	constexpr size_t RootNode = 876;
	// The root has four vertices and so one group of 160 bytes, which puts the flags at 1044 and
	// the name length at 1048. These offsets hold for the cube text as it stands; changing its
	// root vertices or its first texture name moves them.
	const size_t afterGroups = RootNode + 8 + 160; // node flags, then the texture name length
	const size_t faces = afterGroups + 8 + std::strlen("Textures\\Red.tex");
	// The oversized counts must be refused before they are used to read or reserve anything. The
	// face case sets an index to 4 where the vertices are 0 to 3, and the share case points to
	// vertex 3, although a share may only refer back to an earlier vertex.
	struct SDamage
	{
		const char* what;
		std::vector<u8> bytes;
	} cases[] = {
		{"magic", patched(0, 0x12345678)},
		{"version", patched(4, 2)},
		{"node levels past the stack", patched(872, 99)},
		{"vertex count past the buffer", patched(RootNode, 50001)},
		{"vertices beyond four a group", patched(RootNode, 5)},
		{"group count too large", patched(RootNode + 4, 0x01000000)},
		{"texture name too long", patched(afterGroups + 4, 0x7FFFFFFF)},
		{"face count past the data", patched(faces, 0x10000000)},
		{"face index past the vertices", patched(faces + 4, 0x00040000)},
		{"forward share index", patched(RootNode + 8 + 152, 0x00030003)},
		{"levels closed that were never opened", patched(afterGroups, 5)},
	};
	for (const SDamage& c : cases)
	{
		// The second argument says which kind of body to expect: 0 for a mesh, and 1 for the
		// effects further down.
		CModelPart* model = ModelFromBinary(c.bytes, 0);
		EXPECT_EQ(model, nullptr) << c.what;
		delete model;
	}
	// Cut short anywhere, the body no longer reads.
	for (size_t cut = 0; cut < good.size(); cut += 13)
	{
		CModelPart* model = ModelFromBinary(std::vector<u8>(good.begin(), good.begin() + static_cast<long>(cut)), 0);
		EXPECT_EQ(model, nullptr) << cut;
		delete model;
	}
	// Nesting as deep as the matrix stack holds still reads back.
	CModelPart* deep = ModelFromText(NestedMeshText(MaxMeshDepth - 1));
	ASSERT_NE(deep, nullptr);
	std::vector<u8> deepBytes = ModelBytes(*deep);
	delete deep;
	CModelPart* reread = ModelFromBinary(deepBytes, 0);
	EXPECT_NE(reread, nullptr);
	delete reread;

	CModelPart* explosion = ModelFromText(SampleEffectText("Explosion"));
	ASSERT_NE(explosion, nullptr);
	const std::vector<u8> effect = ModelBytes(*explosion);
	delete explosion;
	std::vector<u8> manyChildren = effect;
	// The child count follows the 872 bytes of the header, 164 bytes of fields and the characters
	// of the texture name, so it moves if the sample's texture name changes.
	const size_t childCount = 872 + 164 + std::strlen("Textures\\Explosion.tex");
	const u32 huge = 0x7FFFFFFF;
	std::memcpy(manyChildren.data() + childCount, &huge, 4);
	// A child count far beyond the data, a file five bytes short, and one that ends 28 bytes after
	// its header.
	for (const std::vector<u8>& bytes : {manyChildren, std::vector<u8>(effect.begin(), effect.end() - 5),
										 std::vector<u8>(effect.begin(), effect.begin() + 900)})
	{
		CModelPart* model = ModelFromBinary(bytes, 1);
		EXPECT_EQ(model, nullptr);
		delete model;
	}
}

TEST_F(ModelFileTest, ShadowsAreTheOutlineOfTheTopLevelFaces)
{
	CMesh* mesh = AsMesh(ModelFromText(SampleBoxMeshText("Box", 1, 1, 1)));
	ASSERT_NE(mesh, nullptr);
	BuildTopShadow(*mesh);
	ASSERT_NE(mesh->TopShadow, nullptr);
	const u32* top = mesh->TopShadow->Images[0].Pixels;
	// The image is 32 x 32, so row 16, column 15 lies at its middle. The top byte is the alpha,
	// and the colour is black.
	EXPECT_EQ(top[16 * 32 + 15], 0x40000000u) << "inside the outline";
	for (u32 i = 0; i < 32; ++i)
	{
		EXPECT_EQ(top[i], 0u) << "the border stays clear";
		EXPECT_EQ(top[i * 32 + 31], 0u);
	}

	SceneLight.LightDirection[0] = 0.5f;
	SceneLight.LightDirection[1] = 0.0f;
	SceneLight.LightDirection[2] = 0.5f;
	float minX = 0, maxX = 0, minY = 0, maxY = 0;
	// The 1 selects the entry of SunShadows and the 7 is the key it is kept under; the four limits
	// are filled in by the call.
	CTexture* first = GetSunShadow(*mesh, 1, 7, minX, maxX, minY, maxY);
	ASSERT_NE(first, nullptr);
	EXPECT_FLOAT_EQ(minX, -1.0f) << "the top of the box is thrown half a cell for each cell of height";
	EXPECT_FLOAT_EQ(maxX, 0.5f);
	EXPECT_EQ(first->Images[0].Pixels[16 * 32 + 15], 0x66000000u) << "alpha (0.5 + 0.5) x 0.4 x 255";
	EXPECT_EQ(GetSunShadow(*mesh, 1, 7, minX, maxX, minY, maxY), first) << "kept while the key stays";
	// A new key makes a new image in the same entry. The first texture stays valid for the
	// comparison because the test still holds references to it.
	CTexture* second = GetSunShadow(*mesh, 1, 8, minX, maxX, minY, maxY);
	EXPECT_NE(second, nullptr);
	EXPECT_EQ(mesh->SunShadows[1], second);
	// Each call of GetSunShadow hands out a reference: the first texture was returned twice and is
	// released twice, the second once. The mesh gives up its own when it is deleted.
	ReleaseTexture(first);
	ReleaseTexture(first);
	ReleaseTexture(second);
	delete mesh;
}

TEST_F(ModelFileTest, EffectClockAtlasCellAndLightCurves)
{
	CEffect effect;
	effect.FrameCount = 4;
	effect.FramePeriod = 2;
	effect.AtlasColumns = 4;
	effect.AtlasRows = 2;
	effect.AtlasCellWidth = 0.25f;
	effect.AtlasCellHeight = 0.5f;
	CEffectClock clock;
	ModelDrawTick = 13;
	ASSERT_TRUE(GetEffectClock(effect, nullptr, clock)) << "a cycling clock needs no owner";
	// With a period of 2, tick 13 is in step 6, and 6 modulo 4 frames is frame 2.
	EXPECT_EQ(clock.frame, 2);
	EXPECT_FLOAT_EQ(clock.t, 0.5f);

	CModelOwner owner;
	owner.transient = true;
	owner.totalLife = 20;
	owner.remainingLife = 20; // just started: one tick taken as elapsed
	// With a period of 0 the clock follows the owner's life and no longer the draw tick, so from
	// here on an owner with a total life above 0 is needed.
	effect.FramePeriod = 0;
	effect.FrameCount = 16;
	ASSERT_TRUE(GetEffectClock(effect, &owner, clock));
	EXPECT_EQ(clock.frame, 0);
	// One tick of twenty is 0.05, and 0.05 x 16 = 0.8 is still frame 0. With one tick left, 19 /
	// 20 x 16 = 15.2 gives frame 15.
	EXPECT_FLOAT_EQ(clock.t, 0.05f);
	owner.remainingLife = 1;
	ASSERT_TRUE(GetEffectClock(effect, &owner, clock));
	EXPECT_EQ(clock.frame, 15) << "the last frame near the end of the life";
	owner.totalLife = 0;
	owner.remainingLife = 0;
	EXPECT_FALSE(GetEffectClock(effect, &owner, clock)) << "no life: nothing to divide by";
	EXPECT_FALSE(GetEffectClock(effect, nullptr, clock));

	// Cells are counted along the rows: with four columns, cell 5 is column 1 of row 1, so u
	// starts at 1 x 0.25 and v at 1 x 0.5.
	const CAtlasCell cell = GetAtlasCell(effect, 5);
	EXPECT_FLOAT_EQ(cell.uLeft, 0.25f);
	EXPECT_FLOAT_EQ(cell.vTop, 0.5f);
	EXPECT_FLOAT_EQ(cell.vBottom, 1.0f);

	// For a life of 20, the pyramid is full at the middle and falls evenly to the end: with 5 left
	// it is 2 x 5 / 20 = 0.5. The trapezium falls over the last third: with 2 left it is 3 x 2 /
	// 20 = 0.3. The constant light does not depend on the life.
	struct SLightCase
	{
		i32 type, remaining;
		float intensity;
	} lights[] = {{CEffect::eLightPyramid, 5, 0.5f},
				  {CEffect::eLightPyramid, 10, 1.0f},
				  {CEffect::eLightTrapezium, 10, 1.0f},
				  {CEffect::eLightTrapezium, 2, 0.3f},
				  {CEffect::eLightConst, 2, 1.0f}};
	owner.totalLife = 20;
	for (const SLightCase& c : lights)
	{
		effect.LightType = c.type;
		owner.remainingLife = c.remaining;
		EXPECT_FLOAT_EQ(GetLightIntensity(effect, &owner), c.intensity) << c.type << " " << c.remaining;
	}
	effect.LightType = CEffect::eLightRandom;
	// Repeated because a single random value could lie within the limits by chance.
	for (int i = 0; i < 20; ++i)
	{
		const float k = GetLightIntensity(effect, &owner);
		EXPECT_GE(k, 0.8f);
		EXPECT_LT(k, 1.2f);
	}
	// The tick is shared by all drawing code, so it is put back for the tests that run after this
	// one.
	ModelDrawTick = 0;
}
