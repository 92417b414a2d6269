#include "platform/GlBatch.h"

#include "platform/Gl.h"

namespace
{
constexpr GLsizei Stride = sizeof(CGlVertex);

// The client arrays a flush draws from, all interleaved in the batch's vertices. They stay on and pointed there: no
// other drawing in the context reads arrays, and switching them per draw makes Mesa validate its vertex state anew.
void EnableArrays(const CGlVertex* first, bool fog)
{
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_COLOR_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(3, GL_FLOAT, Stride, &first->x);
	glColorPointer(4, GL_FLOAT, Stride, &first->r);
	glTexCoordPointer(2, GL_FLOAT, Stride, &first->u);
	if (fog)
	{
		glEnableClientState(GL_FOG_COORDINATE_ARRAY);
		glFogCoordPointer(GL_FLOAT, Stride, &first->fog);
	}
}

} // namespace

void GlUseFogCoordinates()
{
	const GLfloat linear = static_cast<GLfloat>(GL_LINEAR);
	const GLfloat start = 0.0f;
	const GLfloat end = 1.0f;
	const GLfloat source = static_cast<GLfloat>(GL_FOG_COORDINATE);
	glFogfv(GL_FOG_MODE, &linear);
	glFogfv(GL_FOG_START, &start);
	glFogfv(GL_FOG_END, &end);
	glFogfv(GL_FOG_COORDINATE_SOURCE, &source);
}

void GlBindTextureWith(u32 name, u32 minFilter, u32 magFilter, u32 wrapS, u32 wrapT)
{
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, name);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minFilter));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(magFilter));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(wrapS));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(wrapT));
}

void CGlBatch::Add(const CGlVertex& vertex)
{
	if (immediate)
	{
		EmitImmediate(vertex);
		return;
	}
	vertices[count++] = vertex;
	if (count == Capacity)
	{
		Flush();
	}
}

void CGlBatch::EmitImmediate(const CGlVertex& vertex)
{
	// The triangle's first vertex opens it and its third closes it, as the vertices arrive.
	if (count == 0)
	{
		glBegin(GL_TRIANGLES);
	}
	if (glFogCoordf != nullptr)
	{
		glFogCoordf(vertex.fog);
	}
	glTexCoord2fv(&vertex.u);
	glColor4fv(&vertex.r);
	glVertex3fv(&vertex.x);
	if (++count == 3)
	{
		glEnd();
		count = 0;
	}
}

void CGlBatch::Flush()
{
	// Immediate mode has drawn its triangles already.
	if (immediate || count < 3)
	{
		return;
	}
	const i32 whole = count - count % 3;
	if (!arraysOn)
	{
		EnableArrays(vertices, glFogCoordPointer != nullptr);
		arraysOn = true;
	}
	glDrawArrays(GL_TRIANGLES, 0, whole);
	++drawCount;
	// The vertices of a triangle not yet complete stay for the next flush.
	for (i32 i = whole; i < count; ++i)
	{
		vertices[i - whole] = vertices[i];
	}
	count -= whole;
}

void CGlBatch::Discard()
{
	count = 0;
	arraysOn = false;
}

void CGlBatch::ChooseMode()
{
	const bool arrays = glEnableClientState != nullptr && glDisableClientState != nullptr &&
						glVertexPointer != nullptr && glColorPointer != nullptr && glTexCoordPointer != nullptr &&
						glDrawArrays != nullptr && (glFogCoordf == nullptr || glFogCoordPointer != nullptr);
	SetImmediate(!arrays);
}

void CGlBatch::SetImmediate(bool on)
{
	if (on != immediate)
	{
		Flush();
		count = 0;
		immediate = on;
	}
}
