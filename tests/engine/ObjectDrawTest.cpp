// The solid objects of a view drawn through the OpenGL driver off screen: the object under a pixel for a table of
// pixels, the missing-texture report shown once per mesh, the marks and bars over the objects and their shadows.
#include "ModelTestSupport.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/model/Model.h"
#include "engine/model/ModelDraw.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/RenderObjectList.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "render/OpenGLFixture.h"
#include "render/SceneLight.h"
#include "units/Transporter.h"
#include "world/MapObject.h"
#include "world/ParameterRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
/** A cube of 1 x 1 x 0.6 cells standing on its origin, its top and its side towards -y (+y in the text, which stores
 * y with the opposite sign) drawn from both sides, with texture @p texture; @p slots are lines added to its object
 * (a "Slots" list). */
std::string PickCubeText(const std::string& texture = "Red.tex", const std::string& slots = "")
{
	return "PickCube\nMaterials 1\n{\nTexture " + texture +
		   "\n}\nObject Cube\n{\nVertexList 8\n{\nVertex -0.5,0.5,0\nVertex 0.5,0.5,0\nVertex 0.5,-0.5,0\n"
		   "Vertex -0.5,-0.5,0\nVertex -0.5,0.5,0.6\nVertex 0.5,0.5,0.6\nVertex 0.5,-0.5,0.6\nVertex -0.5,-0.5,0.6\n}\n"
		   "NormalList 2\n{\nNormal 0,0,1\nNormal 0,1,0\n}\nFaceList 8\n{\nFace 4,5,6,0,0,0,0\n"
		   "Face 4,6,7,0,0,0,0\nFace 0,1,5,1,1,1,0\nFace 0,5,4,1,1,1,0\nFace 4,6,5,0,0,0,0\nFace 4,7,6,0,0,0,0\n"
		   "Face 0,5,1,1,1,1,0\nFace 0,4,5,1,1,1,0\n}\n" +
		   slots + "}\n";
}

/** A map object of any class id drawn with a model of the test. */
class CDrawnObject : public CMapObject
{
public:
	u32 GetTypeId() const override { return classId; }
	u32 classId = 0x1;
};

/** The OpenGL window, a view looking down and forward over cell (4, 3) at about 32 pixels a cell. */
class ObjectDrawTest : public OpenGLFixture
{
protected:
	void SetUp() override
	{
		OpenGLFixture::SetUp();
		TexCoordScale = 1.0f;
		CurrentView.ViewMatrix.SetIdentity();
		auto& v = CurrentView.ViewMatrix.m;
		v[0][0] = 1.0f;
		v[1][1] = 0.6f;
		v[2][1] = 0.8f;
		v[2][2] = -0.05f;
		v[1][2] = 0.02f;
		v[3][0] = -4.0f;
		v[3][1] = -1.8f;
		v[3][2] = 0.44f;
		CurrentView.DepthScale = 16.0f;
		CurrentView.CurrentViewRecord.CenterX = Width / 2.0f;
		CurrentView.CurrentViewRecord.CenterY = Height / 2.0f;
		SceneLight = CSceneLight{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {}, {}, {0.0f, 0.6f, 0.8f}};
		for (i32 c = 0; c < 3; ++c)
		{
			DayAmbient[c] = 0.5f;
		}
		ObjectMatrixDepth = 0;
		ModelCamera = CModelCamera{};
		for (const auto& [name, colour] :
			 {std::pair{"Textures\\Red.tex", 0xFF2020E0u}, {"Textures\\Blue.tex", 0xFFE02020u}})
		{
			CTexture* texture = CreateTexture(8, 8, 1, 0, name);
			texture->Images[0].Fill(colour);
			textures.push_back(texture);
		}
		cube.reset(ModelFromText(PickCubeText()));
		ASSERT_NE(cube, nullptr);
		SolidObjectList.SetSize(0);
	}

	void TearDown() override
	{
		for (CDrawnObject* object : objects)
		{
			object->model = nullptr;
			object->definition = nullptr;
			object->Release();
		}
		SolidObjectList.SetSize(0);
		cube.reset();
		for (CTexture* texture : textures)
		{
			ReleaseTexture(texture);
		}
		OpenGLFixture::TearDown();
	}

	/** An object at (x, y) cells, @p z cells up, in `SolidObjectList`. */
	CDrawnObject* Add(float x, float y, float z = 0.0f, u32 classId = 0x1)
	{
		CDrawnObject* object = new CDrawnObject;
		object->classId = classId;
		object->flags |= CWorldObject::eFlagAttached;
		object->model = cube.get();
		object->position = CPosition{static_cast<u16>(x * 256), static_cast<u16>(y * 256), static_cast<u16>(z * 256)};
		object->hitPoints = object->maxHitPoints = 100;
		object->direction = 64; // the placement leaves the model's axes as the world's
		objects.push_back(object);
		SolidObjectList.Add(object);
		return object;
	}

	/** The object DrawObjects finds under the screen point of world point (x, y, z) cells, or null. */
	static CSharedObject* PickAt(float x, float y, float z, i32 cursorInView = 1)
	{
		const CScreenPoint point = ProjectWorldPoint(x, y, z);
		PickPoint[0] = point.p[0];
		PickPoint[1] = point.p[1];
		CSharedObject* found = nullptr;
		ClearFrame(0, 0, 0);
		DrawObjects(found, cursorInView);
		if (found != nullptr)
		{
			found->Release();
		}
		return found;
	}

	std::vector<CTexture*> textures;
	std::unique_ptr<CModelPart> cube;
	std::vector<CDrawnObject*> objects;
};

TEST_F(ObjectDrawTest, ObjectUnderAPixel)
{
	CDrawnObject* left = Add(3.0f, 3.0f);
	CDrawnObject* right = Add(5.0f, 3.0f);
	CDrawnObject* raised = Add(3.0f, 3.0f, 0.3f); // over the left one: nearer to the camera
	// A passive object whose definition keeps it from the cursor, and one without that flag.
	CParameterRecord unpickable, pickable;
	std::vector<i32> words(24, 0);
	words[CMapObject::eWordFlags] = 0x8000;
	unpickable.SetValues("Stone", words.data(), 24, "");
	words[CMapObject::eWordFlags] = 0;
	pickable.SetValues("Tree", words.data(), 24, "");
	CDrawnObject* stone = Add(4.0f, 1.5f, 0.0f, 0x201);
	stone->definition = &unpickable;
	CDrawnObject* tree = Add(5.0f, 1.5f, 0.0f, 0x201);
	tree->definition = &pickable;

	struct SCase
	{
		const char* where;
		float x, y, z;
		CSharedObject* expected;
	};
	const SCase cases[] = {
		{"the right cube's top", 5.0f, 3.0f, 0.6f, right},
		{"the front of the left cube below the raised one", 3.0f, 2.5f, 0.05f, left},
		{"the left cube's top, covered by the raised cube", 3.0f, 3.0f, 0.6f, raised},
		{"the raised cube's top", 3.0f, 3.2f, 0.9f, raised},
		{"the ground between the cubes", 4.0f, 3.0f, 0.0f, nullptr},
		{"a stone the cursor does not pick", 4.0f, 1.5f, 0.6f, nullptr},
		{"a tree", 5.0f, 1.5f, 0.6f, tree},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(PickAt(c.x, c.y, c.z), c.expected) << c.where;
	}
	// With the cursor outside the view nothing of it is picked.
	EXPECT_EQ(PickAt(5.0f, 3.0f, 0.6f, 0), nullptr);
	// The count of the object found is given back by the caller: nothing else holds it.
	EXPECT_EQ(right->refCount, 1);
}

// A mesh whose root has no texture is reported by a message box. Shown every frame, inside the world semaphore, it
// would hold the game for as long as the mesh is in view: it is shown once for the mesh.
TEST_F(ObjectDrawTest, MissingRootTextureIsReportedOncePerMesh)
{
	std::unique_ptr<CModelPart> bare(ModelFromText(PickCubeText("None.tex"), "Bare"));
	ASSERT_NE(bare, nullptr);
	CMeshNode& root = static_cast<CMesh*>(bare.get())->Root;
	ReleaseTexture(root.Texture);
	root.Texture = nullptr;
	CDrawnObject* object = Add(4.0f, 3.0f);
	object->model = bare.get();
	::testing::internal::CaptureStderr();
	for (i32 frame = 0; frame < 3; ++frame)
	{
		(void)PickAt(0.0f, 0.0f, 0.0f);
	}
	const std::string shown = ::testing::internal::GetCapturedStderr();
	size_t count = 0;
	for (size_t at = shown.find("SimpleMesh error"); at != std::string::npos;
		 at = shown.find("SimpleMesh error", at + 1))
	{
		++count;
	}
	EXPECT_EQ(count, 1u) << shown;

	// An effect model has no root node to read: an object drawn with one is not reported.
	CEffect effect;
	object->model = &effect;
	::testing::internal::CaptureStderr();
	(void)PickAt(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(::testing::internal::GetCapturedStderr().find("SimpleMesh"), std::string::npos);
	object->model = nullptr;
}

// Snow lies on an object as its cover says (the high four bits of the byte): the upward faces of a covered cube are
// drawn once more with the snow texture at the cover's level; a cover below 16, or snow switched off, adds nothing.
TEST_F(ObjectDrawTest, SnowCoverIsDrawnOverTheObject)
{
	static CTexture* snow = nullptr;
	static std::vector<u32> snowLevels;
	snow = CreateTexture(8, 8, 1, 0, "Textures\\SnowTest.tex");
	snow->Images[0].Fill(0xFFFFFFFF);
	CTexture* engineSnow = EngineTextures[eSnowTexture];
	EngineTextures[eSnowTexture] = snow;
	static decltype(CRenderDriver::DrawPolygonList) draw = nullptr;
	draw = CRenderDriver::DrawPolygonList;
	CRenderDriver::DrawPolygonList = [](CTexture* texture, const CFaceList* faces, i32 mask)
	{
		if (texture == snow)
		{
			snowLevels.push_back(AnimationTime);
			EXPECT_EQ(mask, 2) << "only the faces that look up";
		}
		draw(texture, faces, mask);
	};
	CDrawnObject* object = Add(4.0f, 3.0f);
	const struct
	{
		u8 cover;
		i32 enabled;
		std::vector<u32> levels;
	} cases[] = {{0, 1, {}}, {15, 1, {}}, {255, 0, {}}, {16, 1, {1}}, {0xA7, 1, {10}}, {255, 1, {15}}};
	for (const auto& c : cases)
	{
		object->snowCover = c.cover;
		MeshSnowEnabled = c.enabled;
		snowLevels.clear();
		(void)PickAt(0.0f, 0.0f, 0.0f);
		EXPECT_EQ(snowLevels, c.levels) << int(c.cover) << " " << c.enabled;
	}
	CRenderDriver::DrawPolygonList = draw;
	MeshSnowEnabled = 1;
	EngineTextures[eSnowTexture] = engineSnow;
	ReleaseTexture(snow);
}

/** The colour of the picture where world point (x, y, z) cells lies, red in bits 0-7. */
u32 PixelAt(float x, float y, float z)
{
	const CScreenPoint point = ProjectWorldPoint(x, y, z);
	return OpenGLFixture::GlPixel(static_cast<i32>(point.p[0]), static_cast<i32>(point.p[1]));
}

u32 Channel(u32 colour, i32 channel)
{
	return colour >> (8 * channel) & 0xFF;
}

// What the weather and the transporter keep is seen in the picture: a cube under full snow shows white on its top
// where a bare one shows its red, and a unit standing on a transporter's ramp (its attachment place 0) shows on the
// transporter at the gun point of its place, and the cursor on it picks the transporter. Both were kept and drawn
// nowhere: the snow texture never loaded, and only mounted parts were drawn on a carrier.
TEST_F(ObjectDrawTest, SnowCoverAndUnitsOnARampShowInThePicture)
{
	// The depth scale of the drawn picture (the picking tests read none), and the camera upright: higher points
	// nearer the top of the screen, so that the faces that look up are the ones seen.
	ModelCamera.Scale = 0.1f;
	CurrentView.ViewMatrix.m[1][1] = -0.6f;
	CurrentView.ViewMatrix.m[2][1] = -0.8f;
	CurrentView.ViewMatrix.m[3][1] = 1.8f;
	// The objects drawn as a frame draws them, the blended triangles (the snow among them) after the solid ones;
	// answers the object under world point (x, y, z) cells.
	const auto drawFrameAt = [](float x, float y, float z)
	{
		CSharedObject* picked = PickAt(x, y, z);
		CRenderDriver::FlushDeferredTriangles(0);
		return picked;
	};
	CTexture* snow = CreateTexture(8, 8, 1, 0, "Textures\\SnowTest.tex");
	snow->Images[0].Fill(0xFFFFFFFF);
	CTexture* engineSnow = EngineTextures[eSnowTexture];
	EngineTextures[eSnowTexture] = snow;
	CDrawnObject* covered = Add(3.0f, 3.0f);
	(void)Add(5.0f, 3.0f);
	covered->snowCover = 255;
	(void)drawFrameAt(0.0f, 0.0f, 0.0f);
	const u32 snowTop = PixelAt(3.0f, 3.0f, 0.6f);
	const u32 bareTop = PixelAt(5.0f, 3.0f, 0.6f);
	EXPECT_GT(Channel(snowTop, 1), 150u) << std::hex << snowTop << ": the snow lies white on the top";
	EXPECT_GT(Channel(bareTop, 0), 150u) << std::hex << bareTop;
	EXPECT_LT(Channel(bareTop, 1), 80u) << std::hex << bareTop << ": no snow without a cover";
	EngineTextures[eSnowTexture] = engineSnow;
	ReleaseTexture(snow);
	SolidObjectList.SetSize(0);

	// The transporter: the red cube with gun point 1 on the middle of its top and gun point 2 a cube higher; the
	// unit: the blue cube.
	std::unique_ptr<CModelPart> body(ModelFromText(
		PickCubeText("Red.tex", "Slots 2\n{\nSlot BC,1,0,0,0.6,1,0,0.6\nSlot BC,2,0,0,1.2,1,0,1.2\n}\n"), "RampBody"));
	std::unique_ptr<CModelPart> blue(ModelFromText(PickCubeText("Blue.tex"), "RampUnit"));
	ASSERT_NE(body, nullptr);
	ASSERT_NE(blue, nullptr);
	CTransporter* transporter = new CTransporter;
	transporter->flags |= CWorldObject::eFlagAttached;
	transporter->model = body.get();
	transporter->position = CPosition{4 * 256, 3 * 256, 0};
	transporter->direction = 64;
	transporter->hitPoints = transporter->maxHitPoints = 100;
	SolidObjectList.Add(transporter);
	CDrawnObject* unit = new CDrawnObject;
	unit->model = blue.get();
	unit->hitPoints = unit->maxHitPoints = 100;
	struct
	{
		const char* what;
		i32 place; ///< -1 nobody aboard
		float z;   ///< the middle of the unit's height at its place's gun point
	} cases[] = {{"no unit on the ramp", -1, 0.9f}, {"a unit in place 0", 0, 0.9f}, {"a unit in place 1", 1, 1.5f}};
	for (const auto& c : cases)
	{
		if (c.place >= 0)
		{
			ASSERT_EQ(transporter->AttachCargo(unit, c.place), 1);
		}
		CSharedObject* picked = drawFrameAt(4.0f, 3.0f, c.z);
		const u32 colour = PixelAt(4.0f, 3.0f, c.z);
		const bool seen = c.place >= 0;
		// The unit's blue, lit from above or from the side, where the transporter shows red or nothing is drawn.
		EXPECT_EQ(Channel(colour, 2) > 0x60 && Channel(colour, 0) < 0x30, seen) << c.what << " " << std::hex << colour;
		if (seen)
		{
			EXPECT_EQ(picked, transporter) << c.what << ": the unit on the ramp is picked as its transporter";
		}
		(void)transporter->DetachAllCargo(-1);
	}
	SolidObjectList.SetSize(0);
	transporter->model = nullptr;
	transporter->Release();
	unit->model = nullptr;
	unit->Release();
}
} // namespace
