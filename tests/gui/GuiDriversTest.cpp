// A dialog built from a template, drawn headless through the OpenGL driver and read back against a stored picture,
// and the same frame from the Direct3D driver within 2 per channel; the edges of a framed button and a text line on
// all three drivers.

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

#include <algorithm>
#include <cstdlib>
#include <vector>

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

/** Where a frame changes colour: the columns along one row and the rows along one column that differ from their
 * predecessor by more than a channel step no driver's rounding reaches, and the box of such changes over a text. */
struct CEdgeLayout
{
	std::vector<i32> columns;
	std::vector<i32> rows;
	i32 inkLeft = 0;
	i32 inkTop = 0;
	i32 inkRight = 0;
	i32 inkBottom = 0;
};

bool Step(u32 a, u32 b)
{
	for (u32 shift = 0; shift < 24; shift += 8)
	{
		if (std::abs(static_cast<i32>((a >> shift) & 0xFF) - static_cast<i32>((b >> shift) & 0xFF)) > 40)
		{
			return true;
		}
	}
	return false;
}

/** The edges on row @p y and column @p x across the frame, and the box of the edges inside @p text. */
CEdgeLayout EdgesOf(const CFrame& frame, i32 x, i32 y, const CRect& text)
{
	CEdgeLayout layout;
	for (i32 column = 1; column < frame.width; ++column)
	{
		if (Step(frame.At(column - 1, y), frame.At(column, y)))
		{
			layout.columns.push_back(column);
		}
	}
	// The last row of an OpenGL read-back is empty.
	for (i32 row = 1; row < frame.height - 1; ++row)
	{
		if (Step(frame.At(x, row - 1), frame.At(x, row)))
		{
			layout.rows.push_back(row);
		}
	}
	layout.inkLeft = text.right;
	layout.inkTop = text.bottom;
	for (i32 row = text.top; row < text.bottom; ++row)
	{
		for (i32 column = text.left + 1; column < text.right; ++column)
		{
			if (Step(frame.At(column - 1, row), frame.At(column, row)))
			{
				layout.inkLeft = std::min(layout.inkLeft, column);
				layout.inkRight = std::max(layout.inkRight, column);
				layout.inkTop = std::min(layout.inkTop, row);
				layout.inkBottom = std::max(layout.inkBottom, row);
			}
		}
	}
	return layout;
}

std::string Describe(const CEdgeLayout& layout)
{
	std::string text = "columns";
	for (const i32 column : layout.columns)
	{
		text += " " + std::to_string(column);
	}
	text += "; rows";
	for (const i32 row : layout.rows)
	{
		text += " " + std::to_string(row);
	}
	text += "; text " + std::to_string(layout.inkLeft) + "," + std::to_string(layout.inkTop) + " to " +
			std::to_string(layout.inkRight) + "," + std::to_string(layout.inkBottom);
	return text;
}

// A framed button and a line of text must land on the same pixels whichever driver draws them: each back end's start
// offset for the windows' screen quads is what lines its pixel centres up with the others'.
TEST_F(GuiOnDrivers, ButtonFrameAndTextLandOnTheSamePixelsOnEveryDriver)
{
	CDialog* dialog = new CDialog;
	ASSERT_EQ(dialog->CreateFromTemplate(OptionsTemplate(), nullptr), 1);
	ASSERT_EQ(dialog->Run(nullptr, 0, 1, 0), 1);
	dialog->Release();
	ASSERT_EQ(dialog->controls.Count(), 3);
	const CWindow* text = dialog->GetChild(0);
	const CWindow* yes = dialog->GetChild(1);
	// A row through the button's frame above its caption and a column through the button's left bevel and the text.
	const i32 row = yes->rect.top + 2;
	const i32 column = yes->rect.left + 2;

	struct CDriverCase
	{
		const char* name;
		i32 kind;
	};
	const CDriverCase drivers[] = {{"OpenGL", eDeviceOpenGL}, {"Direct3D", eDeviceDirect3D}, {"Glide", eDeviceGlide}};
	std::vector<std::string> layouts;
	for (const CDriverCase& driver : drivers)
	{
		if (driver.kind == eDeviceOpenGL)
		{
			StartOpenGLTest();
		}
		else if ((driver.kind == eDeviceDirect3D ? StartDirect3DTest() : StartGlideTest()) == 0)
		{
			ADD_FAILURE() << driver.name << " did not start";
			continue;
		}
		AdjustXYLeft = AdjustXYRight = WindowOffsetOf(driver.kind);
		DrawGui();
		AdjustXYLeft = AdjustXYRight = 0.0f;
		const CFrame frame = ReadFrame();
		(void)CRenderDriver::EndFrame(0);
		const CEdgeLayout layout = EdgesOf(frame, column, row, text->rect);
		// The frame must show the dialog: its edges, the button's and the caption's.
		EXPECT_GE(layout.columns.size(), 4u) << driver.name;
		EXPECT_GE(layout.rows.size(), 4u) << driver.name;
		EXPECT_LT(layout.inkLeft, layout.inkRight) << driver.name;
		layouts.push_back(Describe(layout));
	}
	StopDriver();
	ASSERT_EQ(layouts.size(), 3u);
	EXPECT_EQ(layouts[1], layouts[0]) << "Direct3D against OpenGL";
	EXPECT_EQ(layouts[2], layouts[0]) << "Glide against OpenGL";
}
} // namespace
