// Reading and writing models in memory for the model tests.
#pragma once

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "engine/effect/Effect.h"
#include "engine/mesh/Mesh.h"

#include <cstring>
#include <string>
#include <vector>

/** Reads a model text from memory (as LoadModel reads a `.aod` file); null when it does not read. */
inline CModelPart* ModelFromText(const std::string& text, const char* name = "Test")
{
	u8* data = static_cast<u8*>(AllocZeroed(text.size() + 1));
	std::memcpy(data, text.data(), text.size());
	u32 size = static_cast<u32>(text.size());
	CModelPart* model = nullptr;
	{
		CMemoryStream stream(&data, &size, CStream::eModeRead);
		model = ReadModelText(stream, name);
	}
	FreeMemory(data);
	return model;
}

/** Reads the body of a `.msh` file from memory; null when it does not read. */
inline CModelPart* ModelFromBinary(const std::vector<u8>& bytes, u32 headerValue, const char* name = "Test")
{
	u8* data = static_cast<u8*>(AllocZeroed(bytes.size() + 1));
	if (!bytes.empty())
	{
		std::memcpy(data, bytes.data(), bytes.size());
	}
	u32 size = static_cast<u32>(bytes.size());
	CModelPart* model = nullptr;
	{
		CMemoryStream stream(&data, &size, CStream::eModeRead);
		model = ReadModelBinary(stream, headerValue, name);
	}
	FreeMemory(data);
	return model;
}

/** The body of the model's `.msh` file; empty when SaveBinary fails. */
inline std::vector<u8> ModelBytes(const CModelPart& model)
{
	u8* data = nullptr;
	u32 size = 0;
	int saved = 0;
	{
		CMemoryStream stream(&data, &size, CStream::eModeWrite);
		saved = model.SaveBinary(stream);
		stream.Close();
	}
	std::vector<u8> bytes;
	if (saved && data)
	{
		bytes.assign(data, data + size);
	}
	FreeMemory(data);
	return bytes;
}

/** The n-th node of a mesh (0 = root), or null. */
inline const CMeshNode* NthNode(const CMesh& mesh, int n)
{
	const CMeshNode* node = &mesh.Root;
	while (node && n-- > 0)
	{
		node = node->Next;
	}
	return node;
}
