// The passes over the solid and effect objects of a view against recording stand-ins of the driver's slots: which
// shadow each kind casts and where, the fog of a cast shadow, the rows of the status bars by side and switches, and
// the camera shake the effects pass hands on.
#include "ModelTestSupport.h"
#include "TerrainTestSupport.h"
#include "base/LookupTables.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/object/EffectObjects.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/ObjectShadows.h"
#include "engine/object/RenderObjectList.h"
#include "engine/object/StatusBars.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "objects/FollowingEffect.h"
#include "objects/TrailRecord.h"
#include "render/SceneLight.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Active.h"
#include "world/ParameterRecord.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** An active object whose values the test sets: class id, shadow kind and the pairs the bars show. */
class CPassObject : public CMovingUnit
{
public:
	u32 GetTypeId() const override { return classId; }
	i32 GetGroundMarkKind() override { return shadowKind; }
	u16 GetMaxHP() override { return maxHitPoints; }
	u16 GetShield() override { return shieldNow; }
	u16 GetMaxShield() override { return shieldMost; }
	u16 GetAmmo() override { return ammo; }
	u16 GetMaxAmmo() override { return ammoMost; }
	u16 GetExperienceLevel() override { return experience; }
	CObjectOwner* GetObjectOwner() override { return side; }

	u32 classId = 0x101;
	i32 shadowKind = 0;
	u16 shieldNow = 0, shieldMost = 0, ammo = 0, ammoMost = 0, experience = 0;
	CLevelPlayer* side = nullptr;
};

/** A model that records what the object pass set up for it when it is drawn. */
class CRecordingModel : public CModelPart
{
public:
	i32 Render(const CModelOwner*) override
	{
		ambientRed.push_back(SceneLight.Ambient[0]);
		frameCodes.push_back(AnimationTime);
		selectionOff.push_back(TextureSelectionOff);
		return 0;
	}
	std::vector<float> ambientRed;
	std::vector<u32> frameCodes;
	std::vector<i32> selectionOff;
};

/** What the decal slots were given. */
struct CRecordedDecal
{
	i32 x1, y1, x2, y2;
	float ox, oy;
	i32 direction;
	bool coloured;
};

std::vector<CRecordedDecal>& Decals()
{
	static std::vector<CRecordedDecal> decals;
	return decals;
}

/** The screen quads drawn: x1, x2, y1, y2. */
std::vector<std::vector<float>>& ScreenQuads()
{
	static std::vector<std::vector<float>> quads;
	return quads;
}

const char* const PassBoxText =
	"PassBox\nMaterials 1\n{\nTexture Box.tex\n}\nObject Box\n{\nVertexList 4\n{\n"
	"Vertex -0.4,-0.3,0.5\nVertex 0.4,-0.3,0.5\nVertex 0.4,0.3,0.5\nVertex -0.4,0.3,0.5\n}\n"
	"NormalList 1\n{\nNormal 0,0,1\n}\nFaceList 2\n{\nFace 0,1,2,0,0,0,0\n"
	"Face 0,2,3,0,0,0,0\n}\n}\n";

class ObjectPassTest : public CTerrainFixture
{
protected:
	void SetUp() override
	{
		CTerrainFixture::SetUp();
		InitLookupTables();
		savedGraphTextures = GraphTextures;
		GraphTextures = 0; // texture selection draws untextured: no card behind the recording slots
		Decals().clear();
		ScreenQuads().clear();
		CRenderDriver::SetDepthWrite = [](i32) {};
		CRenderDriver::SetFog = [](i32) {};
		CRenderDriver::SetBlendAdditive = [] {};
		CRenderDriver::DrawTerrainDecal = [](i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float,
											 float, float, float) {
			Decals().push_back({x1, y1, x2, y2, ox, oy, direction, false});
		};
		CRenderDriver::DrawTerrainDecalColored = [](i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction,
													float, float, float, float, const float*, i32) {
			Decals().push_back({x1, y1, x2, y2, ox, oy, direction, true});
		};
		CRenderDriver::DrawScreenQuad = [](float x1, float x2, float y1, float y2, float, float, float, float, u32,
										   float) {
			ScreenQuads().push_back({x1, x2, y1, y2});
		};
		box.reset(ModelFromText(PassBoxText, "PassBox"));
		ASSERT_NE(box, nullptr);
		DayLight.SunHeading = 0;
		DayLight.ShadowFactor = 0.5f;
		DayLight.DayTime = 200;
		ScreenScaleX = 320.0f;
		ScreenScaleY = -320.0f;
		ShowShadows = 1;
		ResetStatusBarSwitches();
		ShowHoverMarks = 1;
		for (i32 side = 0; side < 2; ++side)
		{
			players[side].ownBit = static_cast<u16>(1 << side);
			levelPlayers[side].player = &players[side];
			levelPlayers[side].visionMask = static_cast<u16>(1 << side);
		}
		controller.localPlayer = &levelPlayers[0];
		SolidObjectList.SetSize(0);
		EffectObjectList.SetSize(0);
		GroundEffectList.SetSize(0);
		BuildViewMatrix();
	}

	void TearDown() override
	{
		SolidObjectList.SetSize(0);
		EffectObjectList.SetSize(0);
		GroundEffectList.SetSize(0);
		for (CPassObject* object : objects)
		{
			object->model = nullptr;
			object->definition = nullptr;
			object->platoon = nullptr;
			object->Release();
		}
		box.reset();
		GraphTextures = savedGraphTextures;
		CTerrainFixture::TearDown();
	}

	/** An object at the centre of cell (x, y) of @p level with the box model, in `SolidObjectList`. */
	CPassObject* Add(i32 x, i32 y, i32 level = 0)
	{
		CPassObject* object = new CPassObject;
		object->model = box.get();
		object->position =
			CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), static_cast<u16>(level * 8192)};
		object->maxHitPoints = object->hitPoints = 100;
		object->direction = 64;
		object->side = &levelPlayers[0];
		objects.push_back(object);
		SolidObjectList.Add(object);
		return object;
	}

	static i32 Triangles() { return static_cast<i32>(CTriangleLog::Get().triangles.size()); }

	std::unique_ptr<CModelPart> box;
	std::vector<CPassObject*> objects;
	CPlayer players[2];
	CLevelPlayer levelPlayers[2];
	i32 savedGraphTextures = 1;
};

TEST_F(ObjectPassTest, EachShadowKindCastsItsShadow)
{
	struct SCase
	{
		const char* what;
		i32 kind;
		u8 heading;
		i32 level;
		i32 decals, coloured, triangles;
	};
	const SCase cases[] = {
		{"a building facing a main direction: its sun shadow image", 1, 64, 0, 1, 0, 0},
		{"a building turned off the main directions casts none", 1, 32, 0, 0, 0, 0},
		{"a building on the tunnel level casts none", 9, 0, 1, 0, 0, 0},
		{"a tree: the shadow sprite", 3, 17, 0, 1, 1, 0},
		{"a unit: its outline cast as four triangles", 6, 40, 0, 0, 0, 4},
		{"a hovering unit: its outline laid on the ground", 7, 40, 0, 1, 1, 0},
		{"a ship: its outline cast, lifted over the water", 11, 0, 0, 0, 0, 4},
		{"a flying unit: its outline laid on the ground", 12, 0, 0, 1, 1, 0},
		{"kind 8 casts none", 8, 0, 0, 0, 0, 0},
		{"kind 10 casts none", 10, 0, 0, 0, 0, 0},
		{"no kind, no shadow", 0, 0, 0, 0, 0, 0},
	};
	for (const SCase& c : cases)
	{
		SolidObjectList.SetSize(0);
		Decals().clear();
		CTriangleLog::Get() = CTriangleLog{};
		CPassObject* object = Add(5, 5, c.level);
		object->shadowKind = c.kind;
		object->direction = c.heading;
		DrawObjectShadows();
		i32 coloured = 0;
		for (const CRecordedDecal& decal : Decals())
		{
			coloured += decal.coloured ? 1 : 0;
		}
		EXPECT_EQ(static_cast<i32>(Decals().size()), c.decals) << c.what;
		EXPECT_EQ(coloured, c.coloured) << c.what;
		EXPECT_EQ(Triangles(), c.triangles) << c.what;
	}
	// Switched off, nothing casts a shadow.
	ShowShadows = 0;
	Decals().clear();
	DrawObjectShadows();
	EXPECT_TRUE(Decals().empty());
}

// With the sun at heading 0 a tree's shadow lies half a cell off the tree, away from the sun.
TEST_F(ObjectPassTest, TreeShadowLiesHalfACellAwayFromTheSun)
{
	CPassObject* tree = Add(10, 10);
	tree->shadowKind = 2;
	DrawObjectShadows();
	ASSERT_EQ(Decals().size(), 1u);
	EXPECT_NEAR(ObjectMatrix.m[3][0], 10.0f, 1e-5f);
	EXPECT_NEAR(ObjectMatrix.m[3][1], 10.5f, 1e-5f);
	EXPECT_EQ(Decals()[0].direction, 192) << "turned by the sun's heading minus a quarter";
}

// A cast outline takes the fog of the ground vertex under the object; outside the view's grid there is none (255).
TEST_F(ObjectPassTest, CastShadowTakesTheFogUnderTheObject)
{
	static std::vector<float> fogs;
	fogs.clear();
	CRenderDriver::DrawTriangleFog = [](const float*, const float*, float, float, float f1, const float*, const float*,
										float, float, float f2, const float*, const float*, float, float, float f3) {
		fogs.insert(fogs.end(), {f1, f2, f3});
	};
	CPassObject* unit = Add(5, 5);
	unit->shadowKind = 6;
	DrawObjectShadows();
	ASSERT_EQ(fogs.size(), 12u);
	for (float fog : fogs)
	{
		EXPECT_EQ(fog, 255.0f) << "no grid under the object";
	}
	SetVisibleRange(0, 15, 0, 15);
	Vertex(5, 5).Fog = 77.0f;
	fogs.clear();
	DrawObjectShadows();
	ASSERT_EQ(fogs.size(), 12u);
	for (float fog : fogs)
	{
		EXPECT_EQ(fog, 77.0f);
	}
	SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

TEST_F(ObjectPassTest, StatusBarRowsBySideAndSwitches)
{
	CPassObject* unit = Add(8, 8);
	unit->classId = 0xC00101;
	unit->shieldNow = unit->shieldMost = 50;
	unit->ammo = unit->ammoMost = 8;
	unit->experience = 3;
	CPlatoon* platoon = new CPlatoon;
	unit->AddRef(); // the member list takes over a reference of its own
	CPlatoonMember leader{};
	leader.unit = unit;
	platoon->members.Add(leader);
	unit->platoon = platoon;

	struct SCase
	{
		const char* what;
		bool enemy, selected, hovered;
		i32 triangles, leaderMarks;
		float alpha;
	};
	const SCase cases[] = {
		{"an own selected leader: hit points, shield, ammunition, experience and the mark", false, true, false,
		 4 + 4 + 2 + 2, 1, 1.0f},
		{"an enemy under the cursor: hit points and shield at half alpha", true, false, true, 4 + 4, 0, 0.5f},
		{"an enemy neither selected nor hovered: nothing", true, false, false, 0, 0, 0.0f},
	};
	for (const SCase& c : cases)
	{
		CTriangleLog::Get() = CTriangleLog{};
		ScreenQuads().clear();
		unit->side = &levelPlayers[c.enemy ? 1 : 0];
		unit->flags = c.selected ? CActive::eFlagSelected : 0u;
		DrawObjectMarks(c.hovered ? unit : nullptr);
		EXPECT_EQ(Triangles(), c.triangles) << c.what;
		EXPECT_EQ(static_cast<i32>(ScreenQuads().size()), c.leaderMarks) << c.what;
		for (const CRecordedTriangle& t : CTriangleLog::Get().triangles)
		{
			EXPECT_FLOAT_EQ(t.c[0][3], c.alpha * ColorScale) << c.what;
		}
	}

	// Every switch off and no leader: nothing is drawn.
	unit->side = &levelPlayers[0];
	unit->flags = CActive::eFlagSelected;
	platoon->members.RemoveAll();
	ShowHitPointBar = ShowShieldBar = ShowAmmunitionBar = ShowExperienceBar = 0;
	CTriangleLog::Get() = CTriangleLog{};
	ScreenQuads().clear();
	DrawObjectMarks(nullptr);
	EXPECT_EQ(Triangles(), 0);
	EXPECT_TRUE(ScreenQuads().empty());

	// Ammunition alone: 8 rounds of 8 fill a third of the width (a full bar needs 24); with the electronics bar on
	// (and no temperature bar) its row moves 1.5 bar heights further from the hit points.
	ShowAmmunitionBar = 1;
	auto ammunitionBar = [&](float& top, float& width)
	{
		CTriangleLog::Get() = CTriangleLog{};
		DrawObjectMarks(nullptr);
		const auto& triangles = CTriangleLog::Get().triangles;
		ASSERT_FALSE(triangles.empty());
		const CRecordedTriangle& t = triangles.back();
		float left = t.p[0][0], right = t.p[0][0];
		top = t.p[0][1];
		for (const auto& p : t.p)
		{
			left = std::min(left, p[0]);
			right = std::max(right, p[0]);
			top = std::min(top, p[1]);
		}
		width = right - left;
	};
	float top = 0.0f, width = 0.0f;
	ammunitionBar(top, width);
	EXPECT_EQ(Triangles(), 2);
	ShowElectronicsBar = 1;
	float topWithElectronics = 0.0f, sameWidth = 0.0f;
	ammunitionBar(topWithElectronics, sameWidth);
	EXPECT_EQ(Triangles(), 4 + 2) << "the electronics bar, then the ammunition";
	EXPECT_NEAR(top - topWithElectronics, 1.5f * ScreenScaleY * 0.005f, 1e-3f);
	ShowElectronicsBar = 0;
	ShowAmmunitionBar = 0;
	ShowHitPointBar = 1;
	float full = 0.0f;
	CTriangleLog::Get() = CTriangleLog{};
	DrawObjectMarks(nullptr);
	ASSERT_EQ(Triangles(), 4);
	{
		float left = 1e9f, right = -1e9f;
		for (const CRecordedTriangle& t : CTriangleLog::Get().triangles)
		{
			for (const auto& p : t.p)
			{
				left = std::min(left, p[0]);
				right = std::max(right, p[0]);
			}
		}
		full = right - left;
	}
	EXPECT_NEAR(width, full / 3.0f, 1e-3f);
	unit->platoon = nullptr;
	platoon->Release();
}

// Each object is drawn with its side colour and damage image in the frame code, an overheating one with a red glow
// that ends with its drawing; the side-colour switch holds every texture of the object's drawing; a disabled unit
// gets the "Disable" mark, a disabled building not.
TEST_F(ObjectPassTest, ObjectsAreDrawnWithSideColourDamageAndHeat)
{
	CRecordingModel model, disableMark;
	for (i32 c = 0; c < 3; ++c)
	{
		DayAmbient[c] = 0.25f;
		SceneLight.Ambient[c] = 0.25f;
	}
	struct SCase
	{
		const char* what;
		u16 temperature, limit;
		float glow;
	};
	const SCase cases[] = {
		{"cool", 0, 400, 0.0f},
		{"at three quarters of its limit", 300, 400, 0.0f},
		{"half way into the last quarter", 350, 400, 0.5f},
		{"at its limit", 400, 400, 1.0f},
		{"without a limit", 50, 0, 0.0f},
	};
	for (const SCase& c : cases)
	{
		CPassObject* unit = Add(3, 3);
		unit->model = &model;
		unit->temperature = c.temperature;
		unit->calorificCapacity = c.limit;
		unit->colourIndex = 5;
		unit->hitPoints = 1;
	}
	CSharedObject* found = nullptr;
	DrawObjects(found, 0);
	ASSERT_EQ(model.ambientRed.size(), std::size(cases));
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		EXPECT_FLOAT_EQ(model.ambientRed[i], 0.25f + cases[i].glow) << cases[i].what;
		EXPECT_EQ(model.frameCodes[i], (5u | 15u << 12) << 12) << "side colour 5, damage image 15";
		EXPECT_EQ(model.selectionOff[i], 0);
	}
	EXPECT_FLOAT_EQ(SceneLight.Ambient[0], 0.25f) << "the day's ambient light is back after the objects";

	GraphShowSidecolor = 1;
	StatusMarkModels[2] = &disableMark;
	SolidObjectList.SetSize(0);
	CPassObject* unit = Add(4, 4);
	unit->model = &model;
	unit->flags |= CWorldObject::eFlagDisabled;
	CPassObject* building = Add(5, 5);
	building->model = &model;
	building->classId = 0x10101;
	building->flags |= CWorldObject::eFlagDisabled;
	model.selectionOff.clear();
	DrawObjects(found, 0);
	GraphShowSidecolor = 0;
	StatusMarkModels[2] = nullptr;
	EXPECT_EQ(model.selectionOff, (std::vector<i32>{1, 1}));
	EXPECT_EQ(TextureSelectionOff, 0);
	EXPECT_EQ(disableMark.frameCodes, (std::vector<u32>{0u})) << "one mark, drawn without a frame code";
}

// The "Noise" mark stands over an object that other players' detection reached while the local player's did not,
// the "Scream" mark over one whose alarm bits (its aura mark, this period's or the last) are set; neither was ever
// drawn, as if the world kept neither.
TEST_F(ObjectPassTest, NoiseAndScreamMarksFollowDetectionAndAlarm)
{
	CRecordingModel model, noiseMark, screamMark;
	StatusMarkModels[0] = &noiseMark;
	StatusMarkModels[1] = &screamMark;
	struct SCase
	{
		const char* what;
		u16 seenNow, seenBefore;
		u8 bonusFlags;
		size_t noise, scream; ///< marks drawn
	} cases[] = {
		{"nobody's detection, no alarm", 0, 0, 0x00, 0, 0},
		{"another player's detection this period", 0x2, 0, 0x00, 1, 0},
		{"another player's detection last period", 0, 0x4, 0x00, 1, 0},
		{"the local player's own detection too", 0x2, 0x1, 0x00, 0, 0},
		{"an alarm this period", 0, 0, 0x01, 0, 1},
		{"an alarm last period", 0, 0, 0x10, 0, 1},
		{"other bonuses are no alarm", 0, 0, 0xEE, 0, 0},
		{"both", 0x8, 0, 0x11, 1, 1},
	};
	for (const SCase& c : cases)
	{
		SolidObjectList.SetSize(0);
		noiseMark.frameCodes.clear();
		screamMark.frameCodes.clear();
		CPassObject* unit = Add(4, 4);
		unit->model = &model;
		unit->seenByCurrent = c.seenNow;
		unit->seenByPrevious = c.seenBefore;
		unit->bonusFlags = c.bonusFlags;
		CSharedObject* found = nullptr;
		DrawObjects(found, 0);
		EXPECT_EQ(noiseMark.frameCodes.size(), c.noise) << c.what;
		EXPECT_EQ(screamMark.frameCodes.size(), c.scream) << c.what;
	}
	StatusMarkModels[0] = StatusMarkModels[1] = nullptr;
}

// The damage image of an object's texture: 16 steps from full health to none, none without a maximum.
TEST_F(ObjectPassTest, DamageImageByHitPoints)
{
	struct SCase
	{
		u16 hitPoints, maximum;
		u32 image;
	};
	const SCase cases[] = {{100, 100, 0}, {1, 100, 15}, {0, 100, 15}, {50, 100, 7},
						   {94, 100, 0},  {93, 100, 1}, {0, 0, 0},    {5, 0, 0}};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(DamageLevel(c.hitPoints, c.maximum), c.image) << c.hitPoints << " of " << c.maximum;
	}
}

TEST_F(ObjectPassTest, EffectsPassHandsTheStrongestShakeToTheCamera)
{
	CParameterRecord weak, strong;
	std::vector<i32> words(23, 0);
	words[22] = 0x13; // flash level 3, with a marking flag above it
	weak.SetValues("Weak", words.data(), 23, "");
	words[22] = 7;
	strong.SetValues("Strong", words.data(), 23, "");
	CEffect flash;
	flash.Type = CEffect::eExplosion;
	auto explosion = [&](const CParameterRecord* definition, u32 classId)
	{
		CPassObject* object = Add(6, 6);
		object->classId = classId;
		object->model = &flash;
		object->definition = definition;
		SolidObjectList.SetSize(0);
		return object;
	};
	CurrentView.CurrentCamera.Shake = 5.0f;
	DrawEffectObjects();
	EXPECT_EQ(CurrentView.CurrentCamera.Shake, 0.0f) << "no explosion in view: the camera calms down";

	EffectObjectList.Add(explosion(&weak, 0x20401));
	GroundEffectList.Add(explosion(&strong, 0x20401));
	DrawEffectObjects();
	EXPECT_EQ(CurrentView.CurrentCamera.Shake, 7.0f);

	// An effect that follows an object does not shake the camera, whatever its definition.
	EffectObjectList.SetSize(0);
	GroundEffectList.SetSize(0);
	EffectObjectList.Add(explosion(&strong, 0x80401));
	EffectObjectList.Add(explosion(&weak, 0x20401));
	DrawEffectObjects();
	EXPECT_EQ(CurrentView.CurrentCamera.Shake, 3.0f);
}
// A following effect's trail is drawn node by node after the effect itself: a smoke node as a camera-facing quad
// tinted by the terrain light at its cell, its alpha from its own life; a wake node flat, in the colour of the water.
// The trails were once not drawn at all.
TEST_F(ObjectPassTest, TrailNodesAreDrawnTintedAndWakesInTheWaterColour)
{
	ASSERT_EQ(PrepareTerrainView(), 1);
	ComputeTerrainFog();
	CTexture* texture = CreateTexture(1, 1, 1, 0, "TrailTest");
	const auto makeEffect = [&](i32 type)
	{
		CEffect* effect = new CEffect;
		effect->Type = type;
		effect->FrameCount = effect->AtlasColumns = effect->AtlasRows = 1;
		effect->AtlasCellWidth = effect->AtlasCellHeight = 1.0f;
		effect->Color[0] = effect->Color[1] = effect->Color[2] = 1.0f;
		effect->LightResponse = 1.0f;
		effect->AlphaStart = 1.0f;
		effect->AlphaMode = 1; // not read for trail nodes
		const float box[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
		std::copy(box, box + 4, effect->StartBox);
		std::copy(box, box + 4, effect->EndBox);
		AddTextureRef(texture);
		effect->Texture = texture;
		return effect;
	};
	CEffect* smoke = makeEffect(CEffect::eSmoke);
	CEffect* wake = makeEffect(CEffect::eKilwater);
	CFollowingEffect* trail = new CFollowingEffect;
	trail->position = CPosition{6 * 256 + 128, 6 * 256 + 128, 0};
	trail->singleCell = 1;
	const struct
	{
		CEffect* model;
		i32 x, y;
		u16 left, life;
	} nodes[] = {{wake, 7, 6, 4, 8}, {smoke, 6, 7, 6, 8}};
	for (const auto& n : nodes)
	{
		CTrailRecord* node = new CTrailRecord;
		node->x = static_cast<u16>(n.x * 256 + 128);
		node->y = static_cast<u16>(n.y * 256 + 128);
		node->z = 0;
		node->heading = 0;
		node->model = nullptr;
		node->SetModel(n.model);
		node->ticksLeft = n.left;
		node->lifetime = n.life;
		node->next = trail->particles;
		trail->particles = node;
	}
	WaterSurfaceColor[0] = 0.25f;
	WaterSurfaceColor[1] = 0.5f;
	WaterSurfaceColor[2] = 0.75f;
	EffectObjectList.Add(trail);
	DrawEffectObjects();
	ASSERT_EQ(Triangles(), 4) << "two triangles a node";
	const auto& t = CTriangleLog::Get().triangles;
	// Newest first: the smoke node at (6, 7), a quarter of its life gone.
	float light[3];
	SampleTerrainLight(6, 7, light);
	for (i32 c = 0; c < 3; ++c)
	{
		EXPECT_FLOAT_EQ(t[0].c[0][c], std::min(1.0f, light[c]) * ColorScale) << c;
	}
	EXPECT_FLOAT_EQ(t[0].c[0][3], 0.75f * ColorScale) << "alpha from the node's clock";
	// The wake node at (7, 6), half its life gone, in the water's colour, lying flat: its corners share one depth.
	EXPECT_FLOAT_EQ(t[2].c[0][0], 0.25f);
	EXPECT_FLOAT_EQ(t[2].c[0][2], 0.75f);
	EXPECT_FLOAT_EQ(t[2].c[0][3], 0.5f * ColorScale);
	EXPECT_NE(t[0].p[0][1], t[0].p[2][1]) << "the smoke quad stands up towards the camera";
	EffectObjectList.SetSize(0);
	trail->Release();
	ReleaseModel(smoke);
	ReleaseModel(wake);
	ReleaseTexture(texture);
}
} // namespace
