/** @file
 * The three render drivers of the drawing benchmarks, started on one off-screen window: OpenGL, Direct3D (our
 * DirectDraw/Direct3D layer) and Glide (our Glide library from the build's bin folder), each at the given size.
 */
#pragma once

#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "platform/glide/GlideLoader.h"
#include "render/RenderDriver.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/glide/GlideDriver.h"
#include "render/opengl/OpenGLDriver.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

enum EBenchDriver
{
	eBenchOpenGL = 0,
	eBenchDirect3D = 1,
	eBenchGlide = 2,
};
inline constexpr const char* BenchDriverNames[] = {"OpenGL", "Direct3D", "Glide"};

/** The benchmark's window and the driver running on it (-1: none). */
struct CBenchDrivers
{
	WindowHandle window = nullptr;
	i32 running = -1;
	i32 width = 0, height = 0;

	/** Unloads the resident images and stops the running driver. */
	void Stop()
	{
		while (ResidentImages.count > 0)
		{
			UnloadTexture(ResidentImages[ResidentImages.count - 1]);
		}
		if (running == eBenchOpenGL)
		{
			StopOpenGL();
		}
		else if (running == eBenchDirect3D)
		{
			StopDirect3D();
		}
		else if (running == eBenchGlide)
		{
			StopGlide();
		}
		running = -1;
	}

	/** Makes @p driver the running one at @p w x @p h (stopping the other); false when it cannot start. */
	bool Use(i32 driver, i32 w, i32 h)
	{
		if (window == nullptr)
		{
			// Without a display of its own the benchmark draws off screen; the Direct3D driver's settings go to a
			// registry of the benchmark's own.
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			const std::string folder = (std::filesystem::temp_directory_path() / "orvale_render_bench").string();
			std::filesystem::create_directories(folder);
			setenv("ORVALE_USER_REGISTRY", (folder + "/user.reg").c_str(), 0);
			setenv("ORVALE_MACHINE_REGISTRY", (folder + "/machine.reg").c_str(), 0);
			RegistrySetPaths(nullptr, nullptr);
			window = CreateMainWindow("Render benchmark", 640, 480);
			if (window == nullptr)
			{
				return false;
			}
			AllocateRenderBuffers();
		}
		if (running == driver && width == w && height == h)
		{
			return true;
		}
		Stop();
		// The engine's textures and terrain walk, as its start of a driver installs them.
		InstallRenderServices();
		width = w;
		height = h;
		bool started = false;
		switch (driver)
		{
		case eBenchOpenGL:
			started = StartOpenGLContext(OpenGLLibraryName, window, 0, w, h, 32, 3) != 0;
			break;
		case eBenchDirect3D:
			started = StartDirect3DBench();
			break;
		default:
			started = StartGlideBench();
			break;
		}
		running = started ? driver : -1;
		return started;
	}

	/** Stops the driver and closes the window. */
	void Close()
	{
		Stop();
		if (window != nullptr)
		{
			FreeRenderBuffers();
			DestroyMainWindow(window);
			window = nullptr;
		}
	}

private:
	bool StartDirect3DBench()
	{
		if (EnumerateDirectDraw() == 0 || DirectDrawDrivers == nullptr)
		{
			return false;
		}
		DirectDrawWindow = window;
		for (CDirect3DDeviceInfo* info = DirectDrawDrivers->Devices; info != nullptr; info = info->Next)
		{
			if (info->IsHardware == 0)
			{
				continue;
			}
			CDisplayModeInfo* mode = new CDisplayModeInfo(width, height, 32);
			const i32 started = StartDirect3D(DirectDrawDrivers, info, mode, info->DepthFormats, window, 0);
			mode->Release();
			if (started != 0)
			{
				return true;
			}
			StopDirect3D();
		}
		return false;
	}

	// Our Glide library, from the build's folder of programs (bin beside bench).
	bool StartGlideBench()
	{
		const std::string program = GetModulePath();
		const std::string folder = std::filesystem::path(program).parent_path().parent_path().string() + "/bin";
		SetGlideLibraryFolder(folder);
		DirectDrawWindow = window;
		if (StartGlide("glide3x.dll", window, 0, width, height) != 0)
		{
			return true;
		}
		StopGlide();
		return false;
	}
};

/**
 * Ends the frame and waits until it is drawn: one pixel read back, which no driver can answer before the frame is
 * finished (the Direct3D driver's end of the scene does not wait on its own).
 */
inline void FinishBenchFrame(i32 swap)
{
	CRenderDriver::EndFrame(swap);
	u32 pixel = 0;
	CRenderDriver::ReadScreenRect(0, 0, 0, 0, &pixel);
	benchmark::DoNotOptimize(pixel);
}
