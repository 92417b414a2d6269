/** @file
 * OpenGL 1.1 (and the fog coordinate of 1.4, where the library has it), loaded by name at run time, and the
 * pixel-format and context calls around it.
 *
 * The library is opened with `GlLoadLibrary` and each entry point is looked up by its name with `GlGetProcAddress`
 * into the function pointer of the same name below (the pointers are null until bound; `GlEntryPoints` lists them).
 * A name that the library does not export stays null. The pixel-format, context and swap calls stand in for the
 * system's window-GL binding; a window's "device context" is the window handle itself. Main thread only: OpenGL
 * calls go to the context current on the calling thread.
 */
#pragma once

#include "platform/Types.h"
#include "platform/Window.h"

typedef unsigned int GLenum;
typedef unsigned int GLbitfield;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLboolean;
typedef unsigned char GLubyte;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

constexpr GLenum GL_FALSE = 0;
constexpr GLenum GL_TRUE = 1;
constexpr GLenum GL_NO_ERROR = 0;
constexpr GLenum GL_TRIANGLES = 0x0004;
constexpr GLenum GL_TRIANGLE_FAN = 0x0006;
constexpr GLenum GL_NEVER = 0x0200;
constexpr GLenum GL_LESS = 0x0201;
constexpr GLenum GL_LEQUAL = 0x0203;
constexpr GLenum GL_ALWAYS = 0x0207;
constexpr GLenum GL_ZERO = 0;
constexpr GLenum GL_ONE = 1;
constexpr GLenum GL_SRC_ALPHA = 0x0302;
constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr GLenum GL_FOG = 0x0B60;
constexpr GLenum GL_FOG_COLOR = 0x0B66;
constexpr GLenum GL_FOG_START = 0x0B63;
constexpr GLenum GL_FOG_END = 0x0B64;
constexpr GLenum GL_FOG_MODE = 0x0B65;
constexpr GLenum GL_FOG_COORDINATE_SOURCE = 0x8450;
constexpr GLenum GL_FOG_COORDINATE = 0x8451;
constexpr GLenum GL_DEPTH_TEST = 0x0B71;
constexpr GLenum GL_DEPTH_WRITEMASK = 0x0B72;
constexpr GLenum GL_DEPTH_FUNC = 0x0B74;
constexpr GLenum GL_MATRIX_MODE = 0x0BA0;
constexpr GLenum GL_VIEWPORT = 0x0BA2;
constexpr GLenum GL_DITHER = 0x0BD0;
constexpr GLenum GL_BLEND_DST = 0x0BE0;
constexpr GLenum GL_BLEND_SRC = 0x0BE1;
constexpr GLenum GL_BLEND = 0x0BE2;
constexpr GLenum GL_COLOR_MATERIAL = 0x0B57;
constexpr GLenum GL_SHADE_MODEL = 0x0B54;
constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
constexpr GLenum GL_TEXTURE_BINDING_2D = 0x8069;
constexpr GLenum GL_TEXTURE_WIDTH = 0x1000;
constexpr GLenum GL_TEXTURE_HEIGHT = 0x1001;
constexpr GLenum GL_TEXTURE_INTERNAL_FORMAT = 0x1003;
constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;
constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum GL_FLOAT = 0x1406;
constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_PROJECTION = 0x1701;
constexpr GLenum GL_RGB = 0x1907;
constexpr GLenum GL_RGBA = 0x1908;
constexpr GLenum GL_FLAT = 0x1D00;
constexpr GLenum GL_SMOOTH = 0x1D01;
constexpr GLenum GL_VENDOR = 0x1F00;
constexpr GLenum GL_RENDERER = 0x1F01;
constexpr GLenum GL_VERSION = 0x1F02;
constexpr GLenum GL_EXTENSIONS = 0x1F03;
constexpr GLenum GL_MODULATE = 0x2100;
constexpr GLenum GL_TEXTURE_ENV_MODE = 0x2200;
constexpr GLenum GL_TEXTURE_ENV = 0x2300;
constexpr GLenum GL_NEAREST = 0x2600;
constexpr GLenum GL_LINEAR = 0x2601;
constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
constexpr GLenum GL_CLAMP = 0x2900;
constexpr GLenum GL_REPEAT = 0x2901;
constexpr GLenum GL_VERTEX_ARRAY = 0x8074;
constexpr GLenum GL_COLOR_ARRAY = 0x8076;
constexpr GLenum GL_TEXTURE_COORD_ARRAY = 0x8078;
constexpr GLenum GL_FOG_COORDINATE_ARRAY = 0x8457;
constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

/**
 * The OpenGL entry points the program binds: X (name, result type, parameter list). The first group is what the
 * render driver draws with; the second serves diagnostics and tests.
 */
#define ORVALE_GL_FUNCTIONS(X)                                                                                         \
	X(glGetString, const GLubyte*, (GLenum name))                                                                      \
	X(glBegin, void, (GLenum mode))                                                                                    \
	X(glBindTexture, void, (GLenum target, GLuint texture))                                                            \
	X(glBlendFunc, void, (GLenum sfactor, GLenum dfactor))                                                             \
	X(glClear, void, (GLbitfield mask))                                                                                \
	X(glClearColor, void, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha))                               \
	X(glClearDepth, void, (GLclampd depth))                                                                            \
	X(glColor3f, void, (GLfloat red, GLfloat green, GLfloat blue))                                                     \
	X(glColor3fv, void, (const GLfloat* v))                                                                            \
	X(glColor4f, void, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                      \
	X(glColor4fv, void, (const GLfloat* v))                                                                            \
	X(glDeleteTextures, void, (GLsizei n, const GLuint* textures))                                                     \
	X(glDepthFunc, void, (GLenum func))                                                                                \
	X(glDepthMask, void, (GLboolean flag))                                                                             \
	X(glDisable, void, (GLenum cap))                                                                                   \
	X(glEnable, void, (GLenum cap))                                                                                    \
	X(glEnd, void, ())                                                                                                 \
	X(glFinish, void, ())                                                                                              \
	X(glFogfv, void, (GLenum pname, const GLfloat* params))                                                            \
	X(glFogCoordf, void, (GLfloat coord))                                                                              \
	X(glGenTextures, void, (GLsizei n, GLuint * textures))                                                             \
	X(glLoadIdentity, void, ())                                                                                        \
	X(glMatrixMode, void, (GLenum mode))                                                                               \
	X(glOrtho, void, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar))    \
	X(glReadPixels, void,                                                                                              \
	  (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid * pixels))                  \
	X(glShadeModel, void, (GLenum mode))                                                                               \
	X(glTexCoord2f, void, (GLfloat s, GLfloat t))                                                                      \
	X(glTexCoord2fv, void, (const GLfloat* v))                                                                         \
	X(glTexEnvf, void, (GLenum target, GLenum pname, GLfloat param))                                                   \
	X(glTexImage2D, void,                                                                                              \
	  (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
	   GLenum type, const GLvoid* pixels))                                                                             \
	X(glTexParameterf, void, (GLenum target, GLenum pname, GLfloat param))                                             \
	X(glVertex3f, void, (GLfloat x, GLfloat y, GLfloat z))                                                             \
	X(glVertex3fv, void, (const GLfloat* v))                                                                           \
	X(glEnableClientState, void, (GLenum array))                                                                       \
	X(glDisableClientState, void, (GLenum array))                                                                      \
	X(glVertexPointer, void, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer))                         \
	X(glColorPointer, void, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer))                          \
	X(glTexCoordPointer, void, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer))                       \
	X(glFogCoordPointer, void, (GLenum type, GLsizei stride, const GLvoid* pointer))                                   \
	X(glDrawArrays, void, (GLenum mode, GLint first, GLsizei count))                                                   \
	X(glFlush, void, ())                                                                                               \
	X(glGetBooleanv, void, (GLenum pname, GLboolean * params))                                                         \
	X(glGetError, GLenum, ())                                                                                          \
	X(glGetFloatv, void, (GLenum pname, GLfloat * params))                                                             \
	X(glGetIntegerv, void, (GLenum pname, GLint * params))                                                             \
	X(glGetTexEnviv, void, (GLenum target, GLenum pname, GLint * params))                                              \
	X(glGetTexImage, void, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid * pixels))                  \
	X(glGetTexLevelParameteriv, void, (GLenum target, GLint level, GLenum pname, GLint * params))                      \
	X(glGetTexParameteriv, void, (GLenum target, GLenum pname, GLint * params))                                        \
	X(glIsEnabled, GLboolean, (GLenum cap))                                                                            \
	X(glIsTexture, GLboolean, (GLuint texture))                                                                        \
	X(glPixelStorei, void, (GLenum pname, GLint param))                                                                \
	X(glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height))

#define ORVALE_GL_DECLARE(name, result, params) extern result(*name) params;
ORVALE_GL_FUNCTIONS(ORVALE_GL_DECLARE)
#undef ORVALE_GL_DECLARE

/** One bindable entry point: its exported name and the function pointer that receives it. */
struct CGlEntryPoint
{
	const char* Name;
	void** Address;
};

/** Every entry point of `ORVALE_GL_FUNCTIONS`, in that order. */
extern const CGlEntryPoint GlEntryPoints[];
/** Number of entries of `GlEntryPoints`. */
extern const i32 GlEntryPointCount;

/** Handle of a loaded OpenGL library. */
typedef void* GlLibrary;

/**
 * Opens the OpenGL library of that file name ("libGL.so.1"); null when it cannot be loaded. Each successful call
 * must be matched by `GlFreeLibrary`.
 */
[[nodiscard]] GlLibrary GlLoadLibrary(const char* name);
/** The address of an exported entry point, or null when the library has no such name. */
[[nodiscard]] void* GlGetProcAddress(GlLibrary library, const char* name);
/** Closes a library opened by `GlLoadLibrary`; null is allowed. */
void GlFreeLibrary(GlLibrary library);
/** Sets every function pointer of `GlEntryPoints` to null. */
void GlClearEntryPoints();

/** Pixel-format flags. */
constexpr u32 PFD_DOUBLEBUFFER = 0x1;
constexpr u32 PFD_DRAW_TO_WINDOW = 0x4;
constexpr u32 PFD_SUPPORT_OPENGL = 0x20;
constexpr u32 PFD_GENERIC_FORMAT = 0x40;
constexpr u32 PFD_NEED_PALETTE = 0x100;
constexpr u32 PFD_GENERIC_ACCELERATED = 0x1000;
/** Pixel types. */
constexpr u8 PFD_TYPE_RGBA = 0;
constexpr u8 PFD_TYPE_COLORINDEX = 1;

/** The 40-byte description of a pixel format. */
struct CPixelFormatDescriptor
{
	u16 Size;
	u16 Version;
	u32 Flags;
	u8 PixelType;
	u8 ColorBits;
	u8 RedBits, RedShift;
	u8 GreenBits, GreenShift;
	u8 BlueBits, BlueShift;
	u8 AlphaBits, AlphaShift;
	u8 AccumBits, AccumRedBits, AccumGreenBits, AccumBlueBits, AccumAlphaBits;
	u8 DepthBits;
	u8 StencilBits;
	u8 AuxBuffers;
	u8 LayerType;
	u8 Reserved;
	u32 LayerMask;
	u32 VisibleMask;
	u32 DamageMask;
};
static_assert(sizeof(CPixelFormatDescriptor) == 40, "a pixel-format descriptor is 40 bytes");

/**
 * Describes pixel format @p index (1-based) of the window's display into @p out (when non-null and @p size is at
 * least 40). Returns the number of pixel formats, or 0 when @p index is out of range or no OpenGL is to be had.
 */
i32 GlDescribePixelFormat(WindowHandle window, i32 index, u32 size, CPixelFormatDescriptor* out);
/** The 1-based index of the pixel format that best matches the request, or 0 when none does. */
[[nodiscard]] i32 GlChoosePixelFormat(WindowHandle window, const CPixelFormatDescriptor* request);
/** Gives the window the pixel format (the window is rebuilt for it); non-zero on success. */
[[nodiscard]] i32 GlSetPixelFormat(WindowHandle window, i32 index, const CPixelFormatDescriptor* descriptor);

class CGlContext;
/** Handle of an OpenGL rendering context. */
typedef CGlContext* GlContext;

/** Creates a rendering context for the window, which must have a pixel format; null on failure. */
[[nodiscard]] GlContext GlCreateContext(WindowHandle window);
/** Makes the context current on the calling thread for the window; (null, null) releases it. Non-zero on success. */
i32 GlMakeCurrent(WindowHandle window, GlContext context);
/** Deletes a context (released first when current); null is allowed. Non-zero on success. */
i32 GlDeleteContext(GlContext context);
/** The window whose context is current on the calling thread, or null. */
[[nodiscard]] WindowHandle GlGetCurrentWindow();
/** Shows the back buffer of the window; non-zero on success. */
i32 GlSwapBuffers(WindowHandle window);
