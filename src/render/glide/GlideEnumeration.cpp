/*
 * Lists Glide boards as render devices by running the library briefly: load, check the needed
 * calls, initialise, query, shut down, unload. Each board's resolution records are filtered and
 * matched by code against a fixed table, and the matches become its modes.
 */
#include "render/glide/GlideEnumeration.h"

#include "render/glide/GlideDriver.h"

#include <string>
#include <vector>

namespace
{
struct CGlideModeRow
{
	i32 Width;
	i32 Height;
	u32 Code;
};
constexpr CGlideModeRow GlideModeTable[] = {
	{640, 480, 7}, {800, 600, 8}, {1024, 768, 12}, {1280, 1024, 13}, {1600, 1200, 14}};
constexpr u32 DefaultGlideModeCode = 7;
} // namespace

void EnumerateGlide(WindowHandle)
{
	if (LoadGlideLibrary("glide3x.dll") == 0)
	{
		return;
	}
	if (grGlideInit == nullptr || grGet == nullptr || grQueryResolutions == nullptr || grGlideShutdown == nullptr)
	{
		FreeGlideLibrary();
		return;
	}
	grGlideInit();
	// Stays 0, so that no board is visited, if the query writes nothing.
	i32 boards = 0;
	(void)grGet(GR_NUM_BOARDS, 4, &boards);
	for (i32 board = 0; board < boards && board < 16; ++board)
	{
		CGlideRenderDevice* device = new CGlideRenderDevice();
		device->Kind = eDeviceGlide;
		device->Name = CCountedString(("Glide " + std::to_string(board)).c_str());
		device->GlideVersion = 3;
		const GrResolution query = {GR_QUERY_ANY, 0, 2, 1};
		const i32 bytes = grQueryResolutions(&query, nullptr);
		// The first query, without a buffer, returns a size in bytes; zero, negative or above
		// 65,536 counts as no records.
		const i32 count = bytes > 0 && bytes <= 0x10000 ? bytes / static_cast<i32>(sizeof(GrResolution)) : 0;
		std::vector<GrResolution> records(static_cast<std::size_t>(count), GrResolution{});
		if (count > 0)
		{
			(void)grQueryResolutions(&query, records.data());
		}
		for (const GrResolution& record : records)
		{
			if (record.numColorBuffers < 2 || record.numAuxBuffers < 1 || record.refresh != 0)
			{
				continue;
			}
			for (const CGlideModeRow& row : GlideModeTable)
			{
				if (row.Code != record.resolution)
				{
					continue;
				}
				CGlideDisplayMode* mode = new CGlideDisplayMode(row.Width, row.Height, row.Code);
				device->AppendMode(mode);
				if (row.Code == DefaultGlideModeCode)
				{
					device->SetSelectedMode(mode);
				}
			}
		}
		// Modes is non-null only after a matching record was appended; a board without one is
		// released instead of listed.
		if (device->Modes != nullptr)
		{
			AppendRenderDevice(device);
		}
		else
		{
			device->Release();
		}
	}
	grGlideShutdown();
	FreeGlideLibrary();
}
