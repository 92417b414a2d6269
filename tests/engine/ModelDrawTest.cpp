// Models drawn through the OpenGL driver on an off-screen window and read back: a mesh with a child and a mounted
// part, an effect quad, against stored images; picking; bolts drawn twice with one seed; the bounded matrix stack.
//
// The stored images are tests/engine/images/*.ppm; ORVALE_UPDATE_IMAGES=1 writes them anew from the current drawing.
#include "ModelTestSupport.h"
#include "StoredImage.h"
#include "engine/effect/EffectDraw.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "render/OpenGLFixture.h"
#include "render/SceneLight.h"
#include "render/Transform.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
/** Pixels that are not the background. */
i32 CountDrawn(const std::vector<u32>& pixels, u32 background)
{
	i32 count = 0;
	for (u32 pixel : pixels)
	{
		count += pixel != background ? 1 : 0;
	}
	return count;
}

const char* const DrawnCubeText = R"(Cube
Materials 2
{
Texture Red.tex
Texture Blue.tex
}
Object Cube
{
VertexList 8
{
Vertex -0.5,0.5,0
Vertex 0.5,0.5,0
Vertex 0.5,-0.5,0
Vertex -0.5,-0.5,0
Vertex -0.5,0.5,0.6
Vertex 0.5,0.5,0.6
Vertex 0.5,-0.5,0.6
Vertex -0.5,-0.5,0.6
}
NormalList 3
{
Normal 0,0,1
Normal 0,1,0
Normal 1,0,0
}
FaceList 6
{
Face 4,5,6,0,0,0,0
Face 4,6,7,0,0,0,0
Face 3,2,6,1,1,1,1
Face 3,6,7,1,1,1,1
Face 4,6,5,0,0,0,0
Face 4,7,6,0,0,0,0
}
Slots 1
{
Slot MI,1,0,0,0.6,1,0,0.6
}
Object Mast
{
Position 0.3,0,0.6
VertexList 3
{
Vertex -0.1,0,0
Vertex 0.1,0,0
Vertex 0,0,0.5
}
NormalList 1
{
Normal 0,-1,0
}
FaceList 2
{
Face 0,1,2,0,0,0,1
Face 0,2,1,0,0,0,1
}
}
}
)";

const char* const DrawnGunText = R"(Gun
Materials 1
{
Texture Green.tex
}
Object Gun
{
VertexList 4
{
Vertex 0,-0.05,0
Vertex 0.6,-0.05,0
Vertex 0.6,0.05,0
Vertex 0,0.05,0
}
NormalList 1
{
Normal 0,0,1
}
FaceList 4
{
Face 0,1,2,0,0,0,0
Face 0,2,3,0,0,0,0
Face 0,2,1,0,0,0,0
Face 0,3,2,0,0,0,0
}
}
)";

class ModelDrawTest : public OpenGLFixture
{
protected:
	void SetUp() override
	{
		OpenGLFixture::SetUp();
		TexCoordScale = 1.0f;
		// A tilted view: x across, y and z up the screen, depth about 0.5.
		CurrentView.ViewMatrix.SetIdentity();
		auto& v = CurrentView.ViewMatrix.m;
		v[0][0] = 1.0f;
		v[1][1] = 0.6f;
		v[2][1] = 0.8f;
		v[2][2] = -0.05f;
		v[1][2] = 0.02f;
		v[3][2] = 0.5f;
		CurrentView.DepthScale = 16.0f;
		CurrentView.CurrentViewRecord.CenterX = Width / 2.0f;
		CurrentView.CurrentViewRecord.CenterY = Height / 2.0f;
		SceneLight = CSceneLight{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {}, {}, {0.0f, 0.6f, 0.8f}};
		SelfLitFactor = 1.0f;
		ObjectMatrix.SetIdentity();
		ObjectMatrixDepth = 0;
		ModelCamera = CModelCamera{};
		ModelCamera.Scale = 0.1f;
		ObjectDirection = 0;
		PickPoint[0] = PickPoint[1] = -10000.0f;
		for (const auto& [name, colour] : {std::pair{"Textures\\Red.tex", 0xFF2020E0u},
										   {"Textures\\Blue.tex", 0xFFE02020u},
										   {"Textures\\Green.tex", 0xFF20E020u}})
		{
			CTexture* texture = CreateTexture(8, 8, 1, 0, name);
			texture->Images[0].Fill(colour);
			textures.push_back(texture);
		}
		textures.push_back(AtlasTexture("Textures\\Atlas.tex"));
	}
	void TearDown() override
	{
		BoltSeedSource = savedSeedSource;
		for (CTexture* texture : textures)
		{
			ReleaseTexture(texture);
		}
		OpenGLFixture::TearDown();
	}

	/** A 2 x 2 atlas of 16 x 16 cells: red, green, blue, white. */
	static CTexture* AtlasTexture(const char* name)
	{
		CTexture* texture = CreateTexture(32, 32, 1, 0, name);
		CTextureImage& image = texture->Images[0];
		const u32 cells[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
		for (u32 y = 0; y < 32; ++y)
		{
			for (u32 x = 0; x < 32; ++x)
			{
				image.Pixels[y * 32 + x] = cells[(y / 16) * 2 + x / 16];
			}
		}
		UnloadTexture(&image);
		return texture;
	}

	static CModelOwner TransientOwner(i32 remaining, i32 total)
	{
		CModelOwner owner;
		owner.transient = true;
		owner.remainingLife = remaining;
		owner.totalLife = total;
		return owner;
	}

	std::vector<CTexture*> textures;
	u32 (*savedSeedSource)() = BoltSeedSource;
};

/** An effect of one block of @p keys. */
CEffect* EffectOf(const std::string& keys)
{
	CModelPart* model = ModelFromText("Dynamic\n{\n}\nObject E\n{\n" + keys + "}\n");
	return model && model->IsEffect ? static_cast<CEffect*>(model) : nullptr;
}

u32 FixedSeed()
{
	return 12345;
}
u32 OtherSeed()
{
	return 777;
}
} // namespace

TEST_F(ModelDrawTest, MeshWithChildAndMountedPartMatchesTheStoredImage)
{
	CModelPart* cube = ModelFromText(DrawnCubeText);
	CModelPart* gun = ModelFromText(DrawnGunText);
	ASSERT_NE(cube, nullptr);
	ASSERT_NE(gun, nullptr);
	CModelOwner part;
	part.model = gun;
	part.heading = 32;
	CModelOwner owner;
	owner.model = cube;
	owner.Parts[0] = &part;
	owner.maxHitPoints = 100;
	owner.hitPoints = 100;

	ClearFrame(0, 0, 0);
	EXPECT_EQ(cube->Render(&owner), 0) << "no pick point";
	EXPECT_EQ(ObjectMatrixDepth, 0) << "every level the mesh opened is closed";
	const std::vector<u32> withPart = ReadFrame();
	ExpectStoredImage("MeshWithPart", withPart);

	ClearFrame(0, 0, 0);
	cube->Render(nullptr);
	const std::vector<u32> withoutPart = ReadFrame();
	EXPECT_NE(withPart, withoutPart) << "the mounted gun is drawn";
	EXPECT_GT(CountDrawn(withoutPart, 0), 300);

	// Picking: the centre of the cube's top face is on the model, a corner of the screen is not.
	ClearFrame(0, 0, 0);
	PickPoint[0] = Width / 2.0f;
	PickPoint[1] = Height / 2.0f + 16.0f * 0.8f * 0.6f / 0.5f;
	EXPECT_EQ(cube->Render(nullptr), 1);
	PickPoint[0] = 2.0f;
	PickPoint[1] = 2.0f;
	EXPECT_EQ(cube->Render(nullptr), 0);
	delete cube;
	delete gun;
}

TEST_F(ModelDrawTest, EffectQuadMatchesTheStoredImage)
{
	CEffect* effect = EffectOf("Type Explosion\nFrames 0,3,0,2,2\nWidth 2\nAlpha 1,1\nTexture Atlas.tex\n");
	ASSERT_NE(effect, nullptr);
	CModelOwner owner = TransientOwner(2, 4); // half its life: frame 2, the blue cell
	ClearFrame(0, 0, 0);
	ObjectMatrix.m[3][2] = 0.5f;
	effect->Render(&owner);
	const std::vector<u32> frame = ReadFrame();
	ExpectStoredImage("EffectQuad", frame);
	EXPECT_GT(CountDrawn(frame, 0), 100);

	// An owner whose total life is 0 gives the clock nothing: nothing is drawn, and nothing divides by zero.
	CModelOwner lifeless = TransientOwner(0, 0);
	ClearFrame(0, 0, 0);
	ObjectMatrix.SetIdentity();
	effect->Render(&lifeless);
	EXPECT_EQ(CountDrawn(ReadFrame(), 0), 0);
	// Not started yet (R > T): skipped.
	CModelOwner early = TransientOwner(5, 4);
	ClearFrame(0, 0, 0);
	effect->Render(&early);
	EXPECT_EQ(CountDrawn(ReadFrame(), 0), 0);
	delete effect;
}

TEST_F(ModelDrawTest, BoltsAndBeamsDrawTheSameFrameForTheSameSeed)
{
	CModelOwner owner;
	owner.x = 256 * 2;
	owner.y = 256 * 1;
	owner.endX = 256 * 5;
	owner.endY = 256 * 2;
	owner.heading = 64;
	for (const char* type : {"ElectricalCannon", "Lighting", "Laser", "LaserWall"})
	{
		CEffect* effect = EffectOf(std::string("Type ") + type + "\nFrames 0,0,1,1,1\nWidth 0.2\nTexture Green.tex\n");
		ASSERT_NE(effect, nullptr) << type;
		ObjectMatrix.SetIdentity();
		ObjectMatrix.m[3][0] = -3.5f;
		ObjectMatrix.m[3][1] = -1.5f;
		CurrentView.ViewMatrix.m[3][0] = -3.5f;
		CurrentView.ViewMatrix.m[3][1] = -1.0f;
		BoltSeedSource = FixedSeed;
		ClearFrame(0, 0, 0);
		effect->Render(&owner);
		const std::vector<u32> first = ReadFrame();
		ClearFrame(0, 0, 0);
		effect->Render(&owner);
		EXPECT_EQ(ReadFrame(), first) << type;
		EXPECT_GT(CountDrawn(first, 0), 10) << type;
		BoltSeedSource = OtherSeed;
		ClearFrame(0, 0, 0);
		effect->Render(&owner);
		const bool bolt = std::string(type) == "ElectricalCannon" || std::string(type) == "Lighting";
		EXPECT_EQ(ReadFrame() != first, bolt) << type << ": only bolts change with the seed";
		delete effect;
	}
}

// Meshes from files open levels on the shared object matrix stack: a mesh as deep as the stack allows, drawn while
// the stack is already in use, must neither overflow it nor pop what its caller pushed.
TEST_F(ModelDrawTest, NestingStaysWithinTheMatrixStack)
{
	std::string text = "Deep\nMaterials 1\n{\nTexture Red.tex\n}\n";
	for (int i = 0; i < MaxMeshDepth; ++i)
	{
		text += "Object N" + std::to_string(i) + "\n{\nPosition 0,0,0.05\n";
	}
	text += "VertexList 3\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 0,1,0\n}\nNormalList 1\n{\nNormal 0,0,1\n}\n"
			"FaceList 1\n{\nFace 0,1,2,0,0,0,0\n}\n";
	for (int i = 0; i < MaxMeshDepth; ++i)
	{
		text += "}\n";
	}
	CModelPart* deep = ModelFromText(text);
	ASSERT_NE(deep, nullptr);
	ClearFrame(0, 0, 0);
	for (i32 i = 0; i < 10; ++i)
	{
		ASSERT_EQ(PushObjectMatrix(), 1);
	}
	ObjectMatrix.m[3][0] = 0.25f;
	deep->Render(nullptr);
	EXPECT_EQ(ObjectMatrixDepth, 10) << "the caller's entries stay";
	EXPECT_FLOAT_EQ(ObjectMatrix.m[3][0], 0.25f);
	PopObjectMatrix(100);
	EXPECT_EQ(ObjectMatrixDepth, 0);
	delete deep;
}

TEST_F(ModelDrawTest, SpotLightsDrawTheirConesOnlyWhenSwitchedOn)
{
	for (i32 i = 0; i < 5; ++i)
	{
		EngineTextures[i] = CreateTexture(8, 8, 1, 0, nullptr);
		EngineTextures[i]->Images[0].Fill(0xFFFFFFFF);
	}
	std::string lampText = DrawnGunText;
	lampText.insert(lampText.find("VertexList"), "Lights 1\n{\nLight 1,0,0,0.2,2,0,0,0.8,1,1,1,1,0.5\n}\n");
	CModelPart* lamp = ModelFromText(lampText);
	ASSERT_NE(lamp, nullptr);
	ASSERT_EQ(lamp->Slots[12].z, 51);
	CModelOwner owner;
	owner.model = lamp;
	ClearFrame(0, 0, 0);
	lamp->DrawLightCones(&owner);
	EXPECT_EQ(CountDrawn(ReadFrame(), 0), 0) << "the light is off";
	owner.lightMask = 1;
	ClearFrame(0, 0, 0);
	lamp->DrawLightCones(&owner);
	EXPECT_GT(CountDrawn(ReadFrame(), 0), 50) << "the cone along the light";
	delete lamp;
	ReleaseEngineTextures();
}
