// A dialog built from a template, drawn headless through the OpenGL driver and read back against a stored picture,
// and the same frame from the Direct3D driver within 2 per channel.

#include "GuiPictures.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"
#include "gui/WindowManager.h"
#include "platform/DialogTemplate.h"
#include "render/Direct3DFixture.h"

#include <gtest/gtest.h>

namespace
{
/** Loads the sample GUI data over a file system of its own, which is gone again when Load returns. */
class SampleGuiLoader : public CFileSystemFixture
{
public:
	void TestBody() override {}
	i32 Load(i32 screenWidth, i32 screenHeight)
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		BuildDefault();
		const i32 loaded = LoadGuiDataFile(SampleGuiDataName, screenWidth, screenHeight);
		TearDown();
		return loaded;
	}
};

/** The options dialog of the test: a title text, a wrapped text and two push buttons, in dialog units. */
CDialogTemplate OptionsTemplate()
{
	CDialogTemplate dialogTemplate;
	dialogTemplate.style = 0x10000001; // visible, pixel units
	dialogTemplate.x = 12;
	dialogTemplate.y = 8;
	dialogTemplate.cx = 104;
	dialogTemplate.cy = 74;
	CDialogItemTemplate text;
	text.style = 0x10000001; // centred
	text.x = 0;
	text.y = 2;
	text.cx = 64;
	text.cy = 20;
	text.id = 10;
	text.classId = eControlClassStatic;
	text.text.text = "Play on?";
	CDialogItemTemplate yes;
	yes.style = 0x10000001;
	yes.x = 6;
	yes.y = 26;
	yes.cx = 30;
	yes.cy = 13;
	yes.id = 6;
	yes.classId = eControlClassButton;
	yes.text.text = "&Yes";
	CDialogItemTemplate no = yes;
	no.style = 0x10000000;
	no.x = 38;
	no.id = 7;
	no.text.text = "&No";
	dialogTemplate.items = {text, yes, no};
	return dialogTemplate;
}

class GuiOnDrivers : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		// Textures at 8 bits a channel, as OpenGL keeps them (4-4-4-4 would be off by more than the tolerance).
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 1);
		SampleGuiLoader loader;
		ASSERT_EQ(loader.Load(640, 480), 1);
		GuiScreenWidth = Width;
		GuiScreenHeight = Height;
	}
	void TearDown() override
	{
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 0);
		Direct3DFixture::TearDown();
	}

	static void DrawGui()
	{
		ClearFrame(64, 64, 64);
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawAllWindows();
	}
};

TEST_F(GuiOnDrivers, TemplateDialogMatchesTheStoredPictureAndDirect3D)
{
	CDialog* dialog = new CDialog;
	// Template units are look table 4's 12 pixels in eighths: 1.5 pixels each.
	ASSERT_EQ(dialog->CreateFromTemplate(OptionsTemplate(), nullptr), 1);
	ASSERT_EQ(dialog->Run(nullptr, 0, 1, 0), 1);
	dialog->Release();
	ASSERT_EQ(dialog->controls.Count(), 3);

	StartOpenGLTest();
	DrawGui();
	const CFrame openGl = ReadFrame();
	// The last row of an OpenGL read-back is empty: compare the rows above it.
	std::vector<u32> rows(openGl.pixels.begin(), openGl.pixels.end() - Width);
	for (u32& pixel : rows)
	{
		pixel &= 0xFFFFFF;
	}
	EXPECT_EQ(CompareWithStoredPicture("TemplateDialog.ppm", rows, Width, Height - 1), "");
	// The button look's edge beside its caption, inside the dialog's frame.
	const CWindow* yes = dialog->GetChild(1);
	EXPECT_TRUE(WithinTwo(openGl.At(yes->rect.left, (yes->rect.top + yes->rect.bottom) / 2), 0xE0E0E0u));

	if (!StartDirect3DTest())
	{
		GTEST_SKIP() << "no Direct3D device";
	}
	// Direct3D puts pixel centres on whole coordinates: its start moves the windows' screen quads by half a pixel.
	AdjustXYLeft = WindowOffsetOf(eDeviceDirect3D);
	AdjustXYRight = WindowOffsetOf(eDeviceDirect3D);
	EXPECT_FLOAT_EQ(AdjustXYLeft, -0.5f);
	DrawGui();
	AdjustXYLeft = 0.0f;
	AdjustXYRight = 0.0f;
	const CFrame direct3D = ReadFrame();
	EXPECT_EQ(CompareFrames(openGl, direct3D, 2), "");
}
} // namespace
