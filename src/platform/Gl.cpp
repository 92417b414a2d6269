#include "platform/Gl.h"

#include "platform/WindowSdl.h"

#include <dlfcn.h>
#include <type_traits>

#include <SDL.h>

#define ORVALE_GL_DEFINE(name, result, params) result(*name) params = nullptr;
ORVALE_GL_FUNCTIONS(ORVALE_GL_DEFINE)
#undef ORVALE_GL_DEFINE

#define ORVALE_GL_ENTRY(name, result, params) {#name, reinterpret_cast<void**>(&name)},
const CGlEntryPoint GlEntryPoints[] = {ORVALE_GL_FUNCTIONS(ORVALE_GL_ENTRY)};
#undef ORVALE_GL_ENTRY
const i32 GlEntryPointCount = sizeof(GlEntryPoints) / sizeof(GlEntryPoints[0]);

/**
 * The picture of a window that was resized after its context was made: the program goes on drawing at the size it
 * chose into a frame of that size, which each swap stretches over the whole window. The pointer's places are
 * fractions of the window (platform/Input.h), so the cursor drawn in the picture stays under the pointer.
 */
struct CScaledFrame
{
	GLuint frame = 0;
	GLuint colour = 0;
	GLuint depth = 0;
};

class CGlContext
{
public:
	SDL_GLContext sdl = nullptr;
	WindowHandle window = nullptr;
	/** The drawable's size when the context was made: the size the program draws at. */
	i32 width = 0;
	i32 height = 0;
	CScaledFrame scaled;
};

namespace
{
// The pixel formats the layer offers: what an SDL OpenGL window can be asked for. All are drawn by the system's
// OpenGL driver, so none is reported as a generic (unaccelerated) format.
struct CFormat
{
	u8 colorBits;
	u8 red, green, blue, alpha;
	u8 depth, stencil;
};
constexpr CFormat Formats[] = {
	{16, 5, 6, 5, 0, 16, 0},
	{24, 8, 8, 8, 0, 24, 0},
	{32, 8, 8, 8, 8, 24, 8},
};
constexpr i32 FormatCount = sizeof(Formats) / sizeof(Formats[0]);

WindowHandle CurrentWindow = nullptr;
GlContext CurrentContext = nullptr;

void Describe(const CFormat& f, CPixelFormatDescriptor& d)
{
	d = CPixelFormatDescriptor{};
	d.Size = sizeof(CPixelFormatDescriptor);
	d.Version = 1;
	d.Flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
	d.PixelType = PFD_TYPE_RGBA;
	d.ColorBits = f.colorBits;
	d.RedBits = f.red;
	d.GreenBits = f.green;
	d.BlueBits = f.blue;
	d.AlphaBits = f.alpha;
	d.BlueShift = 0;
	d.GreenShift = f.blue;
	d.RedShift = static_cast<u8>(f.blue + f.green);
	d.AlphaShift = static_cast<u8>(f.alpha != 0 ? f.red + f.green + f.blue : 0);
	d.DepthBits = f.depth;
	d.StencilBits = f.stencil;
}

// OpenGL is to be had when SDL can load the system's OpenGL library for its windows.
bool OpenGlAvailable()
{
	static int state = -1;
	if (state < 0)
	{
		state = SDL_GL_LoadLibrary(nullptr) == 0 ? 1 : 0;
		if (state == 1)
		{
			SDL_GL_UnloadLibrary();
		}
	}
	return state == 1;
}

/** The frame-buffer calls of the stretched picture, from the current context's library. */
struct CFrameCalls
{
	void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
	void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
	void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
	void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
	void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
	void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
	GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
	void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;
	GLboolean (*isEnabled)(GLenum) = nullptr;
	void (*enable)(GLenum) = nullptr;
	void (*disable)(GLenum) = nullptr;

	bool Bind()
	{
		const auto get = [](auto& to, const char* name)
		{
			to = reinterpret_cast<std::remove_reference_t<decltype(to)>>(SDL_GL_GetProcAddress(name));
			return to != nullptr;
		};
		return get(genFramebuffers, "glGenFramebuffers") && get(bindFramebuffer, "glBindFramebuffer") &&
			   get(genRenderbuffers, "glGenRenderbuffers") && get(bindRenderbuffer, "glBindRenderbuffer") &&
			   get(renderbufferStorage, "glRenderbufferStorage") &&
			   get(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
			   get(checkFramebufferStatus, "glCheckFramebufferStatus") && get(blitFramebuffer, "glBlitFramebuffer") &&
			   get(isEnabled, "glIsEnabled") && get(enable, "glEnable") && get(disable, "glDisable");
	}
};

constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kReadFramebuffer = 0x8CA8;
constexpr GLenum kDrawFramebuffer = 0x8CA9;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kDepth24Stencil8 = 0x88F0;
constexpr GLenum kColorAttachment0 = 0x8CE0;
constexpr GLenum kDepthStencilAttachment = 0x821A;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kScissorTest = 0x0C11;
constexpr GLbitfield kColorBufferBit = 0x4000;
constexpr GLenum kLinear = 0x2601;

CFrameCalls FrameCalls;

/** Makes the current context draw into a frame of its own size; false (the window's own buffer stays) when the
 * library has no frame buffers. */
bool StartScaledFrame(CGlContext& context)
{
	if (!FrameCalls.Bind())
	{
		return false;
	}
	CScaledFrame& scaled = context.scaled;
	FrameCalls.genRenderbuffers(1, &scaled.colour);
	FrameCalls.bindRenderbuffer(kRenderbuffer, scaled.colour);
	FrameCalls.renderbufferStorage(kRenderbuffer, kRgba8, context.width, context.height);
	FrameCalls.genRenderbuffers(1, &scaled.depth);
	FrameCalls.bindRenderbuffer(kRenderbuffer, scaled.depth);
	FrameCalls.renderbufferStorage(kRenderbuffer, kDepth24Stencil8, context.width, context.height);
	FrameCalls.genFramebuffers(1, &scaled.frame);
	FrameCalls.bindFramebuffer(kFramebuffer, scaled.frame);
	FrameCalls.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, scaled.colour);
	FrameCalls.framebufferRenderbuffer(kFramebuffer, kDepthStencilAttachment, kRenderbuffer, scaled.depth);
	if (FrameCalls.checkFramebufferStatus(kFramebuffer) != kFramebufferComplete)
	{
		FrameCalls.bindFramebuffer(kFramebuffer, 0);
		scaled.frame = 0;
		return false;
	}
	return true;
}

/** Copies the frame buffer @p from's picture of the program's size onto @p to's of @p width x @p height. */
void CopyFrame(const CGlContext& context, GLuint from, GLuint to, i32 width, i32 height)
{
	// The blit obeys the scissor box, which the drawing may have left set.
	const bool scissor = FrameCalls.isEnabled(kScissorTest) != 0;
	if (scissor)
	{
		FrameCalls.disable(kScissorTest);
	}
	FrameCalls.bindFramebuffer(kReadFramebuffer, from);
	FrameCalls.bindFramebuffer(kDrawFramebuffer, to);
	FrameCalls.blitFramebuffer(0, 0, context.width, context.height, 0, 0, width, height, kColorBufferBit, kLinear);
	if (scissor)
	{
		FrameCalls.enable(kScissorTest);
	}
}

} // namespace

GlLibrary GlLoadLibrary(const char* name)
{
	if (name == nullptr)
	{
		return nullptr;
	}
	return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* GlGetProcAddress(GlLibrary library, const char* name)
{
	// Look the name up in the library's own exports: unlike the context's address query, this answers null for a
	// name the library does not have.
	if (library == nullptr || name == nullptr)
	{
		return nullptr;
	}
	return dlsym(library, name);
}

void GlFreeLibrary(GlLibrary library)
{
	if (library != nullptr)
	{
		dlclose(library);
	}
}

void GlClearEntryPoints()
{
	for (i32 i = 0; i < GlEntryPointCount; ++i)
	{
		*GlEntryPoints[i].Address = nullptr;
	}
}

i32 GlDescribePixelFormat(WindowHandle window, i32 index, u32 size, CPixelFormatDescriptor* out)
{
	if (window == nullptr || !OpenGlAvailable() || index < 1 || index > FormatCount)
	{
		return 0;
	}
	if (out != nullptr && size >= sizeof(CPixelFormatDescriptor))
	{
		Describe(Formats[index - 1], *out);
	}
	return FormatCount;
}

i32 GlChoosePixelFormat(WindowHandle window, const CPixelFormatDescriptor* request)
{
	if (window == nullptr || request == nullptr || !OpenGlAvailable())
	{
		return 0;
	}
	const u32 needed = request->Flags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
	for (i32 i = 0; i < FormatCount; ++i)
	{
		CPixelFormatDescriptor d;
		Describe(Formats[i], d);
		if ((d.Flags & needed) == needed && d.PixelType == request->PixelType && d.ColorBits >= request->ColorBits &&
			d.DepthBits >= request->DepthBits)
		{
			return i + 1;
		}
	}
	return 0;
}

i32 GlSetPixelFormat(WindowHandle window, i32 index, const CPixelFormatDescriptor* descriptor)
{
	(void)descriptor;
	if (window == nullptr || index < 1 || index > FormatCount || !OpenGlAvailable())
	{
		return 0;
	}
	const CFormat& f = Formats[index - 1];
	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.red);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.green);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blue);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alpha);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depth);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencil);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
	// The system picks a window's visual when the window is made, so a new format needs a new window.
	return RebuildSdlWindow(window, true) ? 1 : 0;
}

GlContext GlCreateContext(WindowHandle window)
{
	if (window == nullptr || !IsOpenGlWindow(window))
	{
		return nullptr;
	}
	SDL_GLContext sdl = SDL_GL_CreateContext(GetSdlWindow(window));
	if (sdl == nullptr)
	{
		return nullptr;
	}
	// Creating a context makes it current; the caller does that itself.
	SDL_GL_MakeCurrent(CurrentWindow != nullptr ? GetSdlWindow(CurrentWindow) : nullptr,
					   CurrentContext != nullptr ? CurrentContext->sdl : nullptr);
	CGlContext* context = new CGlContext;
	context->sdl = sdl;
	context->window = window;
	SDL_GL_GetDrawableSize(GetSdlWindow(window), &context->width, &context->height);
	return context;
}

i32 GlMakeCurrent(WindowHandle window, GlContext context)
{
	if (context == nullptr)
	{
		SDL_GL_MakeCurrent(nullptr, nullptr);
		CurrentWindow = nullptr;
		CurrentContext = nullptr;
		return 1;
	}
	if (window == nullptr || !IsOpenGlWindow(window))
	{
		return 0;
	}
	if (SDL_GL_MakeCurrent(GetSdlWindow(window), context->sdl) != 0)
	{
		return 0;
	}
	CurrentWindow = window;
	CurrentContext = context;
	return 1;
}

i32 GlDeleteContext(GlContext context)
{
	if (context == nullptr)
	{
		return 0;
	}
	if (context == CurrentContext)
	{
		GlMakeCurrent(nullptr, nullptr);
	}
	SDL_GL_DeleteContext(context->sdl);
	delete context;
	return 1;
}

void GlWindowRebuilt(WindowHandle window)
{
	if (window != nullptr && window == CurrentWindow && CurrentContext != nullptr)
	{
		if (!IsOpenGlWindow(window) || SDL_GL_MakeCurrent(GetSdlWindow(window), CurrentContext->sdl) != 0)
		{
			SDL_GL_MakeCurrent(nullptr, nullptr);
			CurrentWindow = nullptr;
			CurrentContext = nullptr;
		}
	}
}

WindowHandle GlGetCurrentWindow()
{
	return CurrentWindow;
}

i32 GlSwapBuffers(WindowHandle window)
{
	if (window == nullptr || !IsOpenGlWindow(window))
	{
		return 0;
	}
	SDL_Window* sdl = GetSdlWindow(window);
	int width = 0;
	int height = 0;
	SDL_GL_GetDrawableSize(sdl, &width, &height);
	CGlContext* context = CurrentWindow == window ? CurrentContext : nullptr;
	// The window changed size under the program (the desktop resized it): from this frame on the picture is drawn at
	// the program's size and stretched over the window. This one was drawn into the window's buffer at the program's
	// size: copied into the program's frame first, it is shown stretched as the later ones are, not cut.
	if (context != nullptr && context->scaled.frame == 0 && context->width > 0 && context->height > 0 &&
		(width != context->width || height != context->height) && StartScaledFrame(*context))
	{
		CopyFrame(*context, 0, context->scaled.frame, context->width, context->height);
	}
	if (context != nullptr && context->scaled.frame != 0)
	{
		CopyFrame(*context, context->scaled.frame, 0, width, height);
		SDL_GL_SwapWindow(sdl);
		FrameCalls.bindFramebuffer(kFramebuffer, context->scaled.frame);
		return 1;
	}
	SDL_GL_SwapWindow(sdl);
	return 1;
}
