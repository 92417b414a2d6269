// Stored pictures of the GUI drawing tests: binary PPM files of the test frame, compared within 2 per channel; and the
// fixture that draws the sample GUI data headless through the OpenGL driver.
#pragma once

#include "ScreenDrawing.h"
#include "base/FileSystemFixture.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Writes @p pixels (red in bits 0-7, @p width x @p height) as a binary PPM; false when it cannot be written. */
bool WriteGuiPicture(const std::string& path, const std::vector<u32>& pixels, i32 width, i32 height);
/** Reads a binary PPM of exactly @p width x @p height into @p pixels; false when missing or of another size. */
bool ReadGuiPicture(const std::string& path, std::vector<u32>& pixels, i32 width, i32 height);
/** True when every channel of the two colours differs by 2 at most. */
bool WithinTwo(u32 pixel, u32 colour);
/**
 * Compares @p pixels with the stored picture @p name under the tests' data folder (rewriting it first when the
 * environment has ORVALE_WRITE_PICTURES); "" when they match within 2, else what differs.
 */
std::string CompareWithStoredPicture(const std::string& name, const std::vector<u32>& pixels, i32 width, i32 height);

class CDataSet;

/** Size of the drawing tests' frame, in pixels. */
constexpr i32 GuiFrameWidth = 128;
constexpr i32 GuiFrameHeight = 96;

/**
 * The sample textures and GUI data built into the test folder, a 640 x 480 main window and the OpenGL driver on a
 * frame of GuiFrameWidth x GuiFrameHeight, with the GUI data loaded for a 640 x 480 screen.
 */
class CGuiDrawFixture : public CFileSystemFixture, protected CScreenDrawing
{
protected:
	void SetUp() override;
	void TearDown() override;
	/** Adds a test's own files to the data set before it is built. */
	virtual void AddSamples(CDataSet&) {}
};
