// Animated buttons showing their models through the engine's model preview: the nine models held with counted
// references, lit by the look's light record, turned by the spin, drawn chassis first with the mounted parts, and
// the view handed back afterwards.

#include "ControlFixture.h"
#include "GuiTestWindows.h"
#include "app/GameThread.h"
#include "engine/frame/ModelPreview.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/model/Model.h"
#include "engine/model/ModelDraw.h"
#include "engine/view/View.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/AnimButton.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** One Render call as the preview made it. */
struct SPreviewRender
{
	const CModelPart* model;
	u32 frames;
	u8 direction;
	float x, y; ///< translation of the object matrix
	CMatrix matrix;
};
std::vector<SPreviewRender> PreviewRenders;

/** A model that records how it is drawn instead of drawing. */
class CRecordedModel : public CModelPart
{
public:
	i32 Render(const CModelOwner* owner) override
	{
		EXPECT_EQ(owner, nullptr) << "preview models have no owner";
		PreviewRenders.push_back(
			{this, Frames, ObjectDirection, ObjectMatrix.m[3][0], ObjectMatrix.m[3][1], ObjectMatrix});
		return answer;
	}

	i32 answer = 0; ///< what the render reports: 1 when the pick point fell on the model
};

std::vector<i32> DepthTests;
void RecordDepthTest(i32 on)
{
	DepthTests.push_back(on);
}
void IgnoreOn(i32) {}
void IgnoreFlush(i32) {}

class AnimButtonPreview : public ControlFixture
{
protected:
	void SetUp() override
	{
		ControlFixture::SetUp();
		savedRunning = DriverRunning;
		DriverRunning = 1;
		CRenderDriver::SetDepthTest = RecordDepthTest;
		CRenderDriver::SetDepthWrite = IgnoreOn;
		CRenderDriver::FlushDeferredTriangles = IgnoreFlush;
		PreviewRenders.clear();
		DepthTests.clear();
	}

	void TearDown() override
	{
		CRenderDriver::SetDepthTest = nullptr;
		CRenderDriver::SetDepthWrite = nullptr;
		CRenderDriver::FlushDeferredTriangles = nullptr;
		DriverRunning = savedRunning;
		ControlFixture::TearDown();
	}

	i32 savedRunning = 0;
};

TEST_F(AnimButtonPreview, ModelsAreCountedAndReleased)
{
	RunTemplate({});
	CRecordedModel* a = new CRecordedModel;
	CRecordedModel* b = new CRecordedModel;
	CAnimButton* button = new CAnimButton;
	ASSERT_EQ(button->Create(0x10000000, {10, 10, 50, 40}, dialog, 1, nullptr), 1);
	CModel* first[AnimButtonModelCount] = {a, b, nullptr, nullptr, nullptr, a};
	button->SetModels(first, CAnimButtonView{});
	EXPECT_EQ(a->RefCount, 3);
	EXPECT_EQ(b->RefCount, 2);
	// The same model again, the other one dropped.
	CModel* second[AnimButtonModelCount] = {a};
	button->SetModels(second, CAnimButtonView{});
	EXPECT_EQ(a->RefCount, 2);
	EXPECT_EQ(b->RefCount, 1);
	(void)dialog->RemoveAllControls();
	button->Release();
	EXPECT_EQ(a->RefCount, 1) << "the button's reference goes with it";
	delete a;
	delete b;
}

TEST_F(AnimButtonPreview, DrawsTheModelsLitAndTurnedAndGivesTheViewBack)
{
	std::unique_ptr<CLookTable> table(MakeLookTable(1, 1, 1, 1));
	CLookEntry* entry = const_cast<CLookEntry*>(table->Find(0));
	// Font word, flags word, the light record (tag 4, five words), the end word.
	for (u32 word :
		 {0u, 0xFFFFFFFFu, (4u << 16) | 5u, 0x00804020u, 0x00FFFFFFu, 1u, static_cast<u32>(-2), 3u, 0xFFFFFFFFu})
	{
		entry->properties.Add(word);
	}
	RunTemplate({});
	CRecordedModel chassis;
	CRecordedModel turret;
	CRecordedModel gun;
	chassis.GunPoints[1] = {0.5f, -0.25f, 0.0f};
	turret.GunPoints[0] = {0.0f, 1.0f, 0.0f};
	CAnimButton* button = new CAnimButton;
	// BS_NOTIFY: turned by the spin itself, not by the time; BS_MULTILINE: no depth test.
	ASSERT_EQ(
		button->Create(ButtonStyleNotify | ButtonStyleMultiLine | 0x10000000, {10, 10, 50, 40}, dialog, 1, table.get()),
		1);
	CModel* models[AnimButtonModelCount] = {&chassis, nullptr, &turret, nullptr, nullptr, nullptr, &gun};
	CAnimButtonView view;
	view.colourIndex = 3;
	view.offsetX = 0.5f;
	button->SetModels(models, view);
	button->SetSpinRaw(1.0f, 0.0f, 0.0f);
	PreviewFrameWord = 0x02020202;
	CurrentView.SelectedView = -1;

	button->Draw(0);
	EXPECT_FLOAT_EQ(SceneLight.Ambient[0], 0x20 / 256.0f);
	EXPECT_FLOAT_EQ(SceneLight.Ambient[1], 0x40 / 256.0f);
	EXPECT_FLOAT_EQ(SceneLight.Diffuse[2], 255.0f / 256.0f);
	EXPECT_FLOAT_EQ(SceneLight.LightDirection[1], -2.0f) << "the direction's integers are signed";
	ASSERT_EQ(PreviewRenders.size(), 3u) << "the chassis, the part in its mount slot 1 and the part on that part";
	EXPECT_EQ(PreviewRenders[0].model, &chassis);
	EXPECT_EQ(PreviewRenders[1].model, &turret);
	EXPECT_EQ(PreviewRenders[2].model, &gun);
	for (const SPreviewRender& r : PreviewRenders)
	{
		EXPECT_EQ(r.frames, 0x02020202u);
	}
	EXPECT_EQ(PreviewRenders[0].direction, 40) << "a turn of 1 radian";
	EXPECT_FLOAT_EQ(PreviewRenders[0].x, 16.5f) << "centred on cell 16 with the view's offset";
	// The gun points lie in the chassis's turned space: one turn of 1 radian about z.
	const float c = std::cos(1.0f);
	const float s = std::sin(1.0f);
	EXPECT_NEAR(PreviewRenders[1].x - PreviewRenders[0].x, 0.5f * s - 0.25f * c, 1e-5f);
	EXPECT_NEAR(PreviewRenders[2].y - PreviewRenders[1].y, 1.0f * s, 1e-5f);
	EXPECT_EQ(PreviewRenders[1].direction, 64);
	EXPECT_EQ(AnimationTime, 3u << 12) << "the side colour of the view";
	EXPECT_EQ(DepthTests, (std::vector<i32>{0, 1})) << "the models drawn without depth test";
	EXPECT_EQ(CurrentView.SelectedView, -1);
	EXPECT_EQ(ObjectMatrixDepth, 0);

	// Time-driven turning follows the rendered frames; the spin is given in turns per second.
	(void)dialog->RemoveAllControls();
	button->Release();
	PreviewRenders.clear();
	button = new CAnimButton;
	ASSERT_EQ(button->Create(0x10000000, {10, 10, 50, 40}, dialog, 2, table.get()), 1);
	button->SetModels(models, view);
	SetTickRate(20);
	button->SetSpin(0.25f, 0.0f, 0.0f);
	EXPECT_NEAR(button->spin[0], 0.25f * 2.0f * 3.1415925f / 20.0f, 1e-6f);
	RenderedFrameCounter = 10;
	button->Draw(0);
	ASSERT_FALSE(PreviewRenders.empty());
	EXPECT_EQ(PreviewRenders[0].direction, static_cast<u8>(static_cast<i32>(button->spin[0] * 10.0f * 40.7437f)));
	RenderedFrameCounter = 0;
	(void)dialog->RemoveAllControls();
	button->Release();
	CurrentView.CurrentCamera = CCamera();
}

// Each drawn frame of the window manager counts the frame and advances the turn phase by 22, so that a time-driven
// preview turns from one frame to the next: the frame counter was once never advanced and previews stood still.
TEST_F(AnimButtonPreview, PreviewsTurnFromFrameToFrame)
{
	RunTemplate({});
	CRecordedModel chassis;
	CAnimButton* button = new CAnimButton;
	ASSERT_EQ(button->Create(0x10000000, {10, 10, 50, 40}, dialog, 1, nullptr), 1);
	CModel* models[AnimButtonModelCount] = {&chassis};
	button->SetModels(models, CAnimButtonView{});
	CurrentView.SelectedView = -1;
	RenderedFrameCounter = 0;
	std::vector<u8> directions;
	u32 phase = 0;
	for (i32 frame = 0; frame < 3; ++frame)
	{
		PreviewRenders.clear();
		DrawAllWindows();
		ASSERT_EQ(PreviewRenders.size(), 1u) << frame;
		directions.push_back(PreviewRenders[0].direction);
		phase = frame == 0 ? ModelTurnIndex : phase;
	}
	EXPECT_EQ(RenderedFrameCounter, 3u);
	EXPECT_NE(directions[0], directions[1]);
	EXPECT_NE(directions[1], directions[2]);
	EXPECT_EQ(ModelTurnIndex, (phase + 2 * 22) & 255u);
	for (i32 frame = 3; frame < 12; ++frame)
	{
		AdvanceModelSpinPhase();
	}
	EXPECT_EQ(ModelTurnIndex, (phase + 11 * 22) & 255u) << "the phase wraps at 256";
	RenderedFrameCounter = 0;
	(void)dialog->RemoveAllControls();
	button->Release();
	CurrentView.CurrentCamera = CCamera();
}

TEST_F(AnimButtonPreview, ExtraModelsDrawAfterTheNineByKeyBucketAndReportTheirPicks)
{
	RunTemplate({});
	CRecordedModel chassis;
	CRecordedModel extras[4];
	extras[2].answer = 1;
	CAnimButton* button = new CAnimButton;
	ASSERT_EQ(button->Create(ButtonStyleNotify | 0x10000000, {10, 10, 50, 40}, dialog, 1, nullptr), 1);
	CModel* models[AnimButtonModelCount] = {&chassis};
	button->SetModels(models, CAnimButtonView{});
	// Keys in buckets 2, 0, 1 and 0 ((key / 16) mod 17): drawn by bucket, then in the order they came.
	const u32 keys[4] = {0x21, 0x05, 0x11, 0x115};
	for (i32 i = 0; i < 4; ++i)
	{
		button->SetExtraModel(keys[i], &extras[i], {static_cast<float>(i), 0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
	}
	EXPECT_EQ(extras[0].RefCount, 2);
	CurrentView.SelectedView = -1;
	button->Draw(0);
	ASSERT_EQ(PreviewRenders.size(), 5u);
	EXPECT_EQ(PreviewRenders[0].model, &chassis);
	const CModelPart* order[4] = {&extras[1], &extras[3], &extras[2], &extras[0]};
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(PreviewRenders[static_cast<size_t>(1 + i)].model, order[i]) << i;
	}
	EXPECT_EQ(button->GetExtraModelResult(0x11), 1) << "the pointer lay on that one";
	EXPECT_EQ(button->GetExtraModelResult(0x21), 0);
	EXPECT_EQ(button->GetExtraModelResult(0x99), 0) << "no such key";

	// Moving replaces the offset; the same key again replaces the model; removing lets it go.
	const float before = PreviewRenders[4].x;
	button->MoveExtraModel(0x21, 3.0f + 2.0f, 0.0f, 0.0f);
	button->SetExtraModel(0x05, &extras[0], {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
	EXPECT_EQ(extras[1].RefCount, 1);
	EXPECT_EQ(extras[0].RefCount, 3);
	button->RemoveExtraModel(0x115);
	EXPECT_EQ(extras[3].RefCount, 1);
	PreviewRenders.clear();
	button->Draw(0);
	ASSERT_EQ(PreviewRenders.size(), 4u);
	EXPECT_EQ(PreviewRenders[1].model, &extras[0]);
	EXPECT_NE(PreviewRenders[3].x, before) << "moved";
	(void)dialog->RemoveAllControls();
	button->Release();
	EXPECT_EQ(extras[0].RefCount, 1) << "the button's references go with it";
	EXPECT_EQ(extras[2].RefCount, 1);
	CurrentView.CurrentCamera = CCamera();
}
// The chassis turns about its centre (mounting point 45), which stays over the view's cell: the centre was once taken
// at the wrong heading, and the building previews of the production window swung in circles out of their buttons.
TEST_F(AnimButtonPreview, TheChassisTurnsAboutItsMountingPointOverTheViewsCell)
{
	CRecordedModel chassis;
	// The centre 1.5 cells right of the origin and half a cell below it, in 1/256 cell.
	chassis.Slots[45] = CModelSlot{384, -128, 64, 0, 0};
	CPreviewModels models;
	models.Chassis = &chassis;
	const i32 rect[4] = {10, 10, 60, 50};
	CurrentView.SelectedView = -1;
	for (const float yaw : {0.0f, 0.7f, 1.5707963f, 2.0f, 4.5f})
	{
		SCOPED_TRACE(yaw);
		PreviewRenders.clear();
		(void)DrawModelPreview(models, rect, 2.0f, 0.0f, 1.0f, yaw, 0.0f, 0.0f, 0.25f, -0.5f, 0);
		EndModelPreview();
		ASSERT_EQ(PreviewRenders.size(), 1u);
		const float(&m)[4][4] = PreviewRenders[0].matrix.m;
		const float px = 1.5f;
		const float py = -0.5f;
		EXPECT_NEAR(px * m[0][0] + py * m[1][0] + m[3][0], 16.25f, 1e-4f);
		EXPECT_NEAR(px * m[0][1] + py * m[1][1] + m[3][1], 15.5f, 1e-4f);
	}
	// Without the mounting point the origin stays there.
	chassis.Slots[45] = CModelSlot{AbsentSlot, 0, 0, 0, 0};
	PreviewRenders.clear();
	(void)DrawModelPreview(models, rect, 2.0f, 0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.25f, -0.5f, 0);
	EndModelPreview();
	ASSERT_EQ(PreviewRenders.size(), 1u);
	EXPECT_FLOAT_EQ(PreviewRenders[0].x, 16.25f);
	EXPECT_FLOAT_EQ(PreviewRenders[0].y, 15.5f);
	CurrentView.CurrentCamera = CCamera();
}
} // namespace
