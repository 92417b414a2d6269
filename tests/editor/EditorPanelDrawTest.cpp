// The editor's tab panel drawn offscreen with OpenGL: the pages look different on screen.
#include "EditorFixture.h"
#include "base/TranslationTable.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/TabControl.h"
#include "render/Direct3DFixture.h"

namespace
{
/** The editor fixture as a part of a drawing test: its level, its editor and the sample GUI. */
class CEditorOnScreen : public CEditorFixture
{
public:
	// GoogleTest declares this pure virtual, so the empty body is what lets the class be created
	// as a plain member and not only as a running test.
	void TestBody() override {}
	// Does the work of SetUp, but the owner must call it, since the framework never runs this
	// object as a test. The sample data is added before the rescan and the GUI load that uses it.
	void Start()
	{
		CEditorFixture::SetUp();
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		Rescan();
		ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
		if (!GetTranslationTable())
		{
			CreateTranslationTable();
		}
		WritePalette("RIR_Headquarters\nStartMarker\nMarkMarker\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
	}
	// The windows go first, then the GUI tables and held textures, and the editor's level last.
	void Stop()
	{
		(void)ShutdownWindowManager();
		SetFocusWindow(nullptr, 0);
		EmptyGuiTables();
		ReleaseTextureHoldList();
		CEditorFixture::TearDown();
	}
	CMapEditor* Editor() const { return editor; }
};

class EditorPanelDraw : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		// Switched on before the host loads its GUI data; TearDown puts it back to 0 so later
		// tests don't inherit it.
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 1);
		host.Start();
		GuiScreenWidth = Width;
		GuiScreenHeight = Height;
	}
	void TearDown() override
	{
		host.Stop();
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 0);
		Direct3DFixture::TearDown();
	}
	CFrame Draw()
	{
		ClearFrame(0, 0, 0);
		// Windows are flat layers: without a depth test, a later one covers an earlier one, and
		// blending lets its transparent parts show what lies below.
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawAllWindows();
		return ReadFrame();
	}
	CEditorOnScreen host;
};
} // namespace

TEST_F(EditorPanelDraw, TwoPagesOfThePanelDrawDifferently)
{
	StartOpenGLTest();
	CDialog* panel = new CDialog;
	ASSERT_EQ(panel->Create(0x10000000, CRect{0, 0, Width, Height}, nullptr), 1);
	CTabControl* tabs = new CTabControl;
	ASSERT_EQ(tabs->Create(0x90000000, panel->ToShown(panel->GetClientRect()), panel, 8461, nullptr), 1);
	// The test gives up its own reference but keeps using the pointer, so it must not touch tabs
	// once the panel is closed.
	tabs->Release();
	ASSERT_EQ(host.Editor()->BuildEditorPanel(tabs), 1);
	ASSERT_EQ(tabs->Count(), 7);
	ASSERT_EQ(panel->Run(nullptr, 0, 0, 0), 1);

	const CFrame textures = Draw();
	u32 lit = 0;
	for (const u32 pixel : textures.pixels)
	{
		// The mask drops the top byte, so only colour makes a pixel count as lit.
		lit += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
	}
	EXPECT_GT(lit, static_cast<u32>(Width * Height / 4)) << "the panel covers the frame";

	(void)host.Editor()->OnPanelMessage(panel, -552, 0, 5); // the Generator page
	(void)tabs->SetCurSel(5);
	const CFrame generator = Draw();
	u32 differing = 0;
	// The bound leaves out the last Width pixels of the buffer.
	for (size_t i = 0; i + Width < textures.pixels.size(); ++i)
	{
		differing += (textures.pixels[i] & 0xFFFFFF) != (generator.pixels[i] & 0xFFFFFF) ? 1 : 0;
	}
	EXPECT_GT(differing, 100u) << "the Generator page shows other controls than the Textures page";
	(void)panel->Close(2);
	panel->Release();
}
