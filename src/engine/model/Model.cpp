/*
 * Turns a model name into a mesh or effect and keeps the table of engine textures. LoadModel opens
 * the binary or text file, or else the default's, and passes the stream to the matching reader.
 * Binary files choose between effect and mesh by a header value, text files by their first line.
 * Either reader deletes a part that fails to load.
 */
#include "engine/model/Model.h"

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "engine/effect/Effect.h"
#include "engine/mesh/Mesh.h"
#include "engine/texture/Texture.h"
#include "platform/Ascii.h"

#include <cstring>
#include <string_view>

namespace
{
/** Opens "Meshes\<name>.msh" (binary) or "Meshes\<name>.aod" (text); @p text tells which one opened. */
bool OpenModelFile(CDataFile& file, const char* name, bool& text)
{
	if (file.OpenFormatted("Meshes", "%s.msh", name) && file.status == 0)
	{
		text = false;
		return true;
	}
	// The same file object serves the second attempt, so it is closed even after opening with a
	// bad status.
	file.Close();
	CCountedString path;
	FormatPath(path, "Meshes", "%s.aod", name);
	if (file.Open(path.Text(), CStream::eModeRead | CStream::eModeText) && file.status == 0)
	{
		text = true;
		return true;
	}
	file.Close();
	return false;
}

/** The tagged header's value of the binary file of @p name: non-zero for an effect. */
u32 BinaryHeaderValue(const char* name)
{
	CCountedString path;
	FormatPath(path, "Meshes", "%s.msh", name);
	CFileInfo info;
	CFileSystem* files = GetFileSystem();
	if (!files || !files->FindFile(path.Text(), &info))
	{
		// Without a file system or an entry the answer is 0, which ReadModelBinary takes as a
		// mesh.
		return 0;
	}
	return info.value;
}

} // namespace

CTexture* EngineTextures[5] = {};

CModelPart* ReadModelText(CStream& stream, const char* name)
{
	const char* line = nullptr;
	ReadTextLine(stream, line);
	// Trailing blanks after the first line's word still mark an effect.
	std::string_view first(line);
	while (!first.empty() && (first.back() == ' ' || first.back() == '\t'))
	{
		first.remove_suffix(1);
	}
	if (EqualsAsciiNoCase(first, "Dynamic"))
	{
		CEffect* effect = new CEffect;
		effect->Name = name;
		if (!ReadEffectFile(*effect, stream))
		{
			delete effect;
			return nullptr;
		}
		return effect;
	}
	CMesh* mesh = new CMesh;
	mesh->Name = name;
	if (!ReadMeshText(*mesh, stream))
	{
		delete mesh;
		return nullptr;
	}
	FinishTextMesh(*mesh);
	return mesh;
}

CModelPart* ReadModelBinary(CStream& stream, u32 headerValue, const char* name)
{
	CModelPart* part = headerValue != 0 ? static_cast<CModelPart*>(new CEffect) : static_cast<CModelPart*>(new CMesh);
	part->Name = name;
	if (!part->LoadBinary(stream))
	{
		delete part;
		return nullptr;
	}
	return part;
}

CModelPart* LoadModel(const char* name)
{
	CDataFile file;
	bool text = false;
	const char* fileName = name;
	if (!OpenModelFile(file, name, text))
	{
		fileName = "XXDEFAULT";
		if (!OpenModelFile(file, fileName, text))
		{
			return nullptr;
		}
	}
	// The header value belongs to the file that opened, but the part gets the requested name even
	// when the default was loaded.
	CModelPart* model = text ? ReadModelText(file, name) : ReadModelBinary(file, BinaryHeaderValue(fileName), name);
	file.Close();
	return model;
}

i32 ReadTextLine(CStream& stream, const char*& line)
{
	// One buffer serves every call and stream, so a line is valid only until the next call.
	static char buffer[TextLineSize + 1];
	buffer[0] = 0;
	line = buffer;
	if (stream.status != 0)
	{
		return 0;
	}
	stream.ReadLine(buffer, TextLineSize, '\n');
	if (stream.status != 0 && stream.status != CStream::eStatusEnd)
	{
		buffer[0] = 0;
		return 0;
	}
	// Text read up to the end of the data stays in the line, though the answer is 0.
	const bool ended = stream.status != 0;
	buffer[TextLineSize] = 0;
	while (*line == ' ' || *line == '\t')
	{
		++line;
	}
	size_t length = std::strlen(line);
	// Spaces are not cut: "Dynamic \r" becomes "Dynamic ", and ReadModelText strips the remaining
	// blank.
	while (length > 0 && static_cast<u8>(line[length - 1]) >= 1 && static_cast<u8>(line[length - 1]) <= 31)
	{
		buffer[line - buffer + static_cast<std::ptrdiff_t>(--length)] = 0;
	}
	return ended ? 0 : 1;
}

i32 LoadEngineTextures()
{
	static const char* const names[5] = {"Textures\\HeadLight.tex", "Textures\\HeadLightAlpha.tex",
										 "Textures\\Light.tex", "Textures\\Light2.tex", "Textures\\Snow.tex"};
	i32 all = 1;
	for (i32 i = 0; i < 5; ++i)
	{
		if (EngineTextures[i])
		{
			ReleaseTexture(EngineTextures[i]);
		}
		// The slot is overwritten even with null, so it never keeps the texture released above.
		EngineTextures[i] = GetTexture(names[i]);
		if (!EngineTextures[i])
		{
			all = 0;
		}
	}
	if (CTexture* alpha = EngineTextures[eHeadLightAlphaTexture])
	{
		for (i32 i = 0; i < alpha->Images.count; ++i)
		{
			alpha->Images[i].Flags |= 0x40;
		}
	}
	return all;
}

void ReleaseEngineTextures()
{
	// Taken by reference so that clearing reaches the table and a second call releases nothing
	// twice.
	for (CTexture*& texture : EngineTextures)
	{
		if (texture)
		{
			ReleaseTexture(texture);
			texture = nullptr;
		}
	}
}
