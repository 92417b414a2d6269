// The texture table: every live texture, sorted by name without regard to ASCII case, so that all holders of one
// file name share one texture. The table holds no reference; a texture is listed exactly while it exists.

#include "base/CountedString.h"
#include "engine/texture/Texture.h"
#include "platform/Ascii.h"
#include "world/TakeOutAt.h"

CDynArray<CTexture*> TextureTable;
CDynArray<CTexture*> TextureHoldList;

namespace
{
/** First entry whose name does not sort below @p name. */
i32 LowerBound(const char* name)
{
	i32 lo = 0;
	i32 hi = TextureTable.count;
	while (lo < hi)
	{
		const i32 mid = (lo + hi) / 2;
		if (CompareAsciiNoCase(TextureTable[mid]->Name.Text(), name) < 0)
		{
			lo = mid + 1;
		}
		else
		{
			hi = mid;
		}
	}
	return lo;
}

i32 FindTexture(const char* name)
{
	const i32 at = LowerBound(name);
	return at < TextureTable.count && CompareAsciiNoCase(TextureTable[at]->Name.Text(), name) == 0 ? at : -1;
}

/** Reads the texture's file again into its own images; 1 on success. */
int ReloadTexture(CTexture* texture)
{
	u32 a = 1;
	u32 b = 1;
	u32 c = 1;
	if (!ReadTexFile(texture->Images, texture->Name.Text(), a, b, c))
	{
		return 0;
	}
	texture->SetFrameCounts(a, b, c);
	texture->UpdateStatus();
	return 1;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
	for (; *prefix != 0; ++text, ++prefix)
	{
		if (AsciiLower(static_cast<unsigned char>(*text)) != AsciiLower(static_cast<unsigned char>(*prefix)))
		{
			return false;
		}
	}
	return true;
}

/** The reload commands: every file texture read again, created ones and the banner atlas left as they are. */
i32 ReloadTextures(bool skipTerrains)
{
	for (i32 i = 0; i < TextureTable.count; ++i)
	{
		CTexture* texture = TextureTable[i];
		texture->Unload();
		const char* name = texture->Name.Text();
		const i32 length = texture->Name.Length();
		if ((length >= 2 && name[0] == '#' && name[length - 1] == '#') ||
			CompareAsciiNoCase(name, "Textures\\Banner.tex") == 0 || (skipTerrains && StartsWithNoCase(name, "Teren")))
		{
			continue;
		}
		if (!ReloadTexture(texture))
		{
			return 0;
		}
	}
	return 1;
}
} // namespace

void InsertIntoTextureTable(CTexture* texture)
{
	const i32 at = LowerBound(texture->Name.Text());
	TextureTable.SetSize(TextureTable.count + 1, -1, 1);
	for (i32 i = TextureTable.count - 1; i > at; --i)
	{
		TextureTable[i] = TextureTable[i - 1];
	}
	TextureTable[at] = texture;
}

void RemoveFromTextureTable(CTexture* texture)
{
	// Entries of equal names (created textures may share one) lie side by side from the lower bound: remove the
	// entry of this very texture, never a namesake.
	i32 at = -1;
	for (i32 i = LowerBound(texture->Name.Text()); i < TextureTable.count; ++i)
	{
		if (TextureTable[i] == texture)
		{
			at = i;
			break;
		}
		if (CompareAsciiNoCase(TextureTable[i]->Name.Text(), texture->Name.Text()) != 0)
		{
			break;
		}
	}
	// A name changed after insertion leaves the entry out of order: find it by pointer all the same, so that no
	// entry outlives its texture.
	for (i32 i = 0; at < 0 && i < TextureTable.count; ++i)
	{
		if (TextureTable[i] == texture)
		{
			at = i;
		}
	}
	if (at < 0)
	{
		return;
	}
	TakeOutAt(TextureTable, at);
}

CTexture* GetTexture(const char* name)
{
	if (name == nullptr)
	{
		name = DefaultTextureName;
	}
	const i32 found = FindTexture(name);
	if (found >= 0)
	{
		AddTextureRef(TextureTable[found]);
		return TextureTable[found];
	}
	CTexture* texture = new CTexture;
	u32 a = 1;
	u32 b = 1;
	u32 c = 1;
	const bool isDefault = CompareAsciiNoCase(name, DefaultTextureName) == 0;
	if (!ReadTexFile(texture->Images, name, a, b, c))
	{
		if (!isDefault)
		{
			delete texture;
			return GetTexture(DefaultTextureName);
		}
		// Without the fallback file there is nothing further to fall back on: an empty texture, drawn untextured.
		texture->Images.SetSize(0, -1, 1);
		a = b = c = 1;
	}
	texture->SetFrameCounts(a, b, c);
	texture->Name = name;
	texture->UpdateStatus();
	InsertIntoTextureTable(texture);
	return texture;
}

void UnloadAllTextures()
{
	for (i32 i = 0; i < TextureTable.Count(); ++i)
	{
		TextureTable[i]->Unload();
	}
}

i32 ReloadAllTextures()
{
	return ReloadTextures(false);
}

i32 ReloadObjectTextures()
{
	return ReloadTextures(true);
}

void HoldTexture(CTexture* texture)
{
	if (texture == nullptr)
	{
		return;
	}
	for (i32 i = 0; i < TextureHoldList.count; ++i)
	{
		if (TextureHoldList[i] == texture)
		{
			return;
		}
	}
	AddTextureRef(texture);
	TextureHoldList.Add(texture);
}

void SweepTextureHoldList()
{
	for (i32 i = 0; i < TextureHoldList.count;)
	{
		CTexture* texture = TextureHoldList[i];
		if (texture->RefCount != 1)
		{
			++i;
			continue;
		}
		ReleaseTexture(texture);
		// The last entry moves into the freed slot, which is examined again.
		TextureHoldList[i] = TextureHoldList[TextureHoldList.count - 1];
		TextureHoldList.SetSize(TextureHoldList.count - 1, -1, 1);
	}
}

void ReleaseTextureHoldList()
{
	for (i32 i = TextureHoldList.count - 1; i >= 0; --i)
	{
		ReleaseTexture(TextureHoldList[i]);
	}
	TextureHoldList.SetSize(0, -1, 1);
}
