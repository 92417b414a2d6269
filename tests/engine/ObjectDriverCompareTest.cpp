// Objects on the 8 x 8 land drawn by the Direct3D and the Glide driver beside the OpenGL driver, in the frame's order:
// their meshes, the sun shadow image, the cast outline, the outline laid on the ground and the bars of a selected
// object give the same picture within 2 per channel away from edges. Screen y points up under OpenGL and down under
// the other two, so a mesh that one driver drew inside out would show its inner walls there: the comparison guards
// the facing test of every driver.
#include "DriverPicks.h"
#include "ModelTestSupport.h"
#include "TerrainDrawScene.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/ObjectShadows.h"
#include "engine/object/RenderObjectList.h"
#include "engine/object/StatusBars.h"
#include "gui/KeyboardState.h"
#include "platform/D3d.h"
#include "platform/glide/Glide3.h"
#include "platform/glide/GlideLoader.h"
#include "render/Direct3DFixture.h"
#include "render/opengl/OpenGLSlots.h"
#include "world/Active.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
/** A closed box of 0.8 x 0.6 x 0.5 cells without a floor, red on top and blue on its walls, each face listed once,
 * turned outward: only the faces toward the viewer are drawn. */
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
NormalList 5
{
Normal 0,0,1
Normal 0,1,0
Normal 1,0,0
Normal 0,-1,0
Normal -1,0,0
}
FaceList 10
{
Face 4,6,5,0,0,0,0
Face 4,7,6,0,0,0,0
Face 0,5,1,1,1,1,1
Face 0,4,5,1,1,1,1
Face 1,6,2,2,2,2,1
Face 1,5,6,2,2,2,1
Face 2,7,3,3,3,3,1
Face 2,6,7,3,3,3,1
Face 3,4,0,4,4,4,1
Face 3,7,4,4,4,4,1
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
		// The day's ambient light is the scene's, as the day light sets both: the meshes put it back after each object.
		for (i32 c = 0; c < 3; ++c)
		{
			DayAmbient[c] = SceneLight.Ambient[c];
		}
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
		for (float& ambient : DayAmbient)
		{
			ambient = 0.0f;
		}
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

	/** The land, then the objects' meshes, their shadows and their bars, in the frame's order. */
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
		ListObjects();
		CSharedObject* underCursor = nullptr;
		DrawObjects(underCursor, 0);
		DrawObjectShadows();
		CRenderDriver::SetDepthWrite(0);
		CRenderDriver::FlushDeferredTriangles(0);
		CRenderDriver::SetDepthWrite(1);
		DeferredTriangleCount = 0;
		DrawObjectMarks(nullptr);
	}

	/** The test's objects, in their order, as the view's solid objects. */
	static void ListObjects()
	{
		SolidObjectList.SetSize(0);
		for (CComparedObject* object : Drawn->objects)
		{
			SolidObjectList.Add(object);
		}
	}

	/**
	 * The frame's pick of the object under the pointer at pixel (@p x, @p y) from the top left, over the land already
	 * drawn: the input poll's pointer (1/8 pixel) becomes the mouse position and pick point, and the objects are drawn
	 * with the cursor in the view. Answers the index of the object picked in the test's list, or -1.
	 */
	static i32 PickAt(i32 x, i32 y)
	{
		PointerX = x * 8 + 4;
		PointerY = y * 8 + 4;
		UpdateMousePosition();
		ListObjects();
		CSharedObject* underCursor = nullptr;
		DrawObjects(underCursor, 1);
		i32 index = -1;
		for (size_t i = 0; i < Drawn->objects.size(); ++i)
		{
			index = underCursor == static_cast<CWorldObject*>(Drawn->objects[i]) ? static_cast<i32>(i) : index;
		}
		if (underCursor != nullptr)
		{
			underCursor->Release();
		}
		return index;
	}

	static ObjectDriverCompareTest* Drawn;
	CTerrainDrawScene scene;
	std::vector<CTexture*> textures;
	std::unique_ptr<CModelPart> box;
	std::vector<CComparedObject*> objects;
};
ObjectDriverCompareTest* ObjectDriverCompareTest::Drawn = nullptr;

/** Pixels of @p frame whose red or blue stands well above the other channels: the boxes' tops and walls. */
void CountBoxColours(const CFrame& frame, i32& red, i32& blue)
{
	red = blue = 0;
	for (u32 pixel : frame.pixels)
	{
		const i32 r = static_cast<i32>(pixel & 0xFF), g = static_cast<i32>(pixel >> 8 & 0xFF),
				  b = static_cast<i32>(pixel >> 16 & 0xFF);
		red += r > g + b + 40 ? 1 : 0;
		blue += b > r + g + 40 ? 1 : 0;
	}
}

TEST_F(ObjectDriverCompareTest, Direct3DDrawsMeshesShadowsAndBarsAsOpenGL)
{
	CFrame openGl;
	CFrame direct3D;
	DrawWithBoth(DrawObjectsOnLand, openGl, direct3D);
	EXPECT_EQ(CompareFrames(openGl, direct3D, 2, LeastCompared), "");
	// The comparison is about something: the objects change a good part of the land's picture.
	CFrame landGl;
	CFrame landDirect3D;
	DrawWithBoth(DrawLandAlone, landGl, landDirect3D);
	i32 changed = 0;
	for (size_t i = 0; i < openGl.pixels.size(); ++i)
	{
		changed += (openGl.pixels[i] & 0xFFFFFF) != (landGl.pixels[i] & 0xFFFFFF) ? 1 : 0;
	}
	EXPECT_GT(changed, 150);
	// Solid boxes on both drivers: the red tops seen from above and the blue walls toward the camera. A box drawn
	// inside out shows its far walls' insides and no top.
	for (const CFrame* frame : {&openGl, &direct3D})
	{
		i32 red = 0, blue = 0;
		CountBoxColours(*frame, red, blue);
		EXPECT_GT(red, 60) << (frame == &openGl ? "OpenGL" : "Direct3D");
		EXPECT_GT(blue, 20) << (frame == &openGl ? "OpenGL" : "Direct3D");
	}
}

TEST_F(ObjectDriverCompareTest, GlideDrawsMeshesShadowsAndBarsAsOpenGL)
{
	EXPECT_EQ(CompareWithGlide(DrawObjectsOnLand, LeastCompared), "");
}

namespace
{
/** Our Glide library's settings, through a handle of the test's own that keeps the library loaded meanwhile. */
class CGlideSettings
{
public:
	CGlideSettings()
	{
		SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
		library = GlideLoadLibrary("glide3x.dll");
		configure =
			library != nullptr
				? reinterpret_cast<void (*)(const GlideLibraryConfig*)>(GlideGetProcAddress(library, "glideConfigure"))
				: nullptr;
	}
	~CGlideSettings()
	{
		Set(GlideLibraryConfig());
		GlideFreeLibrary(library);
		SetGlideLibraryFolder("");
	}
	[[nodiscard]] bool Loaded() const { return configure != nullptr; }
	void Set(const GlideLibraryConfig& config) const
	{
		if (configure != nullptr)
		{
			configure(&config);
		}
	}

private:
	void* library = nullptr;
	void (*configure)(const GlideLibraryConfig*) = nullptr;
};
} // namespace

// A crowd of objects drawn by each driver as it gathers triangles into runs of unchanged state, and drawn triangle by
// triangle: the shadow and bar passes set their state once for all the objects and each driver skips the state it
// holds already, so that the crowd's shadows go out together; the picture is the same, within the driver's own
// rounding (none for OpenGL and Direct3D; our Glide library fogs in a second pass when it draws call by call, and
// reads back 5-6-5).
TEST_F(ObjectDriverCompareTest, ACrowdDrawnInRunsIsTheCrowdDrawnOneTriangleAtATime)
{
	// Five rows of boxes casting their outlines (the three objects before them show the other shadow kinds), every
	// second one selected.
	for (i32 i = 0; i < 20; ++i)
	{
		CComparedObject* object = new CComparedObject;
		object->model = box.get();
		object->shadowKind = 6;
		object->direction = static_cast<u8>(23 * i);
		object->maxHitPoints = 100;
		object->hitPoints = static_cast<u16>(30 + 3 * i);
		object->flags |= i % 2 ? CActive::eFlagSelected : 0u;
		const float x = 1.5f + 1.3f * static_cast<float>(i % 4), y = 1.2f + 1.3f * static_cast<float>(i / 4);
		object->position = CPosition{static_cast<u16>(x * 256), static_cast<u16>(y * 256),
									 static_cast<u16>(TerrainHeights[static_cast<i32>(y) * 256 + static_cast<i32>(x)])};
		objects.push_back(object);
	}
	CGlideSettings glide;
	ASSERT_TRUE(glide.Loaded());
	struct SCase
	{
		const char* driver;
		u32 tolerance;
	} const cases[] = {{"OpenGL", 0}, {"Direct3D", 0}, {"Glide", 8 + 2}};
	for (i32 d = 0; d < 3; ++d)
	{
		const SCase& k = cases[d];
		CFrame frames[2];
		i32 drawn[2] = {};
		for (i32 immediate = 1; immediate >= 0; --immediate)
		{
			D3dTestHooks.ImmediateDrawing = immediate != 0;
			GlideLibraryConfig config;
			config.ImmediateDrawing = immediate;
			glide.Set(config);
			if (d == 0)
			{
				StartOpenGLTest();
				OpenGLBatch.SetImmediate(immediate != 0);
			}
			else
			{
				ASSERT_EQ(d == 1 ? StartDirect3DTest() : StartGlideTest(), 1) << k.driver;
			}
			DrawObjectsOnLand();
			drawn[immediate] = TrianglesDrawn;
			frames[immediate] = ReadFrame();
			(void)CRenderDriver::EndFrame(0);
			StopDriver();
		}
		D3dTestHooks.ImmediateDrawing = false;
		EXPECT_EQ(drawn[0], drawn[1]) << k.driver;
		EXPECT_GT(drawn[0], 300) << k.driver << ": the crowd, its shadows and bars";
		EXPECT_EQ(CountDifferentPixels(frames[1], frames[0], k.tolerance), 0) << k.driver;
	}

	// The shadow pass's own draws under OpenGL: a run per change of shadow texture or kind (four here, the crowd's
	// one of them) and the one the pass's end closes, where switching depth writes around each shadow made two a
	// shadow.
	u64 draws[2] = {};
	for (i32 shadows = 0; shadows < 2; ++shadows)
	{
		ShowShadows = shadows;
		StartOpenGLTest();
		OpenGLBatch.ResetDrawCount();
		DrawObjectsOnLand();
		(void)CRenderDriver::EndFrame(0);
		draws[shadows] = OpenGLBatch.DrawCount();
		StopDriver();
	}
	ShowShadows = 1;
	EXPECT_LE(draws[1] - draws[0], 5u) << draws[0] << " draws without shadows, " << draws[1] << " with them";
}

// The object under the pointer: each driver picks the same object, or none, at each pointer position of the table,
// on the land with the three boxes and a fourth set in front of the second, which hides part of it on screen.
TEST_F(ObjectDriverCompareTest, TheObjectUnderThePointerIsTheSameOnTheThreeDrivers)
{
	CComparedObject* front = new CComparedObject;
	front->model = box.get();
	front->direction = 20;
	front->maxHitPoints = 100;
	front->hitPoints = 70;
	front->position = CPosition{static_cast<u16>(3.4f * 256), static_cast<u16>(3.6f * 256),
								static_cast<u16>(TerrainHeights[3 * 256 + 3])};
	objects.push_back(front);
	struct SCase
	{
		i32 x, y;   ///< pixels from the top left
		i32 object; ///< index in the test's objects, -1 none
	};
	static const SCase cases[] = {
		// Inside the first box, on its first and last columns of a row, and one pixel beyond each.
		{80, 10, 0},
		{70, 10, 0},
		{89, 10, 0},
		{69, 10, -1},
		{90, 10, -1},
		// The second box where it is seen alone, the front box alone, and where the front box covers the second:
		// the nearer one wins, up to its own edge, beside which the second is picked again.
		{40, 38, 1},
		{52, 55, 3},
		{46, 45, 3},
		{44, 43, 3},
		{42, 45, 1},
		// The third box, on its left edge and just beside it.
		{100, 72, 2},
		{89, 72, 2},
		{88, 72, -1},
		// The land between two boxes, and bare land far from any.
		{60, 25, -1},
		{75, 62, -1},
		{10, 10, -1},
		{120, 90, -1},
	};
	static std::vector<i32> picked;
	const auto pickEach = []
	{
		CTerrainDrawScene::Aim(Width, Height);
		ClearFrame(0, 0, 0);
		CTerrainDrawScene::Draw();
		for (const SCase& c : cases)
		{
			picked.push_back(PickAt(c.x, c.y));
		}
	};
	std::vector<i32> expected;
	for (const SCase& c : cases)
	{
		expected.push_back(c.object);
	}
	ExpectSamePicksOnEachDriver(pickEach, picked, expected,
								[](size_t i) { return std::to_string(cases[i].x) + "," + std::to_string(cases[i].y); });
}
} // namespace
