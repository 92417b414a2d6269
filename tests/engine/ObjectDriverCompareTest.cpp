// The shadows and bars of objects on the 8 x 8 land drawn by the Direct3D and the Glide driver beside the OpenGL
// driver: the sun shadow image, the cast outline, the outline laid on the ground and the bars of a selected object
// give the same picture within 2 per channel away from edges. The meshes themselves are left out: the drivers light
// and cull mesh faces each their own way, which the model tests of each driver cover.
#include "ModelTestSupport.h"
#include "TerrainDrawScene.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/object/ObjectShadows.h"
#include "engine/object/RenderObjectList.h"
#include "engine/object/StatusBars.h"
#include "render/Direct3DFixture.h"
#include "world/Active.h"

#include <memory>
#include <vector>

namespace
{
/** A box of 0.8 x 0.6 x 0.5 cells, red on top and blue on two sides, each face drawn from both sides: the drivers
 * cull opposite windings of mesh faces, which is not what this comparison is about. */
const char* const ComparedBoxText = R"(ComparedBox
Materials 2
{
Texture ComparedRed.tex
Texture ComparedBlue.tex
}
Object Box
{
VertexList 8
{
Vertex -0.4,0.3,0
Vertex 0.4,0.3,0
Vertex 0.4,-0.3,0
Vertex -0.4,-0.3,0
Vertex -0.4,0.3,0.5
Vertex 0.4,0.3,0.5
Vertex 0.4,-0.3,0.5
Vertex -0.4,-0.3,0.5
}
NormalList 3
{
Normal 0,0,1
Normal 0,1,0
Normal 1,0,0
}
FaceList 12
{
Face 4,5,6,0,0,0,0
Face 4,6,7,0,0,0,0
Face 0,1,5,1,1,1,1
Face 0,5,4,1,1,1,1
Face 1,2,6,2,2,2,1
Face 1,6,5,2,2,2,1
Face 4,6,5,0,0,0,0
Face 4,7,6,0,0,0,0
Face 0,5,1,1,1,1,1
Face 0,4,5,1,1,1,1
Face 1,6,2,2,2,2,1
Face 1,5,6,2,2,2,1
}
}
)";

/** An active object with the shadow kind of the test. */
class CComparedObject : public CActive
{
public:
	i32 GetGroundMarkKind() override { return shadowKind; }
	u16 GetMaxHP() override { return maxHitPoints; }
	i32 shadowKind = 0;
};

class ObjectDriverCompareTest : public Direct3DFixture
{
protected:
	static constexpr i32 LeastCompared = Width * (Height - 1) / 4;

	void SetUp() override
	{
		Direct3DFixture::SetUp();
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 1);
		scene.markedTiles = false;
		scene.SetUp();
		for (const auto& [name, colour] :
			 {std::pair{"Textures\\ComparedRed.tex", 0xFF3030D0u}, {"Textures\\ComparedBlue.tex", 0xFFD03030u}})
		{
			CTexture* texture = CreateTexture(16, 16, 1, 0, name);
			texture->Images[0].Fill(colour);
			textures.push_back(texture);
		}
		SelectionMarkTexture = CreateTexture(16, 16, 1, 0, "Textures\\ComparedSelect.tex");
		SelectionMarkTexture->Images[0].Fill(0xFF20E020u);
		box.reset(ModelFromText(ComparedBoxText, "ComparedBox"));
		ASSERT_NE(box, nullptr);
		DayLight.SunHeading = 40;
		DayLight.ShadowFactor = 0.6f;
		DayLight.DayTime = 300;
		ShowShadows = 1;
		ResetStatusBarSwitches();
		struct SPlaced
		{
			float x, y;
			u8 direction;
			i32 shadowKind;
			bool selected;
		};
		const SPlaced placed[] = {{5.5f, 2.5f, 64, 1, false}, {3.2f, 3.0f, 20, 6, true}, {5.0f, 5.6f, 100, 7, false}};
		for (const SPlaced& p : placed)
		{
			CComparedObject* object = new CComparedObject;
			object->model = box.get();
			object->shadowKind = p.shadowKind;
			object->direction = p.direction;
			object->maxHitPoints = 100;
			object->hitPoints = 70;
			object->flags |= p.selected ? CActive::eFlagSelected : 0u;
			object->position =
				CPosition{static_cast<u16>(p.x * 256), static_cast<u16>(p.y * 256),
						  static_cast<u16>(TerrainHeights[static_cast<i32>(p.y) * 256 + static_cast<i32>(p.x)])};
			objects.push_back(object);
		}
		Drawn = this;
	}

	void TearDown() override
	{
		Drawn = nullptr;
		SolidObjectList.SetSize(0);
		for (CComparedObject* object : objects)
		{
			object->model = nullptr;
			object->Release();
		}
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 0);
		Direct3DFixture::TearDown();
		for (CTexture* texture : textures)
		{
			texture->Unload();
			ReleaseTexture(texture);
		}
		SelectionMarkTexture->Unload();
		ReleaseTexture(SelectionMarkTexture);
		SelectionMarkTexture = nullptr;
		box.reset();
		scene.TearDown();
	}

	/** The land alone. */
	static void DrawLandAlone()
	{
		CTerrainDrawScene::Aim(Width, Height);
		if (!OpenGLRunning())
		{
			CurrentView.CurrentViewRecord.CenterX -= 0.5f;
			CurrentView.CurrentViewRecord.CenterY -= 1.5f;
		}
		ClearFrame(0, 0, 0);
		CTerrainDrawScene::Draw();
	}

	/** The land, then the objects' shadows and their bars, in the frame's order. */
	static void DrawObjectsOnLand()
	{
		CTerrainDrawScene::Aim(Width, Height);
		if (!OpenGLRunning())
		{
			CurrentView.CurrentViewRecord.CenterX -= 0.5f;
			CurrentView.CurrentViewRecord.CenterY -= 1.5f;
		}
		ClearFrame(0, 0, 0);
		CTerrainDrawScene::Draw();
		SolidObjectList.SetSize(0);
		for (CComparedObject* object : Drawn->objects)
		{
			SolidObjectList.Add(object);
		}
		DrawObjectShadows();
		CRenderDriver::SetDepthWrite(0);
		CRenderDriver::FlushDeferredTriangles(0);
		CRenderDriver::SetDepthWrite(1);
		DeferredTriangleCount = 0;
		DrawObjectMarks(nullptr);
	}

	static ObjectDriverCompareTest* Drawn;
	CTerrainDrawScene scene;
	std::vector<CTexture*> textures;
	std::unique_ptr<CModelPart> box;
	std::vector<CComparedObject*> objects;
};
ObjectDriverCompareTest* ObjectDriverCompareTest::Drawn = nullptr;

TEST_F(ObjectDriverCompareTest, Direct3DDrawsShadowsAndBarsAsOpenGL)
{
	CFrame openGl;
	CFrame direct3D;
	DrawWithBoth(DrawObjectsOnLand, openGl, direct3D);
	EXPECT_EQ(CompareFrames(openGl, direct3D, 2, LeastCompared), "");
	// The comparison is about something: the shadows and bars change a good part of the land's picture.
	CFrame landGl;
	CFrame landDirect3D;
	DrawWithBoth(DrawLandAlone, landGl, landDirect3D);
	i32 changed = 0;
	for (size_t i = 0; i < openGl.pixels.size(); ++i)
	{
		changed += (openGl.pixels[i] & 0xFFFFFF) != (landGl.pixels[i] & 0xFFFFFF) ? 1 : 0;
	}
	EXPECT_GT(changed, 150);
}

TEST_F(ObjectDriverCompareTest, GlideDrawsShadowsAndBarsAsOpenGL)
{
	EXPECT_EQ(CompareWithGlide(DrawObjectsOnLand, LeastCompared), "");
}
} // namespace
