// A dialog of pictures built from a template, drawn headless through the OpenGL driver and read back against a
// stored picture: a texture from its file, the fallback texture of a missing file, and a hidden picture.

#include "GuiPictures.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"
#include "gui/WindowManager.h"
#include "gui/controls/TexControl.h"
#include "platform/DialogTemplate.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
class PictureDrawing : public CGuiDrawFixture
{
};

/** A picture item placed in screen pixels (WS_POPUP), showing the whole texture. */
CDialogItemTemplate PictureItem(i16 x, i16 y, u32 style, u32 id, const char* name)
{
	CDialogItemTemplate item;
	item.className = "Tex";
	item.style = 0x80000000 | style;
	item.exStyle = 0x0000FFFF;
	item.x = x;
	item.y = y;
	item.cx = 40;
	item.cy = 40;
	item.id = id;
	item.text.text = name;
	return item;
}

TEST_F(PictureDrawing, PictureDialogMatchesTheStoredPicture)
{
	CDialogTemplate dialogTemplate;
	dialogTemplate.style = 0x10000001; // visible, pixel units
	dialogTemplate.x = 2;
	dialogTemplate.y = 2;
	dialogTemplate.cx = 110;
	dialogTemplate.cy = 80;
	constexpr u32 Visible = 0x10000000;
	constexpr u32 Unfiltered = 0x00080000;
	dialogTemplate.items = {PictureItem(14, 16, Visible, 1, "Textures\\Hp.tex"),
							PictureItem(66, 16, Visible | Unfiltered, 2, "Nowhere"),
							PictureItem(14, 58, 0, 3, "Legend")};
	CDialog* dialog = new CDialog;
	ASSERT_EQ(dialog->CreateFromTemplate(dialogTemplate, nullptr), 1);
	ASSERT_EQ(dialog->Run(nullptr, 0, 0, 0), 1);
	dialog->Release();
	ASSERT_EQ(dialog->controls.Count(), 3);
	const std::vector<u32> pixels = Draw();

	EXPECT_EQ(CompareWithStoredPicture("PictureDialog.ppm", pixels, GuiFrameWidth, GuiFrameHeight), "");
	// The green square inside its black edge, stretched over the control.
	EXPECT_TRUE(WithinTwo(At(pixels, 34, 36), 0x00FF00u));
	// The fallback's magenta and black checks.
	i32 magenta = 0;
	i32 black = 0;
	for (i32 y = 17; y < 55; ++y)
	{
		for (i32 x = 67; x < 105; ++x)
		{
			magenta += WithinTwo(At(pixels, x, y), 0xFF00FFu);
			black += WithinTwo(At(pixels, x, y), 0x000000u);
		}
	}
	EXPECT_GT(magenta, 200);
	EXPECT_GT(black, 200);
	// The hidden picture leaves the dialog's fill.
	const CWindow* hidden = dialog->GetControl(3);
	ASSERT_NE(hidden, nullptr);
	EXPECT_EQ(At(pixels, 30, 72), At(pixels, 62, 72));
}
} // namespace
